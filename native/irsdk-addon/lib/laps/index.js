'use strict';
// The lap model: the player's laps of a telemetry file (.ibt) or a
// recording of irsdk-record, read through the formats registry, set on lap
// distance and compared. Its shape (typed in lib/types/laps.d.ts):
//
//   readLaps(path, { vars, signal }) -> Promise<LapFile>
//     LapFile: { path, format ('ibt' | 'recording'), tickRate, count,
//       startDate, sessionInfo (the last text), variables (the first
//       layout's, as getAllVariables lists them), vars (those asked for),
//       distance: { unit ('m' | 'lap'), lapLength, source ('LapDist' |
//         'LapDistPct'), values } or null,
//       sectors: [{ num, startPct }],
//       validity: { pitRoad: 'OnPitRoad' | 'CarIdxOnPitRoad' | null,
//         offTrack: 'CarIdxTrackSurface' | null },
//       columns: { SessionTime, Lap, LapCurrentLapTime, ...vars }
//         (Float64Array per sample; a boolean as 0 or 1; NaN where missing),
//       laps: [Lap], best: Lap | null,
//       bestSectors: [{ num, time, lap }] }
//     Lap: { lap, first, end (its samples' indices, end exclusive), start
//       (SessionTime at the line), time, complete (timed to the next lap),
//       whole (complete, and its samples run from line to line), valid,
//       pitRoad, offTrack, sectors: [{ num, startPct, start, time }] }
//     best: the fastest whole, valid lap
//   findLap(file, lapNumber) -> Lap | undefined
//   lapSamples(file, lap, names?) -> iterator of { index, values }
//   resampleLap(file, lap, { vars, points }) -> LapTrace
//     { lap, unit, lapLength, step, distance, time, values: { name } }
//   compareLaps(fileA, lapA, fileB, lapB, { vars }) -> LapComparison
//     { a, b (LapTraces), distance, delta, lapTimeA, lapTimeB,
//       sectors: [{ num, startPct, timeA, timeB, delta }] }
//   GRID_STEP: { m: 1, lap: 1 / 4000 }
//
// A lap is valid when no sample of it is on pit road (OnPitRoad, else
// CarIdxOnPitRoad of the player) and none off track (CarIdxTrackSurface of
// the player is 0). A file without those variables is not checked for
// what it lacks: `validity` says which checks were made, and a lap counts
// as valid for the checks that could not be.

const { readColumns } = require('./samples');
const { trackFacts } = require('./track');
const { buildLaps, bestOf } = require('./model');
const { resampleLap, GRID_STEP } = require('./resample');
const { compareLaps } = require('./compare');
const { DEFAULT_TICK_RATE } = require('../formats/buffer-player');

const TIMING = ['SessionTime', 'Lap', 'LapCurrentLapTime'];

// Besides the timing: what tells the lap distance and the validity.
const EXTRA = [
  { key: 'LapDist', name: 'LapDist', element: 0 },
  { key: 'LapDistPct', name: 'LapDistPct', element: 0 },
  { key: 'OnPitRoad', name: 'OnPitRoad', element: 0 },
  { key: 'CarIdxOnPitRoad', name: 'CarIdxOnPitRoad', element: 'player' },
  { key: 'CarIdxTrackSurface', name: 'CarIdxTrackSurface', element: 'player' },
];

// The lap's length in metres where the file tells it: LapDist over
// LapDistPct at the sample furthest round the lap (the simulator's own
// metres), else the session text's TrackLength, else the furthest LapDist.
function lapLengthOf(dist, pct, count, trackLength) {
  let furthest = -1;
  let atFurthest = -1;
  let longest = 0;
  for (let i = 0; i < count; i++) {
    if (dist && dist[i] > longest) longest = dist[i];
    if (dist && pct && pct[i] > 0.5 && pct[i] < 1 && pct[i] > furthest && dist[i] > 0) {
      furthest = pct[i];
      atFurthest = i;
    }
  }
  if (atFurthest >= 0) return dist[atFurthest] / pct[atFurthest];
  return trackLength ?? (longest > 0 ? longest : null);
}

function distanceOf(has, raw, count, trackLength) {
  if (has('LapDist')) {
    const lapLength = lapLengthOf(raw.LapDist, has('LapDistPct') ? raw.LapDistPct : null, count, trackLength);
    if (lapLength !== null) return { unit: 'm', lapLength, source: 'LapDist', values: raw.LapDist };
  }
  if (!has('LapDistPct')) return null;
  if (trackLength === null) return { unit: 'lap', lapLength: 1, source: 'LapDistPct', values: raw.LapDistPct };
  return { unit: 'm', lapLength: trackLength, source: 'LapDistPct', values: raw.LapDistPct.map((p) => p * trackLength) };
}

async function readLaps(path, { vars = [], signal } = {}) {
  if (!Array.isArray(vars) || !vars.every((name) => typeof name === 'string')) throw new TypeError('vars must be an array of strings');
  const asked = [...new Set(vars)];
  const wanted = [
    ...TIMING.map((name) => ({ key: name, name, element: 0 })),
    ...EXTRA,
    ...asked.filter((name) => !TIMING.includes(name)).map((name) => ({ key: `var:${name}`, name, element: 0 })),
  ];
  const read = await readColumns(path, wanted, { signal });
  const variables = (read.layout?.variables ?? []).map(({ name, description, unit, count, type }) => ({ name, description, unit, count, type }));
  const byName = new Map();
  for (const variable of variables) if (!byName.has(variable.name)) byName.set(variable.name, variable);
  for (const name of asked) {
    if ((byName.get(name)?.count ?? 1) > 1) throw new RangeError(`${name} is an array of ${byName.get(name).count}: the lap model keeps values of one element`);
  }
  const raw = Object.fromEntries(wanted.map(({ key }, i) => [key, read.columns[i]]));
  const has = (name) => byName.has(name);
  const facts = trackFacts(read.sessionInfo);
  const tickRate = read.layout?.tickRate > 0 ? read.layout.tickRate : DEFAULT_TICK_RATE;
  const distance = distanceOf(has, raw, read.count, facts.trackLength);
  const pitRoad = has('OnPitRoad') ? 'OnPitRoad' : has('CarIdxOnPitRoad') ? 'CarIdxOnPitRoad' : null;
  const offTrack = has('CarIdxTrackSurface') ? 'CarIdxTrackSurface' : null;
  const laps = buildLaps({
    SessionTime: raw.SessionTime, Lap: raw.Lap, LapCurrentLapTime: raw.LapCurrentLapTime,
    distance: distance?.values ?? null, pitRoad: pitRoad && raw[pitRoad], surface: offTrack && raw[offTrack],
  }, read.count, { lapLength: distance?.lapLength ?? 1, sectors: facts.sectors, tickRate });
  const { best, bestSectors } = bestOf(laps, facts.sectors);
  const created = read.format === 'ibt' ? read.header?.info?.sessionStartDate : read.header?.created && new Date(read.header.created);
  return {
    path,
    format: read.format,
    tickRate,
    count: read.count,
    startDate: created instanceof Date && !Number.isNaN(created.getTime()) ? created : null,
    sessionInfo: read.sessionInfo,
    variables,
    vars: asked,
    distance,
    sectors: facts.sectors,
    validity: { pitRoad, offTrack },
    // Own data properties, whatever the names.
    columns: Object.fromEntries([
      ...TIMING.map((name) => [name, raw[name]]),
      ...asked.filter((name) => !TIMING.includes(name)).map((name) => [name, raw[`var:${name}`]]),
    ]),
    laps,
    best,
    bestSectors,
  };
}

const findLap = (file, lap) => file.laps.find((candidate) => candidate.lap === lap);

function* lapSamples(file, lap, names = Object.keys(file.columns)) {
  for (const name of names) if (!Object.hasOwn(file.columns, name)) throw new RangeError(`no column ${JSON.stringify(name)}`);
  for (let index = lap.first; index < lap.end; index++) {
    yield { index, values: Object.fromEntries(names.map((name) => [name, file.columns[name][index]])) };
  }
}

module.exports = { readLaps, findLap, lapSamples, resampleLap, compareLaps, GRID_STEP };
