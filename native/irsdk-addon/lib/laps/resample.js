'use strict';
// A lap set on a grid of lap distance, so that two laps can be laid side
// by side: at each point the time since the lap's start and the values,
// interpolated on the lap's path (lib/laps/path.js). A float is
// interpolated between the samples either side; a whole number, a boolean
// or a bit field keeps the value of the sample before (a gear is never
// 3.4).
//
// The grid step is 1 m, or 1/4000 of a lap without metres: at 60 samples
// a second a car at 60 m/s covers a metre a sample, so a finer grid shows
// nothing more of a fast part of the lap, a coarser one blurs a braking
// point (a 4 km lap is 4,000 points either way), and 1 m keeps a time
// resolution of some 10 ms in a slow corner.

const { lapPath, segmentAt, interpolated } = require('./path');

const GRID_STEP = Object.freeze({ m: 1, lap: 1 / 4000 });
const STEPPED_TYPES = new Set(['int', 'bool', 'bitField', 'char']);

function resampleLap(file, lap, { vars, points } = {}) {
  if (file.distance === null) {
    throw new RangeError(`${file.path} has neither LapDist nor LapDistPct: its laps cannot be set on lap distance`);
  }
  const names = vars ?? file.vars;
  for (const name of names) {
    if (!Object.hasOwn(file.columns, name)) throw new RangeError(`no column ${JSON.stringify(name)}: readLaps was not asked for it`);
  }
  const { unit, lapLength } = file.distance;
  const count = points ?? Math.max(2, Math.round(lapLength / GRID_STEP[unit]) + 1);
  if (!Number.isInteger(count) || count < 2) throw new RangeError(`a grid needs 2 points or more, not ${count}`);
  const path = lapPath({ time: file.columns.SessionTime, distance: file.distance.values }, lap, lapLength, file.tickRate);
  const distance = new Float64Array(count);
  const time = new Float64Array(count);
  const sources = names.map((name) => file.columns[name]);
  const stepped = names.map((name) => STEPPED_TYPES.has(file.variables.find((v) => v.name === name)?.type));
  const values = sources.map(() => new Float64Array(count));
  let k = 1;
  for (let i = 0; i < count; i++) {
    const x = (lapLength * i) / (count - 1);
    distance[i] = x;
    k = segmentAt(path, x, k);
    if (k === 0 || k >= path.length) {
      time[i] = NaN;
      for (const column of values) column[i] = NaN;
      continue;
    }
    const { d, sample, gap } = path;
    const f = d[k] > d[k - 1] ? (x - d[k - 1]) / (d[k] - d[k - 1]) : 0;
    time[i] = interpolated(path, k, x);
    const a = sample[k - 1];
    const b = sample[k];
    for (let v = 0; v < sources.length; v++) {
      const column = sources[v];
      if (gap[k] || a < 0) values[v][i] = NaN;
      else if (stepped[v] || b < 0 || f === 0) values[v][i] = column[a];
      else values[v][i] = column[a] + (column[b] - column[a]) * f;
    }
  }
  return {
    lap, unit, lapLength, step: lapLength / (count - 1), distance, time,
    values: Object.fromEntries(names.map((name, v) => [name, values[v]])),
  };
}

module.exports = { resampleLap, GRID_STEP };
