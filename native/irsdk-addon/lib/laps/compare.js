'use strict';
// Lap B against lap A: both on A's grid of lap distance (B on as many
// points, so laps of two files whose lengths differ a little meet by the
// fraction of the lap), the delta (time of B less time of A) at each point,
// and per sector. Both laps end at their lap length at their lap time, so
// the last point's delta is the lap-time difference, and the sector deltas
// sum to it.

const { resampleLap } = require('./resample');

function compareLaps(fileA, lapA, fileB, lapB, { vars } = {}) {
  const a = resampleLap(fileA, lapA, { vars });
  const b = resampleLap(fileB, lapB, { vars, points: a.distance.length });
  if (a.unit !== b.unit) {
    throw new RangeError(`lap distance is in ${a.unit === 'm' ? 'metres' : 'laps'} in ${fileA.path}, in ${b.unit === 'm' ? 'metres' : 'laps'} in ${fileB.path}`);
  }
  const delta = new Float64Array(a.time.length);
  for (let i = 0; i < delta.length; i++) delta[i] = b.time[i] - a.time[i];
  const sectorsB = new Map(lapB.sectors.map((sector) => [sector.num, sector]));
  const sectors = lapA.sectors.map(({ num, startPct, time: timeA }) => {
    const timeB = sectorsB.get(num)?.time ?? null;
    return { num, startPct, timeA, timeB, delta: timeA !== null && timeB !== null ? timeB - timeA : null };
  });
  return { a, b, distance: a.distance, delta, lapTimeA: lapA.time, lapTimeB: lapB.time, sectors };
}

module.exports = { compareLaps };
