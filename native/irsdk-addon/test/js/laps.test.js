'use strict';
// The lap model: the same laps, sectors and validity from a recording and
// a telemetry file of one race, checked against the race's own crossings;
// validity and resampling on small hand-made files (a pit stop, an
// excursion, the wrap at the line, a spin, a gap); the delta of two laps.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { readLaps, findLap, lapSamples, resampleLap, compareLaps, GRID_STEP } = require('../../lib/laps');
const { recordLapFiles } = require('./fixtures/lap-files');
const { writeTelemetryFile } = require('./fixtures/ibt-file');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk laps-'));
let race;
test.before(async () => { race = await recordLapFiles(); });
// A recording's reader is done before its file has closed (the stream
// closes it after), and Windows deletes no open file: retried.
test.after(() => {
  race?.remove();
  fs.rmSync(directory, { recursive: true, force: true, maxRetries: 10 });
});
let files = 0;
const tempFile = () => path.join(directory, `${files++}.ibt`);

const close = (actual, expected, tolerance, what) => assert.ok(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} is not ${expected} within ${tolerance}`);

test('one race as a recording and as a telemetry file gives the same laps, timed at the race\'s own crossings', async () => {
  const recording = await readLaps(race.recording, { vars: ['Speed', 'Gear'] });
  const ibt = await readLaps(race.ibt, { vars: ['Speed', 'Gear'] });
  assert.equal(recording.format, 'recording');
  assert.equal(ibt.format, 'ibt');
  assert.deepEqual(recording.laps, ibt.laps);
  assert.deepEqual(recording.columns, ibt.columns);
  assert.equal(ibt.count, race.frames);
  assert.equal(ibt.distance.source, 'LapDist');
  close(ibt.distance.lapLength, 4180, 0.01, 'lap length');
  assert.deepEqual(ibt.sectors, [{ num: 0, startPct: 0 }, { num: 1, startPct: 0.3125 }, { num: 2, startPct: 0.6475 }]);
  assert.deepEqual(ibt.validity, { pitRoad: 'OnPitRoad', offTrack: 'CarIdxTrackSurface' });

  // The run from the grid to the line (lap 0) comes first: timed, but not whole.
  assert.equal(ibt.laps[0].lap, 0);
  assert.equal(ibt.laps[0].whole, false);
  const logged = race.log.laps;
  assert.deepEqual(ibt.laps.slice(1).map((lap) => lap.lap), logged.map((lap) => lap.lap));
  logged.forEach((expected, i) => {
    const lap = findLap(ibt, expected.lap);
    const next = logged[i + 1];
    close(lap.start, expected.start, 1e-4, `lap ${lap.lap} start`);
    assert.equal(lap.complete, next !== undefined, `lap ${lap.lap} complete`);
    assert.equal(lap.whole, next !== undefined, `lap ${lap.lap} whole`);
    if (next) close(lap.time, next.start - expected.start, 1e-4, `lap ${lap.lap} time`);
    assert.equal(lap.pitRoad, expected.pitRoad, `lap ${lap.lap} pit road`);
    assert.equal(lap.offTrack, expected.offTrack, `lap ${lap.lap} off track`);
    assert.equal(lap.valid, !expected.pitRoad && !expected.offTrack, `lap ${lap.lap} valid`);
    lap.sectors.forEach((sector, s) => {
      if (expected.sectorStarts[s] === undefined) assert.equal(sector.start, null, `lap ${lap.lap} sector ${s}`);
      else close(sector.start, expected.sectorStarts[s] - expected.start, 1e-3, `lap ${lap.lap} sector ${s} start`);
    });
    if (next) {
      const sum = lap.sectors.reduce((total, sector) => total + sector.time, 0);
      close(sum, lap.time, 1e-9, `lap ${lap.lap}: its sectors add up to it`);
    }
  });
  // The best lap and sectors: of the whole, valid laps only.
  const candidates = ibt.laps.filter((lap) => lap.whole && lap.valid);
  assert.ok(candidates.length >= 2 && candidates.length < ibt.laps.length);
  assert.equal(ibt.best, candidates.reduce((a, b) => (b.time < a.time ? b : a)));
  ibt.bestSectors.forEach((best, s) => {
    assert.equal(best.time, Math.min(...candidates.map((lap) => lap.sectors[s].time)), `sector ${s}`);
    assert.equal(findLap(ibt, best.lap).sectors[s].time, best.time);
  });
  // A lap's samples are its rows of the columns.
  const lap = ibt.best;
  const samples = [...lapSamples(ibt, lap, ['Lap', 'Speed'])];
  assert.equal(samples.length, lap.end - lap.first);
  assert.ok(samples.every(({ index, values }) => values.Lap === lap.lap && values.Speed === ibt.columns.Speed[index]));
});

// A hand-made file at 10 Hz over a 1.00 km track, car 1 the player: laps
// of `durations` seconds (10 each by default). `sample(t, lap, pct, since)`
// gives a sample's values, or null for none.
const HZ = 10;
function lapFile({ variables, durations = [10, 10, 10, 10, 10], sample, session = 'WeekendInfo:\n TrackLength: 1.00 km\nDriverInfo:\n DriverCarIdx: 1\n' }) {
  const file = tempFile();
  const samples = [];
  let start = 0;
  durations.forEach((duration, i) => {
    for (let k = 0; k < duration * HZ; k++) {
      const since = k / HZ;
      const row = sample(start + since, i + 1, since / duration, since);
      if (row !== null) samples.push(row);
    }
    start += duration;
  });
  writeTelemetryFile(file, { tickRate: HZ, variables, samples, sessionInfo: session });
  return file;
}
const TIMING = [
  { name: 'SessionTime', type: 'double' }, { name: 'Lap', type: 'int' }, { name: 'LapCurrentLapTime', type: 'float' },
  { name: 'LapDistPct', type: 'float' },
];

test('validity: pit road and off track of the player, by its own variables or the per-car arrays, and what a file lacks', async () => {
  // Lap 2: the player off track; lap 3: another car off track; lap 4: the player on pit road.
  const event = (lap, since) => since > 4 && since < 5 && lap;
  const cases = [
    {
      what: 'per-car arrays at PlayerCarIdx',
      variables: [...TIMING, { name: 'PlayerCarIdx', type: 'int' }, { name: 'CarIdxOnPitRoad', type: 'bool', count: 3 }, { name: 'CarIdxTrackSurface', type: 'int', count: 3 }],
      sample: (t, lap, pct, since) => [t, lap, since, pct, 1,
        [false, event(lap, since) === 4, false], [3, event(lap, since) === 2 ? 0 : 3, event(lap, since) === 3 ? 0 : 3]],
      validity: { pitRoad: 'CarIdxOnPitRoad', offTrack: 'CarIdxTrackSurface' },
      invalid: { 2: ['offTrack'], 4: ['pitRoad'] },
    },
    {
      what: 'the player from the session text, OnPitRoad for pit road',
      variables: [...TIMING, { name: 'OnPitRoad', type: 'bool' }, { name: 'CarIdxTrackSurface', type: 'int', count: 3 }],
      sample: (t, lap, pct, since) => [t, lap, since, pct, event(lap, since) === 4, [3, event(lap, since) === 2 ? 0 : 3, event(lap, since) === 3 ? 0 : 3]],
      validity: { pitRoad: 'OnPitRoad', offTrack: 'CarIdxTrackSurface' },
      invalid: { 2: ['offTrack'], 4: ['pitRoad'] },
    },
    {
      what: 'without either: nothing is checked, every lap counts as valid',
      variables: TIMING,
      sample: (t, lap, pct, since) => [t, lap, since, pct],
      validity: { pitRoad: null, offTrack: null },
      invalid: {},
    },
  ];
  for (const { what, variables, sample, validity, invalid } of cases) {
    const file = await readLaps(lapFile({ variables, sample }));
    assert.deepEqual(file.validity, validity, what);
    for (const lap of file.laps) {
      const faults = invalid[lap.lap] ?? [];
      assert.equal(lap.pitRoad, faults.includes('pitRoad'), `${what}: lap ${lap.lap} pit road`);
      assert.equal(lap.offTrack, faults.includes('offTrack'), `${what}: lap ${lap.lap} off track`);
      assert.equal(lap.valid, faults.length === 0, `${what}: lap ${lap.lap} valid`);
    }
    // Every lap takes 10 s: the best is the first whole, valid one.
    assert.equal(file.best.lap, 1, what);
  }
});

// Laps of a hand-made file at 100 m/s (a 1,000 m lap in 10 s) but for
// what `change` does to lap 2's samples, which take `seconds`.
async function tracedLap(change, seconds = 10) {
  const variables = [...TIMING, { name: 'Speed', type: 'float' }, { name: 'Gear', type: 'int' }];
  const file = await readLaps(lapFile({
    variables,
    durations: [10, seconds, 10],
    sample: (t, lap, pct, since) => (lap === 2 ? change(t, pct, since) : [t, lap, since, pct, 100, 4]),
  }), { vars: ['Speed', 'Gear'] });
  return { file, trace: resampleLap(file, findLap(file, 2)), reference: resampleLap(file, findLap(file, 1)) };
}

test('resampling on distance: a grid of 1 m with the time since the lap\'s start at each point', async () => {
  const { file, trace } = await tracedLap((t, pct, since) => [t, 2, since, pct, 100, 4]);
  assert.equal(file.distance.unit, 'm');
  assert.equal(file.distance.source, 'LapDistPct');
  assert.equal(trace.step, GRID_STEP.m);
  assert.equal(trace.distance.length, 1001);
  for (let i = 0; i <= 1000; i += 50) {
    close(trace.time[i], i / 100, 1e-4, `time at ${i} m`);
    assert.equal(trace.values.Speed[i], 100);
    assert.equal(trace.values.Gear[i], 4);
  }
  assert.equal(trace.time[0], 0);
  assert.equal(trace.time[1000], findLap(file, 2).time);
});

test('resampling: the wrap at the line, a spin going backwards, a gap in the samples', async () => {
  const cases = [
    {
      what: 'the lap\'s first samples still read the lap before, its last ones the lap after',
      change: (t, pct, since) => [t, 2, since, since < 0.15 ? 0.995 + since * 0.04 : since > 9.75 ? pct - 0.979 : pct, 100, 4],
      at: { 0: 0, 10: 0.1, 30: 0.3, 500: 5, 970: 9.7, 1000: 10 },
    },
    {
      // Forward to 500 m at 5 s, back to 450 m by 6 s, stopped till 7 s,
      // forward again at 100 m/s: at 500 m once more at 7.5 s.
      what: 'a spin: the first time at each distance, the time lost where the car stopped going forwards',
      change: (t, pct, since) => {
        const metres = since <= 5 ? since * 100 : since <= 6 ? 500 - (since - 5) * 50 : since <= 7 ? 450 : 450 + (since - 7) * 100;
        return [t, 2, since, metres / 1000, since > 5 && since < 7 ? 0 : 100, since > 5 && since < 7.5 ? 1 : 4];
      },
      at: { 400: 4, 490: 4.9, 500: 5, 510: 7.6, 900: 11.5 },
      seconds: 12.5,
    },
    {
      what: 'a gap from 3 s to 6 s: the time runs on straight across, the values are unknown',
      change: (t, pct, since) => (since > 3 && since < 6 ? null : [t, 2, since, pct, 100, 4]),
      at: { 200: 2, 300: 3, 450: 4.5, 600: 6, 800: 8 },
      unknown: [310, 450, 590],
    },
  ];
  for (const { what, change, at, seconds, unknown = [] } of cases) {
    const { file, trace } = await tracedLap(change, seconds);
    const lap = findLap(file, 2);
    for (const [metres, seconds] of Object.entries(at)) close(trace.time[Number(metres)], seconds, 1e-3, `${what}: time at ${metres} m`);
    for (let i = 1; i < trace.time.length; i++) assert.ok(trace.time[i] > trace.time[i - 1], `${what}: time rises at ${i} m`);
    assert.equal(trace.time.at(-1), lap.time, what);
    for (const metres of unknown) assert.ok(Number.isNaN(trace.values.Speed[metres]) && Number.isNaN(trace.values.Gear[metres]), `${what}: ${metres} m`);
    for (const metres of [100, 950]) assert.equal(trace.values.Gear[metres], 4, `${what}: gear at ${metres} m`);
    assert.ok(trace.values.Gear.every((gear) => Number.isNaN(gear) || Number.isInteger(gear)), `${what}: a gear is never in between`);
  }
});

test('the delta: B less A at each distance, its last point the lap-time difference, the sector deltas summing to it', async () => {
  const ibt = await readLaps(race.ibt, { vars: ['Speed'] });
  const recording = await readLaps(race.recording, { vars: ['Speed'] });
  const whole = ibt.laps.filter((lap) => lap.whole);
  for (const a of whole) {
    for (const b of whole) {
      const comparison = compareLaps(ibt, a, recording, findLap(recording, b.lap));
      const what = `lap ${b.lap} against lap ${a.lap}`;
      assert.equal(comparison.delta[0], 0, what);
      assert.equal(comparison.delta.at(-1), b.time - a.time, what);
      assert.equal(comparison.lapTimeB - comparison.lapTimeA, b.time - a.time, what);
      close(comparison.sectors.reduce((sum, sector) => sum + sector.delta, 0), b.time - a.time, 1e-9, what);
      assert.ok(comparison.delta.every(Number.isFinite), what);
      // The trace passes each sector's start at the sector's time.
      comparison.sectors.forEach((sector, s) => {
        const point = Math.round(sector.startPct * (comparison.distance.length - 1));
        close(comparison.a.time[point], a.sectors[s].start, 0.05, `${what}: sector ${s}`);
      });
      if (a === b) assert.ok(comparison.delta.every((delta) => delta === 0), what);
    }
  }
  // A lap a car spun on is slower from where it spun.
  const { file, trace } = await tracedLap((t, pct, since) => {
    const metres = since <= 5 ? since * 100 : since <= 7 ? 500 : (since - 2) * 100;
    return [t, 2, since, metres / 1000, 100, 4];
  }, 12);
  const comparison = compareLaps(file, findLap(file, 1), file, findLap(file, 2));
  close(comparison.delta[499], 0, 1e-3, 'before the spin');
  close(comparison.delta[501], 2, 1e-3, 'after the spin');
  close(comparison.delta.at(-1), 2, 1e-3, 'at the line');
  assert.equal(trace.distance.length, comparison.distance.length);
});

test('a file without lap distance has laps but no trace; asking for what was not read is refused', async () => {
  const file = await readLaps(lapFile({ variables: TIMING.slice(0, 3), sample: (t, lap, pct, since) => [t, lap, since] }), { vars: ['Speed'] });
  assert.equal(file.distance, null);
  assert.equal(file.laps.length, 5);
  assert.deepEqual(file.laps[1].sectors, [{ num: 0, startPct: 0, start: 0, time: file.laps[1].time }]);
  assert.ok(Number.isNaN(file.columns.Speed[0]), 'a variable the file lacks is NaN');
  assert.throws(() => resampleLap(file, file.laps[1]), /neither LapDist nor LapDistPct/);
  const timed = await readLaps(lapFile({ variables: TIMING, sample: (t, lap, pct, since) => [t, lap, since, pct] }));
  assert.throws(() => resampleLap(timed, timed.laps[1], { vars: ['Speed'] }), /no column "Speed"/);
  await assert.rejects(readLaps(race.ibt, { vars: ['CarIdxOnPitRoad'] }), /an array of 64/);
  await assert.rejects(readLaps(path.join(directory, 'absent.ibt')), { code: 'ERR_TELEMETRY_FILE_UNOPENABLE' });
});

test('a recording of version 1 (frames of values): laps and pit road from the values, and no conversion', async () => {
  const zlib = require('node:zlib');
  const { FORMAT } = require('../../lib/recording/limits');
  const { encodeData } = require('../../lib/recording/version1');
  const { convertFile } = require('../../lib/formats/convert');
  const entry = (name, type, count = 1) => ({ name, description: '', unit: '', type, count });
  // Laps of 3 s at 2 Hz; car 1 (the session text's player) on pit road on lap 2.
  const frames = Array.from({ length: 24 }, (_, i) => {
    const t = i / 2;
    const lap = 1 + Math.floor(t / 3);
    return { Lap: lap, SessionTime: t, Speed: 50, CarIdxOnPitRoad: [lap === 3, lap === 2 && t % 3 === 1] };
  });
  const lines = [
    { format: FORMAT, version: 1, created: '2025-01-01T00:00:00.000Z' },
    { type: 'catalogue', variables: [entry('Lap', 'int'), entry('SessionTime', 'double'), entry('Speed', 'float'), entry('CarIdxOnPitRoad', 'bool', 2)] },
    { type: 'session', t: 0, text: 'DriverInfo:\n DriverCarIdx: 1\n' },
    ...frames.map((data, i) => ({ type: 'frame', t: i * 500, timestamp: 1000, data: encodeData(data) })),
    { type: 'end', t: 12000, frames: frames.length },
  ];
  const file = path.join(directory, 'version 1.ndjson.gz');
  fs.writeFileSync(file, zlib.gzipSync(lines.map((line) => `${JSON.stringify(line)}\n`).join('')));
  const read = await readLaps(file, { vars: ['Speed'] });
  assert.deepEqual(read.laps.map(({ lap, time, complete, valid }) => ({ lap, time, complete, valid })), [
    { lap: 1, time: 3, complete: true, valid: true }, { lap: 2, time: 3, complete: true, valid: false },
    { lap: 3, time: 3, complete: true, valid: true }, { lap: 4, time: 2.5, complete: false, valid: true },
  ]);
  assert.deepEqual(read.validity, { pitRoad: 'CarIdxOnPitRoad', offTrack: null });
  assert.ok(read.columns.Speed.every((speed) => speed === 50));
  await assert.rejects(convertFile(file, path.join(directory, 'version 1.ibt')), /version 1, whose frames hold values/);
});
