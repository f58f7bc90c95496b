'use strict';
// Replaying a telemetry file (.ibt) as a live block: the module sees the
// file's variables, session text and samples; the stand-in's command plays
// it and refuses a damaged one.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk } = require('./helpers');
const { startCommand, runCommand, waitFor } = require('./processes');
const { writeTelemetryFile } = require('./fixtures/ibt-file');
const { startReplay } = require('../../lib/sim/replay');
const { openTelemetryFile } = require('../../lib/ibt/reader');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-ibt-replay-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));
let files = 0;
const tempFile = () => path.join(directory, `${files++}.ibt`);

const SESSION_INFO = 'WeekendInfo:\n TrackName: replay ring\n';
const VARIABLES = [
  { name: 'Gear', type: 'char', description: 'Gear' },                 // at 0: the rest is unaligned
  { name: 'SessionTime', type: 'double', unit: 's', description: 'Seconds since the session began' },
  { name: 'Lap', type: 'int' },
  { name: 'Speed', type: 'float', unit: 'm/s' },
  { name: 'CarIdxPosition', type: 'int', count: 5 },
  { name: 'Odd', type: 12, description: 'a type this reader does not know' },
];
const f32 = Math.fround;
const SAMPLES = Array.from({ length: 12 }, (_, i) => [i % 5, 30 + i / 60, 1 + (i >> 2), f32(20 + i * 0.3), [i, 2, 3, 4, -i], 9]);

function replayFile() {
  const file = tempFile();
  writeTelemetryFile(file, { tickRate: 60, variables: VARIABLES, samples: SAMPLES, sessionInfo: SESSION_INFO, padding: 3 });
  return file;
}

test('a replay publishes the file\'s records, session text and each sample as it was', async () => {
  irsdk.stop();
  const file = replayFile();
  const expected = openTelemetryFile(file);
  const seen = [];
  let variables = null;
  let session = null;
  const replay = await startReplay({
    file,
    speed: 4,
    onFrame: ({ index }) => {
      variables ??= irsdk.getAllVariables();
      session ??= irsdk.getSessionInfo();
      seen.push({ index, connected: irsdk.getStatus().connected, data: irsdk.getSnapshot().data });
    },
  });
  assert.deepEqual(replay.summary, { frames: 12, duration: 12 / 60, cut: null });
  await replay.done;
  assert.deepEqual(variables, expected.variables);
  assert.equal(session, SESSION_INFO);
  assert.ok(seen.length >= 2, `${seen.length} samples seen`);
  assert.deepEqual(seen.map(({ index }) => index), [...seen.map(({ index }) => index)].sort((a, b) => a - b), 'in file order');
  for (const { index, connected, data } of seen) {
    const values = expected.record(index);
    assert.equal(connected, true);
    assert.deepEqual(
      { Gear: data.Gear, SessionTime: data.SessionTime, Lap: data.Lap, Speed: data.Speed },
      { Gear: values.Gear, SessionTime: values.SessionTime, Lap: values.Lap, Speed: values.Speed },
      `sample ${index}`);
  }
  expected.close();
  assert.equal(irsdk.getStatus().connected, false, 'the replay cleared the connected bit');
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false, 'the replay removed its block');
});

test('a looping replay starts again at the first sample and its tick count runs on', async () => {
  irsdk.stop();
  const file = replayFile();
  const indices = [];
  const replay = await startReplay({ file, loop: true, speed: 20, onFrame: ({ index }) => indices.push(index) });
  await waitFor(() => indices.some((index, i) => i > 0 && index < indices[i - 1]) && indices.length > 15, { what: 'a second pass' });
  replay.stop();
  await replay.done;
  irsdk.stop();
  assert.equal(indices[0], 0);
  assert.ok(indices.every((index) => index >= 0 && index < 12));
});

test('a replay publishes each sample\'s SessionTick as its tick count (else its place), and a loop carries them on', async () => {
  const cases = [
    ['SessionTick', [...VARIABLES, { name: 'SessionTick', type: 'int' }], (values, i) => [...values, 2809 + i], 2809],
    ['no SessionTick', VARIABLES, (values) => values, 1],
  ];
  for (const [what, variables, withTick, first] of cases) {
    irsdk.stop();
    const file = tempFile();
    writeTelemetryFile(file, { tickRate: 60, variables, samples: SAMPLES.map(withTick) });
    const seen = [];
    const replay = await startReplay({
      file,
      loop: true,
      speed: 20,
      onFrame: ({ index }) => seen.push({ index, tick: irsdk.getTelemetry(['Lap']).tick }),
    });
    await waitFor(() => seen.some(({ index }, i) => i > 0 && index < seen[i - 1].index) && seen.length > 15, { what: `${what}: a second pass` });
    replay.stop();
    await replay.done;
    irsdk.stop();
    const passes = [];
    seen.forEach((sample, i) => {
      if (i === 0 || sample.index < seen[i - 1].index) passes.push([]);
      passes.at(-1).push(sample);
    });
    // Each later pass puts the first sample just after the last tick
    // published, and the others as recorded from there.
    passes.forEach((pass, p) => {
      const start = p === 0 ? first : passes[p - 1].at(-1).tick + 1;
      for (const { index, tick } of pass) assert.equal(tick, start + index, `${what}: pass ${p}, sample ${index}`);
    });
  }
});

test('a file without samples is refused before anything is published', async () => {
  irsdk.stop();
  const file = tempFile();
  writeTelemetryFile(file, { variables: VARIABLES, samples: [] });
  await assert.rejects(startReplay({ file }), /holds no samples/);
  assert.equal(irsdk.getStatus().available, false);
});

test('irsdk-sim --replay FILE.ibt plays the file; a damaged one exits 3, a missing one 4', async (t) => {
  irsdk.stop();
  const file = replayFile();
  const sim = startCommand('irsdk-sim', ['--replay', file, '--speed', '0.1']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the replay' });
  assert.equal(irsdk.getSessionInfo(), SESSION_INFO);
  assert.deepEqual(irsdk.getAllVariables().map((v) => v.name), VARIABLES.map((v) => v.name));
  const { code, stdout } = await sim.stop();
  assert.ok(code === 0 || process.platform === 'win32', `exit ${code}`);
  if (process.platform !== 'win32') assert.match(stdout, /replaying 12 frames \(0\.2 s\) of .* at 0\.1x/);
  irsdk.stop();

  const damaged = tempFile();
  fs.writeFileSync(damaged, fs.readFileSync(file).subarray(0, 200));
  const refused = await runCommand('irsdk-sim', ['--replay', damaged]);
  assert.equal(refused.code, 3);
  assert.match(refused.stderr, /the variable table \(6 records at byte 144\) does not lie within bytes 144 to 200 of the file/);
  const missing = await runCommand('irsdk-sim', ['--replay', path.join(directory, 'missing.ibt')]);
  assert.equal(missing.code, 4);
  assert.match(missing.stderr, /missing\.ibt: cannot be opened/);
});
