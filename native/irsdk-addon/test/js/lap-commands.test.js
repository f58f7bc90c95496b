'use strict';
// irsdk-ibt on either format: summary, csv, vars and laps alike on a
// recording and a telemetry file of one race; compare with its sector
// deltas and its traces as CSV; convert both ways, bit for bit where the
// formats allow; and the exit codes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { runCommand } = require('./processes');
const { writeTelemetryFile } = require('./fixtures/ibt-file');
const { recordLapFiles } = require('./fixtures/lap-files');
const { FORMATS } = require('../../lib/formats');
const { openTelemetryFile } = require('../../lib/ibt/reader');
const { readLaps } = require('../../lib/laps');
const { lapTime } = require('../../lib/time-text');

let race;
test.before(async () => { race = await recordLapFiles(); });
test.after(() => race?.remove());
const inRace = (name) => path.join(path.dirname(race.ibt), name);

const irsdkIbt = async (args) => {
  const result = await runCommand('irsdk-ibt', args);
  return { ...result, lines: result.stdout.split('\n') };
};

test('summary, csv, vars and laps read a recording as they read a telemetry file', async () => {
  const commands = [['summary'], ['csv', '--vars', 'SessionTime,Lap,Speed,CarIdxTrackSurface', '--laps', '2-3'], ['vars'], ['laps']];
  for (const [command, ...flags] of commands) {
    const [ibt, recording] = await Promise.all([race.ibt, race.recording].map((file) => irsdkIbt([command, file, ...flags])));
    assert.equal(ibt.code, 0, `${command}: ${ibt.stderr}`);
    assert.equal(recording.code, 0, `${command}: ${recording.stderr}`);
    assert.equal(recording.stdout, ibt.stdout, command);
  }
});

test('laps: times, validity and sector times, the best lap and the best sectors marked', async () => {
  const file = await readLaps(race.ibt);
  const { code, lines, stderr } = await irsdkIbt(['laps', race.ibt]);
  assert.equal(code, 0, stderr);
  assert.equal(lines[0], 'Distance  LapDist, a lap of 4180.0 m');
  assert.equal(lines[1], 'Valid     no sample on pit road (OnPitRoad) or off track (CarIdxTrackSurface)');
  assert.match(lines[3], /^ Lap +Time +S1 +S2 +S3$/);
  const rows = lines.slice(4, 4 + file.laps.length);
  file.laps.forEach((lap, i) => {
    const row = rows[i];
    assert.ok(row.startsWith(`${String(lap.lap).padStart(4)}${lapTime(lap.time).padStart(11)}`), row);
    assert.equal(/ best(,|$)/.test(row), lap === file.best, row);
    assert.equal(row.includes('pit road'), lap.pitRoad, row);
    assert.equal(row.includes('incomplete'), !lap.complete, row);
    assert.equal(row.includes('partial'), lap.complete && !lap.whole, row);
    // One star per sector whose best time is this lap's.
    assert.equal((row.match(/\*/g) ?? []).length, file.bestSectors.filter((s) => s.lap === lap.lap).length, row);
  });
  assert.ok(lines.includes(`Best      lap ${file.best.lap}, ${lapTime(file.best.time)}`));
});

test('compare: the lap times, the sector deltas, and the traces on lap distance as CSV', async () => {
  const file = await readLaps(race.ibt);
  const [a, b] = file.laps.filter((lap) => lap.whole && lap !== file.best);
  // LAP defaults to the best lap; the two sides may be of either format.
  const text = await irsdkIbt(['compare', race.ibt, `${race.recording}:${b.lap}`]);
  assert.equal(text.code, 0, text.stderr);
  const delta = b.time - file.best.time;
  assert.match(text.lines[0], new RegExp(`^A  .*race\\.ibt lap ${file.best.lap} +${lapTime(file.best.time)}$`));
  assert.match(text.lines[1], new RegExp(`^B  .*race\\.ndjson\\.gz lap ${b.lap} +${lapTime(b.time)}  \\+${delta.toFixed(3)}$`));
  assert.match(text.lines[3], /^Sector +A +B +Delta$/);
  file.best.sectors.forEach((sector, s) => {
    const other = b.sectors[s].time - sector.time;
    assert.match(text.lines[4 + s], new RegExp(`^ +S${s + 1} +${sector.time.toFixed(3)} +${b.sectors[s].time.toFixed(3)} +[-+]${Math.abs(other).toFixed(3)}$`));
  });

  const out = inRace('traces.csv');
  const csv = await irsdkIbt(['compare', `${race.ibt}:${a.lap}`, `${race.ibt}:${b.lap}`, '--vars', 'Speed,Gear', '--out', out]);
  assert.equal(csv.code, 0, csv.stderr);
  assert.match(csv.lines[0], new RegExp(`lap ${a.lap} `));
  const rows = fs.readFileSync(out, 'utf8').trimEnd().split('\n');
  assert.equal(rows[0], 'distance,A.time,B.time,delta,A.Speed,B.Speed,A.Gear,B.Gear');
  assert.equal(rows.length, 1 + 4181);
  const last = rows.at(-1).split(',').map(Number);
  assert.ok(Math.abs(last[0] - file.distance.lapLength) < 1e-3);
  assert.ok(Math.abs(last[3] - (b.time - a.time)) < 1e-4, `${last[3]} is the lap-time difference`);
  assert.ok(rows.slice(1).every((row) => row.split(',').length === 8));
  // To standard output, with the default variables: the same traces.
  const stdout = await irsdkIbt(['compare', `${race.ibt}:${a.lap}`, `${race.ibt}:${b.lap}`, '--csv']);
  assert.equal(stdout.code, 0, stdout.stderr);
  const defaults = stdout.stdout.trimEnd().split('\n').map((row) => row.split(','));
  assert.deepEqual(defaults[0], ['distance', 'A.time', 'B.time', 'delta', 'A.Speed', 'B.Speed', 'A.Throttle', 'B.Throttle',
    'A.Brake', 'B.Brake', 'A.Gear', 'B.Gear', 'A.SteeringWheelAngle', 'B.SteeringWheelAngle']);
  assert.equal(defaults.length, rows.length);
  rows.forEach((row, i) => {
    const picked = defaults[i];
    assert.deepEqual(row.split(','), [...picked.slice(0, 6), ...picked.slice(10, 12)], `row ${i}`);
  });
});

test('convert: a recording to a telemetry file and back gives the same frames, layout, ticks and session text', async () => {
  const ibt = inRace('converted.ibt');
  const back = inRace('back.ndjson.gz');
  for (const [from, to] of [[race.recording, ibt], [ibt, back]]) {
    const { code, stdout, stderr } = await irsdkIbt(['convert', from, to]);
    assert.equal(code, 0, stderr);
    assert.match(stdout, new RegExp(`^wrote ${race.frames} frames of `));
  }
  const records = async (file) => {
    const all = [];
    for await (const record of FORMATS.recording.read(file)) all.push(record);
    return all;
  };
  const [original, converted] = await Promise.all([records(race.recording), records(back)]);
  const framesOf = (list) => list.filter((r) => r.type === 'frame');
  const [before, after] = [framesOf(original), framesOf(converted)];
  assert.equal(after.length, before.length);
  before.forEach((frame, i) => {
    assert.equal(after[i].tick, frame.tick, `tick of frame ${i}`);
    assert.ok(Buffer.from(after[i].bytes).equals(Buffer.from(frame.bytes)), `bytes of frame ${i}`);
  });
  const layoutOf = (list) => {
    const { bufferLength, tickRate, variables } = list.find((r) => r.type === 'catalogue');
    return { bufferLength, tickRate, variables };
  };
  assert.deepEqual(layoutOf(converted), layoutOf(original));
  const texts = (list) => list.filter((r) => r.type === 'session').map((r) => r.text);
  // The telemetry file keeps the last session text.
  assert.deepEqual(texts(converted), [texts(original).at(-1)]);
  assert.equal(converted[0].created, original[0].created);
});

test('convert: a telemetry file to a recording and back gives the same header, variable table, samples and session text', async () => {
  const recording = inRace('from-ibt.ndjson.gz');
  const ibt = inRace('again.ibt');
  for (const [from, to] of [[race.ibt, recording], [recording, ibt]]) {
    const { code, stderr } = await irsdkIbt(['convert', from, to]);
    assert.equal(code, 0, stderr);
  }
  const original = openTelemetryFile(race.ibt);
  const converted = openTelemetryFile(ibt);
  try {
    assert.deepEqual(converted.info, original.info);
    assert.deepEqual(converted.variables, original.variables);
    assert.deepEqual(converted.layout, original.layout);
    assert.equal(converted.sessionInfo, original.sessionInfo);
    assert.equal(converted.count, original.count);
    for (let i = 0; i < original.count; i++) assert.ok(converted.recordBytes(i).equals(original.recordBytes(i)), `sample ${i}`);
  } finally {
    original.close();
    converted.close();
  }
});

test('convert: a recording laid out anew goes into a telemetry file up to the new layout, and says so', async () => {
  const file = await readLaps(race.recording);
  const recording = inRace('two-layouts.ndjson.gz');
  const source = [];
  for await (const record of FORMATS.recording.read(race.recording)) if (record.type === 'catalogue' || record.type === 'frame') source.push(record);
  const layout = source.find((r) => r.type === 'catalogue');
  const frames = source.filter((r) => r.type === 'frame').slice(0, 100);
  const writer = FORMATS.recording.createWriter(recording, { layout, session: { text: file.sessionInfo, version: 1 } });
  frames.slice(0, 60).forEach((frame) => writer.frame(frame.t, frame.tick, frame.bytes));
  writer.layout(frames[60].t, { ...layout, layoutId: 9 });
  frames.slice(60).forEach((frame) => writer.frame(frame.t, frame.tick, frame.bytes));
  await writer.close(frames.at(-1).t);
  const out = inRace('first-layout.ibt');
  const { code, stdout, stderr } = await irsdkIbt(['convert', recording, out]);
  assert.equal(code, 0, stderr);
  assert.match(stderr, /laid out anew at .* s, and a telemetry file holds one layout: .* ends with the 60 frames before/);
  assert.match(stdout, /^wrote 60 frames/);
});

test('the lap commands: wrong command lines and missing laps exit 2, damaged files 3, files that cannot be opened 4', async () => {
  const cut = inRace('cut.ibt');
  fs.writeFileSync(cut, fs.readFileSync(race.ibt).subarray(0, 600));
  const noDistance = inRace('no-distance.ibt');
  const timing = [{ name: 'SessionTime', type: 'double' }, { name: 'Lap', type: 'int' }];
  writeTelemetryFile(noDistance, { variables: timing, samples: [[0, 1], [1, 1], [2, 2], [3, 3]] });
  const file = await readLaps(race.ibt);
  const laps = `${file.laps[0].lap} to ${file.laps.at(-1).lap}`;
  const cases = [
    { args: ['compare', race.ibt], code: 2, error: /compare needs two laps, A\[:LAP\] B\[:LAP\]/ },
    { args: ['compare', race.ibt, race.ibt, race.ibt], code: 2, error: /unexpected/ },
    { args: ['compare', race.ibt, race.ibt, '--laps', '3'], code: 2, error: /--laps is for csv/ },
    { args: ['laps', race.ibt, '--csv'], code: 2, error: /--csv is for compare/ },
    { args: ['convert', race.ibt], code: 2, error: /convert needs IN and OUT/ },
    { args: ['convert', race.ibt, race.ibt], code: 2, error: /IN and OUT are the same file/ },
    { args: ['convert', race.ibt, path.join(path.dirname(race.ibt), '.', 'race.ibt')], code: 2, error: /IN and OUT are the same file/ },
    { args: ['compare', `${race.ibt}:99`, race.ibt], code: 2, error: new RegExp(`no lap 99 in .*race\\.ibt; its laps: ${laps}$`, 'm') },
    { args: ['compare', race.ibt, `${race.recording}:42`], code: 2, error: /no lap 42 in .*race\.ndjson\.gz; its laps: / },
    { args: ['compare', race.ibt, race.ibt, '--vars', 'Speed,Nowhere'], code: 2, error: /no variable "Nowhere" in .*irsdk-ibt vars FILE lists/ },
    { args: ['compare', race.ibt, race.ibt, '--vars', 'CarIdxOnPitRoad'], code: 2, error: /CarIdxOnPitRoad is an array of 64/ },
    { args: ['compare', `${noDistance}:1`, noDistance], code: 2, error: /no-distance\.ibt has neither LapDist nor LapDistPct/ },
    { args: ['laps', cut], code: 3, error: /does not lie within bytes 144 to 600 of the file/ },
    { args: ['compare', cut, race.ibt], code: 3, error: /cut\.ibt/ },
    { args: ['laps', inRace('absent.ndjson.gz')], code: 4, error: /absent\.ndjson\.gz: cannot be opened/ },
    { args: ['convert', inRace('absent.ibt'), inRace('x.ndjson.gz')], code: 4, error: /absent\.ibt: cannot be opened/ },
    { args: ['convert', race.ibt, path.join(inRace('no such folder'), 'x.ibt')], code: 4, error: /cannot write .*x\.ibt/ },
  ];
  const results = await Promise.all(cases.map(({ args }) => irsdkIbt(args)));
  for (const [i, { args, code, error }] of cases.entries()) {
    assert.equal(results[i].code, code, `${args.join(' ')}: ${results[i].stderr}`);
    assert.match(results[i].stderr, error, args.join(' '));
  }
});
