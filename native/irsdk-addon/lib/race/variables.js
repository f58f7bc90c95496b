'use strict';
// The simulator's variables the race model reads from each frame: the
// session's clock, state and flags, the player's car and fuel, and the
// per-car timing that timing pages are built from. None of the stand-in's
// own variables: the model must work on the simulator's block as it is.

const RACE_VARIABLES = Object.freeze([
  'SessionTime', 'SessionNum', 'SessionState', 'SessionFlags', 'SessionLapsRemain', 'PlayerCarIdx', 'FuelLevel',
  'CarIdxPosition', 'CarIdxClassPosition', 'CarIdxClass', 'CarIdxLapCompleted', 'CarIdxLapDistPct',
  'CarIdxOnPitRoad', 'CarIdxTrackSurface', 'CarIdxLastLapTime', 'CarIdxBestLapTime', 'CarIdxF2Time', 'CarIdxEstTime',
]);

module.exports = { RACE_VARIABLES };
