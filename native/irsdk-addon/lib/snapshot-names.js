'use strict';
// The nineteen variables a snapshot reads, in the order its data lists
// them: five of the player's car (null when unreadable), eight of the
// session and weather, and six per-car arrays (both left out when
// unreadable).

const CAR_VALUES = Object.freeze(['Speed', 'Lap', 'RPM', 'Gear', 'FuelLevel']);
const SESSION_VALUES = Object.freeze([
  'SessionTime', 'SessionLapsTotal', 'SessionState', 'AirTemp', 'TrackTemp', 'WindVel', 'WindDir', 'Skies',
]);
const PER_CAR_ARRAYS = Object.freeze([
  'CarIdxOnPitRoad', 'CarIdxBestLapTime', 'CarIdxLastLapTime', 'CarIdxLapCompleted', 'CarIdxPosition', 'CarIdxClassPosition',
]);
const SNAPSHOT_NAMES = Object.freeze([...CAR_VALUES, ...SESSION_VALUES, ...PER_CAR_ARRAYS]);

module.exports = { SNAPSHOT_NAMES, CAR_VALUES, SESSION_VALUES, PER_CAR_ARRAYS };
