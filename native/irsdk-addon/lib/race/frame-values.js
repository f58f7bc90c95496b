'use strict';
// Reading one frame's values for the race model. A frame comes from the
// watcher, a recording or a telemetry file, so any variable may be missing,
// of another type than the simulator's, or an array shorter than the
// field: each read gives a number (or a boolean) or null, never throws.

const finite = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : null);

// A scalar of the frame, or null.
function scalar(values, name) {
  return Object.hasOwn(values, name) ? finite(values[name]) : null;
}

function carArray(values, name) {
  const array = Object.hasOwn(values, name) ? values[name] : undefined;
  return Array.isArray(array) ? array : null;
}

// One car's element of a per-car array, or null.
function carValue(values, name, carIdx) {
  const array = carArray(values, name);
  return array === null ? null : finite(array[carIdx]);
}

// One car's element of a Bool array: a number other than 0 counts as true,
// as the block's byte does.
function carFlag(values, name, carIdx) {
  const array = carArray(values, name);
  const value = array === null ? undefined : array[carIdx];
  if (typeof value === 'boolean') return value;
  return finite(value) === null ? null : value !== 0;
}

// The car slots the frame's per-car arrays hold: the longest of them.
function carSlots(values) {
  let slots = 0;
  for (const name of ['CarIdxLapCompleted', 'CarIdxPosition', 'CarIdxOnPitRoad', 'CarIdxTrackSurface']) {
    slots = Math.max(slots, carArray(values, name)?.length ?? 0);
  }
  return slots;
}

// A car's race distance: laps completed plus its part of the lap, or null.
function raceDistance(values, carIdx) {
  const laps = carValue(values, 'CarIdxLapCompleted', carIdx);
  const part = carValue(values, 'CarIdxLapDistPct', carIdx);
  return laps === null || part === null || part < 0 ? null : laps + part;
}

module.exports = { finite, scalar, carValue, carFlag, carSlots, raceDistance };
