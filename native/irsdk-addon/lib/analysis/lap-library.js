'use strict';
// What irsdk-ibt view's page picks laps from: the files given on the
// command line and those dropped onto the page, each read once by the lap
// model (lib/laps), and any two of their laps compared as the page draws
// them.

const { readLaps, findLap, compareLaps } = require('../laps');
const { factsOf } = require('./session-facts');
const { trackMap } = require('./track-map');

// The traces under the delta, and what the map is drawn from.
const TRACES = ['Speed', 'Throttle', 'Brake', 'Gear', 'SteeringWheelAngle'];
const MAP_VARS = ['Yaw'];

// Numbers for JSON: a typed array as a plain one, NaN as null (which
// JSON.stringify makes of it anyway), rounded to what a chart shows.
const plain = (values, digits = 4) => Array.from(values, (v) => (Number.isFinite(v) ? Number(v.toFixed(digits)) : null));

function lapSummary(file, lap) {
  return {
    lap: lap.lap,
    time: lap.time,
    complete: lap.complete,
    whole: lap.whole,
    valid: lap.valid,
    best: lap === file.best,
    sectors: lap.sectors.map(({ num, time }) => ({ num, time })),
  };
}

function fileSummary(entry) {
  const { id, name, file } = entry;
  const { track, car, driver } = factsOf(file.sessionInfo);
  return {
    id,
    name,
    track,
    car,
    driver,
    distance: file.distance && { unit: file.distance.unit, lapLength: file.distance.lapLength, source: file.distance.source },
    sectors: file.sectors,
    // Only laps on lap distance can be compared.
    laps: file.distance === null ? [] : file.laps.map((lap) => lapSummary(file, lap)),
  };
}

// `limit`: how many files the library keeps at most.
function createLapLibrary({ limit = 32 } = {}) {
  const entries = [];
  let nextId = 1;
  const entry = (id) => entries.find((candidate) => candidate.id === id);
  return {
    get full() { return entries.length >= limit; },
    // Reads PATH (shown as NAME) and adds it; resolves to its summary.
    // Rejects as readLaps does (a TelemetryFileError for a file it cannot
    // read).
    async add(path, name = path) {
      if (entries.length >= limit) throw new RangeError(`the page holds ${limit} files at most`);
      const file = await readLaps(path, { vars: [...TRACES, ...MAP_VARS] });
      const added = { id: nextId++, name, file };
      entries.push(added);
      return fileSummary(added);
    },
    files: () => entries.map(fileSummary),
    // Lap `lapB` of file `b` against lap `lapA` of file `a`: null when a
    // file or a lap is not there (or has no lap distance).
    compare({ a, lapA, b, lapB }) {
      const fileA = entry(a)?.file;
      const fileB = entry(b)?.file;
      if (!fileA?.distance || !fileB?.distance) return null;
      const one = findLap(fileA, lapA);
      const other = findLap(fileB, lapB);
      if (one === undefined || other === undefined) return null;
      const comparison = compareLaps(fileA, one, fileB, other, { vars: TRACES });
      const trace = (side) => ({ time: plain(side.time), values: Object.fromEntries(TRACES.map((name) => [name, plain(side.values[name])])) });
      const map = trackMap(fileA, one);
      return {
        unit: comparison.a.unit,
        lapLength: comparison.a.lapLength,
        distance: plain(comparison.distance, 3),
        // Not rounded: its last point is the lap-time difference.
        delta: Array.from(comparison.delta, (v) => (Number.isFinite(v) ? v : null)),
        lapTimeA: comparison.lapTimeA,
        lapTimeB: comparison.lapTimeB,
        a: trace(comparison.a),
        b: trace(comparison.b),
        sectors: comparison.sectors,
        map: { source: map.source, x: plain(map.x, 2), y: plain(map.y, 2), d: plain(map.d, 2) },
      };
    },
  };
}

module.exports = { createLapLibrary, TRACES };
