'use strict';
// irsdk-record --ibt: the live block recorded as a telemetry file opens
// with every recorded sample bit for bit, the layout, the catalogue, the
// last session text and the filled sub-header.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk } = require('./helpers');
const { startCommand, runCommand, waitFor } = require('./processes');
const { openLiveBlock } = require('../../lib/sim/block-writer');
const { layoutOf } = require('../../lib/block-layout');
const { openTelemetryFile } = require('../../lib/ibt/reader');
const { TRACK } = require('../../lib/sim/track');

const POSIX = process.platform !== 'win32';
const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-ibt-record-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));
let files = 0;
const tempFile = () => path.join(directory, `${files++}.ibt`);

const VARIABLES = [
  { name: 'SessionTime', type: 'double', unit: 's', description: 'Seconds since the session began' },
  { name: 'Lap', type: 'int', description: 'Lap the car is on' },
  { name: 'Gear', type: 'char' },
  { name: 'OnPitRoad', type: 'bool' },
  { name: 'EngineWarnings', type: 'bitField' },
  { name: 'Speed', type: 'float', unit: 'm/s', description: 'GPS vehicle speed' },
  { name: 'CarIdxLapDistPct', type: 'float', count: 64, unit: '%' },
  { name: 'Odd', type: 7, description: 'a type no reader knows' },
];

// Every byte of every frame from a small generator, so floats hold NaN
// payloads, booleans odd bytes, and so on; SessionTime and Lap are set.
function frameMaker(plan) {
  let seed = 12345;
  const at = (name) => plan.variables.find((v) => v.name === name).dataOffset;
  return (n) => {
    const bytes = Buffer.alloc(plan.bufferSize);
    for (let i = 0; i < bytes.length; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      bytes[i] = seed >>> 24;
    }
    bytes.writeDoubleLE(1000 + n / 60, at('SessionTime'));
    bytes.writeInt32LE(1 + Math.floor(n / 40), at('Lap'));
    return bytes;
  };
}

test('the live block recorded with --ibt opens with every sample bit for bit', async (t) => {
  irsdk.stop();
  const block = openLiveBlock({ variables: VARIABLES, sessionInfo: 'first: text\n', sessionCapacity: 4096, tickRate: 60, replace: POSIX });
  t.after(() => block.close());
  const catalogue = irsdk.getAllVariables();
  irsdk.stop();
  const makeFrame = frameMaker(block.plan);
  const sent = new Map(); // SessionTime -> the frame's bytes
  let n = 0;
  const publishFrame = () => {
    const bytes = makeFrame(n);
    sent.set(1000 + n / 60, bytes);
    block.writeFrameBytes(bytes);
    n += 1;
  };
  publishFrame();
  const timer = setInterval(publishFrame, 1000 / 60);
  t.after(() => clearInterval(timer));
  const file = tempFile();
  const startedAt = Date.now();
  const recorder = startCommand('irsdk-record', ['--ibt', file, '--duration', '1.5', '--quiet']);
  await waitFor(() => fs.existsSync(file), { what: 'the recording to begin' });
  block.setSessionInfo('second: text, longer than the first\n');
  await new Promise((resolve) => setTimeout(resolve, 300));
  block.setSessionInfo('third: text\n');
  const result = await recorder.exited;
  clearInterval(timer);
  assert.equal(result.code, 0, result.stderr);

  const recorded = openTelemetryFile(file);
  t.after(() => recorded.close());
  assert.ok(recorded.count >= 30, `${recorded.count} samples in 1.5 s`);
  const times = [...recorded.records(['SessionTime'])].map((values) => values.SessionTime);
  times.slice(1).forEach((time, i) => assert.ok(time > times[i], 'each sample is a new frame'));
  times.forEach((time, i) => {
    assert.ok(sent.has(time), `sample ${i} was published`);
    assert.ok(Buffer.from(recorded.recordBytes(i)).equals(sent.get(time)), `sample ${i} bit for bit`);
  });
  assert.deepEqual(recorded.layout, { ...layoutOf(block.plan, 0), tickRate: 60 });
  assert.deepEqual(recorded.variables, catalogue);
  assert.equal(recorded.sessionInfo, 'third: text\n');
  const laps = new Set([...recorded.records(['Lap'])].map((values) => values.Lap)).size;
  assert.deepEqual({ ...recorded.info, sessionStartDate: undefined }, {
    version: 2, tickRate: 60, sessionStartDate: undefined,
    sessionStartTime: times[0], sessionEndTime: times.at(-1), lapCount: laps, recordCount: recorded.count,
  });
  const started = recorded.info.sessionStartDate.getTime();
  assert.ok(started >= Math.floor(startedAt / 1000) * 1000 && started <= Date.now(), 'started while recording');
});

test('a recording of the stand-in tells its track and driver and replays with its catalogue', async (t) => {
  irsdk.stop();
  const sim = startCommand('irsdk-sim', ['--duration', '20', '--cars', '6', '--quiet']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
  const catalogue = irsdk.getAllVariables();
  irsdk.stop();
  const file = tempFile();
  const recorder = await runCommand('irsdk-record', ['--ibt', file, '--duration', '1', '--quiet']);
  assert.equal(recorder.code, 0, recorder.stderr);
  await sim.stop();
  irsdk.stop();

  const summary = await runCommand('irsdk-ibt', ['summary', file]);
  assert.equal(summary.code, 0, summary.stderr);
  assert.match(summary.stdout, new RegExp(`^Track {5}${TRACK.displayName}`));
  assert.match(summary.stdout, /\nDriver {4}\S/);
  assert.match(summary.stdout, /\(\d+ samples at 60 Hz\)/);

  const replay = startCommand('irsdk-sim', ['--replay', file, '--loop', '--quiet']);
  t.after(() => replay.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the replay' });
  assert.deepEqual(irsdk.getAllVariables(), catalogue);
  await replay.stop();
  irsdk.stop();
});

test('a recording that starts on a block still being laid out waits for its table', async (t) => {
  irsdk.stop();
  const block = openLiveBlock({ variables: [], tickRate: 60, replace: POSIX, size: 1 << 16 });
  t.after(() => block.close());
  const file = tempFile();
  const recorder = startCommand('irsdk-record', ['--ibt', file, '--duration', '0.5', '--quiet']);
  await new Promise((resolve) => setTimeout(resolve, 300));
  block.relayout({ variables: VARIABLES, tickRate: 60 });
  const makeFrame = frameMaker(block.plan);
  let n = 0;
  const timer = setInterval(() => block.writeFrameBytes(makeFrame(n++)), 1000 / 60);
  t.after(() => clearInterval(timer));
  const result = await recorder.exited;
  assert.equal(result.code, 0, result.stderr);
  const recorded = openTelemetryFile(file);
  assert.deepEqual(recorded.variables.map((v) => v.name), VARIABLES.map((v) => v.name));
  assert.ok(recorded.count >= 10, `${recorded.count} samples`);
  recorded.close();
});

test('irsdk-record --ibt refuses a second output and a file it cannot write', async () => {
  const both = await runCommand('irsdk-record', ['--ibt', tempFile(), '--out', tempFile()]);
  assert.equal(both.code, 2);
  assert.match(both.stderr, /--out and --ibt cannot be used together/);
  const nowhere = path.join(directory, 'no such folder', 'x.ibt');
  const unwritable = await runCommand('irsdk-record', ['--ibt', nowhere, '--duration', '5', '--quiet']);
  assert.equal(unwritable.code, 4);
  assert.match(unwritable.stderr, /cannot write .*x\.ibt: its folder does not exist/);
});

test('a write that fails while recording ends the recording with the reason', { skip: !POSIX && 'needs /dev/full' }, async () => {
  irsdk.stop();
  const block = openLiveBlock({ variables: VARIABLES, tickRate: 60, replace: POSIX });
  const makeFrame = frameMaker(block.plan);
  let n = 0;
  const timer = setInterval(() => block.writeFrameBytes(makeFrame(n++)), 1000 / 60);
  try {
    const result = await runCommand('irsdk-record', ['--ibt', '/dev/full', '--duration', '5', '--quiet']);
    assert.equal(result.code, 1);
    assert.match(result.stderr, /cannot record to \/dev\/full: ENOSPC/);
  } finally {
    clearInterval(timer);
    block.close();
    irsdk.stop();
  }
});
