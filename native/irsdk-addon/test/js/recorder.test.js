'use strict';
// The one recorder, for both formats through the same loop: every new
// frame byte for byte, the session text as it changes, the layout again
// when the table changes (a telemetry file ends there instead), nothing
// recorded without a block, and the command's --out choosing the format
// by the file's name.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk } = require('./helpers');
const { runCommand, startCommand, waitFor, delay } = require('./processes');
const { startRecorder, catalogueOf } = require('../../lib/recorder');
const { FORMATS } = require('../../lib/formats');
const { openLiveBlock } = require('../../lib/sim/block-writer');
const { openTelemetryFile } = require('../../index.js');

const POSIX = process.platform !== 'win32';
const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk recorder-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));

const FIRST = [
  { name: 'SessionTime', type: 'double', unit: 's', description: 'Seconds since the session began' },
  { name: 'Lap', type: 'int', description: 'Lap' },
  { name: 'CarIdxRPM', type: 'float', count: 8, unit: 'revs/min' },
];
const SECOND = [...FIRST, { name: 'Gear', type: 'char', description: 'Gear' }];

// A block whose every frame differs in every byte, SessionTime rising; the
// bytes of each frame are kept by its SessionTime.
function publishingBlock(t) {
  const block = openLiveBlock({ variables: FIRST, sessionInfo: 'Weekend: first\n', sessionCapacity: 256, size: 1 << 16, replace: POSIX });
  t.after(() => block.close());
  const sent = new Map();
  let n = 0;
  let seed = 7;
  const nextFrame = () => {
    const bytes = Buffer.alloc(block.plan.bufferSize);
    for (let i = 0; i < bytes.length; i++) {
      seed = (seed * 1103515245 + 12345) >>> 0;
      bytes[i] = seed >>> 24;
    }
    const time = 500 + n / 60;
    bytes.writeDoubleLE(time, 0);
    sent.set(time, bytes);
    n += 1;
    return bytes;
  };
  block.writeFrameBytes(nextFrame());
  const timer = setInterval(() => block.writeFrameBytes(nextFrame()), 1000 / 60);
  t.after(() => clearInterval(timer));
  return {
    block,
    sent,
    // Lays the block out anew, every buffer holding the next frame.
    relayout: (variables) => block.relayout({ variables, tickRate: 60, bufferLength: block.plan.bufferSize, frame: nextFrame() }),
  };
}

async function readAll(format, file) {
  const records = [];
  for await (const record of format.read(file)) records.push(record);
  return records;
}

test('the recorder writes both formats through one loop; a telemetry file ends at a new layout', async (t) => {
  for (const [name, format] of Object.entries(FORMATS)) {
    await t.test(name, async (t) => {
      irsdk.stop();
      const live = publishingBlock(t);
      const file = path.join(directory, name === 'ibt' ? 'both.ibt' : 'both.ndjson.gz');
      const said = [];
      const recorder = startRecorder({ binding: irsdk, format, file, intervalMs: 4, say: (text) => said.push(text) });
      t.after(() => recorder.stop());
      await waitFor(() => said.some((text) => text.startsWith('recording to')), { what: 'the recording to begin' });
      await delay(300);
      live.block.setSessionInfo('Weekend: second\n');
      await delay(300);
      live.relayout(SECOND);
      await delay(300);
      recorder.stop();
      const result = await recorder.done;
      irsdk.stop();

      const records = await readAll(format, file);
      const layouts = records.filter((r) => r.type === 'catalogue').map((r) => r.variables.map((v) => v.name));
      const frames = records.filter((r) => r.type === 'frame');
      assert.equal(result.frames, frames.length);
      assert.ok(frames.length >= 20, `${frames.length} frames`);
      // Each frame once, in order, as it was published.
      const times = frames.map((frame) => Buffer.from(frame.bytes).readDoubleLE(0));
      times.slice(1).forEach((time, i) => assert.ok(time > times[i], `frame ${i + 1} is a new one`));
      frames.forEach((frame, i) => assert.deepEqual(Buffer.from(frame.bytes), live.sent.get(times[i]), `frame ${i} byte for byte`));
      const sessions = records.filter((r) => r.type === 'session').map((r) => r.text);
      assert.equal(sessions.at(-1), 'Weekend: second\n');
      if (name === 'recording') {
        assert.deepEqual(layouts, [FIRST.map((v) => v.name), SECOND.map((v) => v.name)]);
        assert.match(said.at(-1), /^stopped; wrote \d+ frames \([\d.]+ s\) to /);
      } else {
        assert.deepEqual(layouts, [FIRST.map((v) => v.name)]);
        assert.match(said.at(-1), /^the block was laid out anew .*, and a file holds one layout; wrote \d+ frames/);
      }
    });
  }
});

test('with no block the recorder records nothing and makes no file', async () => {
  irsdk.stop();
  for (const [name, format] of Object.entries(FORMATS)) {
    const file = path.join(directory, `nothing-${name}`);
    const said = [];
    const recorder = startRecorder({ binding: irsdk, format, file, intervalMs: 4, say: (text) => said.push(text) });
    await delay(50);
    recorder.stop();
    assert.equal(await recorder.done, null, name);
    assert.match(said[0], /^waiting for the simulator/);
    assert.equal(said.at(-1), 'stopped; no telemetry block appeared, nothing recorded');
    assert.equal(fs.existsSync(file), false, name);
  }
});

test('a block whose names do not fit their fields is refused by either recording, and no file is made', async (t) => {
  // A name of 32 bytes that are no UTF-8 reads as 32 replacement
  // characters: 96 bytes, which no record's field holds.
  irsdk.stop();
  const block = openLiveBlock({ variables: [...FIRST, { name: Buffer.alloc(32, 0xff), type: 'int' }], replace: POSIX });
  t.after(() => block.close());
  const timer = setInterval(() => block.writeFrameBytes(Buffer.alloc(block.plan.bufferSize, 1)), 1000 / 60);
  t.after(() => clearInterval(timer));
  for (const [name, format] of Object.entries(FORMATS)) {
    const file = path.join(directory, `unfit-${name}`);
    const recorder = startRecorder({ binding: irsdk, format, file, intervalMs: 4 });
    t.after(() => recorder.stop());
    await assert.rejects(recorder.done, /^Error: cannot record to .*unfit-\w+: name "\ufffd{32}" takes 96 bytes, more than its field's 32$/, name);
    assert.equal(fs.existsSync(file), false, name);
  }
  irsdk.stop();
});

test('irsdk-record --out FILE.ibt writes a telemetry file, which irsdk-sim replays as one', async (t) => {
  irsdk.stop();
  const live = publishingBlock(t);
  const file = path.join(directory, 'by name.ibt');
  const result = await runCommand('irsdk-record', ['--out', file, '--duration', '0.5', '--quiet']);
  assert.equal(result.code, 0, result.stderr);
  const recorded = openTelemetryFile(file);
  assert.ok(recorded.count >= 10, `${recorded.count} samples`);
  assert.deepEqual(Buffer.from(recorded.recordBytes(0)), live.sent.get(recorded.record(0).SessionTime));
  recorded.close();
  live.block.close();
  irsdk.stop();
  const replay = startCommand('irsdk-sim', ['--replay', file, '--quiet']);
  t.after(() => replay.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the replay' });
  assert.deepEqual(irsdk.getAllVariables().map((v) => v.name), FIRST.map((v) => v.name));
  await replay.stop();
  irsdk.stop();
});

test('a layout and a catalogue make the file\'s variables only when they describe one table', () => {
  const VARIABLES = [
    { name: 'SessionTime', description: 'Seconds since the session began', unit: 's', type: 'double', count: 1, offset: 0 },
    { name: 'Lap', description: 'Lap', unit: '', type: 'int', count: 1, offset: 12 },
    { name: 'CarIdxRPM', description: 'RPM by car', unit: 'revs/min', type: 'float', count: 3, offset: 16 },
    { name: 'Flag', description: '', unit: '', type: 'bool', count: 1, offset: 28 },
  ];
  const layout = { layoutId: 5, tickRate: 60, bufferLength: 48, variables: VARIABLES.map(({ name, type, count, offset }) => ({ name, type, count, offset })) };
  const catalogue = VARIABLES.map(({ name, description, unit, count, type }) => ({ name, description, unit, count, type }));
  assert.deepEqual(catalogueOf(layout, catalogue), { ...layout, variables: VARIABLES });
  assert.equal(catalogueOf(layout, catalogue.slice(1)), null, 'a record fewer');
  assert.equal(catalogueOf(layout, catalogue.map((v, i) => (i === 2 ? { ...v, name: 'Other' } : v))), null, 'another name');
  assert.equal(catalogueOf(layout, catalogue.map((v, i) => (i === 1 ? { ...v, type: 'float' } : v))), null, 'another type');
  assert.equal(catalogueOf(layout, catalogue.map((v, i) => (i === 2 ? { ...v, count: 4 } : v))), null, 'another count');
  assert.equal(catalogueOf(null, catalogue), null, 'no block');
});
