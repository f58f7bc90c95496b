'use strict';
// Each class's reference lap, the time a lap of that class takes: its best
// lap of the session, else its last lap, else the session text's estimate
// (CarClassEstLapTime), else one from the frame: CarIdxEstTime, the time
// from the line to where a car is, over the part of the lap it has run,
// for the car of the class furthest round the lap.

const { carValue } = require('./frame-values');

// The estimate from the frame needs a car this far round, so that the
// time to get there stands for most of the lap.
const ESTIMATE_FROM_PART = 0.5;

// { classOf(carIdx), lapOf(carIdx) } for the cars `carIdxs` of the frame.
function referenceLaps(values, entries, carIdxs) {
  const classOf = (carIdx) => carValue(values, 'CarIdxClass', carIdx) ?? entries.drivers.get(carIdx)?.classId ?? null;
  const byClass = new Map();
  for (const carIdx of carIdxs) {
    const id = classOf(carIdx);
    const laps = byClass.get(id) ?? byClass.set(id, { best: null, last: null, estimate: null, part: 0, fromFrame: null }).get(id);
    const best = carValue(values, 'CarIdxBestLapTime', carIdx);
    const last = carValue(values, 'CarIdxLastLapTime', carIdx);
    if (best !== null && best > 0 && (laps.best === null || best < laps.best)) laps.best = best;
    if (last !== null && last > 0 && (laps.last === null || last < laps.last)) laps.last = last;
    laps.estimate ??= entries.drivers.get(carIdx)?.classLapEstimate ?? null;
    const part = carValue(values, 'CarIdxLapDistPct', carIdx);
    const est = carValue(values, 'CarIdxEstTime', carIdx);
    if (part !== null && est !== null && est > 0 && part >= ESTIMATE_FROM_PART && part < 1 && part > laps.part) {
      laps.part = part;
      laps.fromFrame = est / part;
    }
  }
  const lapOfClass = new Map([...byClass].map(([id, laps]) => [id, laps.best ?? laps.last ?? laps.estimate ?? laps.fromFrame]));
  return { classOf, lapOf: (carIdx) => lapOfClass.get(classOf(carIdx)) ?? null };
}

module.exports = { referenceLaps };
