'use strict';
// Recording the live block and replaying it: the file, the recorder and the
// replaying stand-in, with damaged, foreign and cut-short files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const { irsdk } = require('./helpers');
const { startCommand, runCommand, waitFor, commandPath } = require('./processes');
const { FORMAT, MAX_LINE_BYTES } = require('../../lib/recording/limits');
const { createRecordingWriter } = require('../../lib/recording/writer');
const { readRecording } = require('../../lib/recording/reader');
const { scanRecording } = require('../../lib/recording/scan');
const { encodeData } = require('../../lib/recording/version1');
const { createFrameEncoder } = require('../../lib/frame-codec');
const { startReplay } = require('../../lib/sim/replay');
const { tickGap } = require('../../lib/formats/recording');
const { createStandInFrames } = require('../../lib/sim/frames');
const { openLiveBlock } = require('../../lib/sim/block-writer');

const POSIX = process.platform !== 'win32';
const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-recording-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));
let files = 0;
const tempFile = (name = 'recording.ndjson.gz') => path.join(directory, `${files++}-${name}`);

async function readAll(file) {
  const records = [];
  for await (const record of readRecording(file)) records.push(record);
  return records;
}

// Replays FILE in this process and takes a snapshot after every frame.
async function replayAndSnapshot(file, options = {}) {
  irsdk.stop();
  const seen = [];
  let variables = null;
  const replay = await startReplay({
    file,
    speed: 50,
    ...options,
    onFrame: (frame) => {
      variables ??= irsdk.getAllVariables();
      seen.push({ frame, data: irsdk.getSnapshot().data, session: irsdk.getSessionInfo() });
    },
  });
  await replay.done;
  assert.equal(irsdk.getStatus().connected, false, 'the replay cleared the connected bit');
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false, 'the replay removed its block');
  return { seen, variables, summary: replay.summary };
}

// The frame the module reads now, as bytes, with the layout it names.
function readNewestFrame(target) {
  const frame = irsdk.readFrame(target);
  return frame && { ...frame, bytes: Buffer.from(target.subarray(0, frame.length)), layout: irsdk.getLayout() };
}

test('a recording of the stand-in replays every variable bit for bit', async (t) => {
  irsdk.stop();
  const file = tempFile();
  const sim = startCommand('irsdk-sim', ['--duration', '20', '--cars', '22', '--quiet']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
  const catalogue = irsdk.getAllVariables();
  const layout = irsdk.getLayout();
  irsdk.stop();
  const recorder = await runCommand('irsdk-record', ['--out', file, '--duration', '1.5', '--quiet']);
  assert.equal(recorder.code, 0, recorder.stderr);
  await sim.stop();

  const records = await readAll(file);
  assert.deepEqual(records[0], { type: 'header', format: FORMAT, version: 2, created: records[0].created });
  assert.deepEqual(records[1].variables, catalogue.map((entry, i) => ({ ...entry, offset: layout.variables[i].offset })));
  assert.equal(records[1].bufferLength, layout.bufferLength);
  assert.equal(records[1].tickRate, 60);
  const frames = records.filter((record) => record.type === 'frame');
  assert.ok(frames.length >= 20, `${frames.length} frames in 1.5 s`);
  assert.deepEqual(records.at(-1), { type: 'end', t: records.at(-1).t, frames: frames.length });
  frames.slice(1).forEach((frame, i) => assert.ok(frame.tick > frames[i].tick, 'each frame is a new one'));
  const firstFrame = records.indexOf(frames[0]);
  assert.ok(records.slice(2, firstFrame).some((record) => record.type === 'session'), 'the session text comes first');

  // The session text and counter in force at each frame, as recorded.
  const sessionAt = new Map();
  let session = null;
  for (const record of records) {
    if (record.type === 'session') session = record;
    if (record.type === 'frame') sessionAt.set(record, session);
  }
  irsdk.stop();
  const target = new Uint8Array(layout.bufferLength);
  const seen = [];
  const replay = await startReplay({
    file,
    speed: 50,
    onFrame: (frame) => seen.push({ frame, read: readNewestFrame(target), text: irsdk.getSessionInfo(), version: irsdk.getSessionInfoVersion() }),
  });
  await replay.done;
  irsdk.stop();
  assert.equal(seen.length, frames.length);
  seen.forEach(({ read, text, version }, i) => {
    assert.deepEqual(read.bytes, Buffer.from(frames[i].bytes), `frame ${i}: every byte as recorded`);
    assert.deepEqual(read.layout.variables, layout.variables, `frame ${i}: the layout as recorded`);
    assert.equal(text, sessionAt.get(frames[i]).text, `session text at frame ${i}`);
    assert.equal(version, sessionAt.get(frames[i]).version, `session counter at frame ${i}`);
  });
});

const entry = (name, type, count = 1) => ({ name, description: `${name} here`, unit: '', count, type });
const filled = (value) => Array(64).fill(value);

test('the recorder writes the layout again when the table changes, and each frame by its own', async (t) => {
  irsdk.stop();
  const first = [{ name: 'SessionTime', type: 'double' }, { name: 'Speed', type: 'float' }];
  const second = [{ name: 'SessionTime', type: 'double' }, { name: 'Gear', type: 'int' }, { name: 'Speed', type: 'float' }];
  const block = openLiveBlock({ variables: first, sessionInfo: 'A: 1\n', sessionCapacity: 64, size: 64 * 1024, replace: POSIX });
  t.after(() => block.close());
  let time = 0;
  let change = false;
  let changed = false;
  // The table changes between two frames, as the simulator changes it.
  const timer = setInterval(() => {
    time += 1 / 60;
    if (change && !changed) {
      block.relayout({ variables: second, values: [time, 3, 20] });
      changed = true;
    }
    block.writeFrame(changed ? [time, 3, 20] : [time, 10]);
  }, 1000 / 60);
  t.after(() => clearInterval(timer));
  const file = tempFile();
  const recorder = startCommand('irsdk-record', ['--out', file, '--duration', '1.5', '--quiet']);
  await waitFor(() => fs.existsSync(file), { what: 'the recording to begin' });
  await new Promise((resolve) => setTimeout(resolve, 600));
  change = true;
  const { code, stderr } = await recorder.exited;
  assert.equal(code, 0, stderr);

  const records = await readAll(file);
  const catalogues = records.filter((record) => record.type === 'catalogue');
  assert.deepEqual(catalogues.map((c) => c.variables.map((v) => v.name)), [['SessionTime', 'Speed'], ['SessionTime', 'Gear', 'Speed']]);
  let layout = null;
  const decoded = [];
  for (const record of records) {
    if (record.type === 'catalogue') layout = record;
    if (record.type === 'frame') decoded.push(irsdk.decodeFrame(layout, record.bytes));
  }
  const before = decoded.filter((values) => !('Gear' in values));
  const after = decoded.filter((values) => 'Gear' in values);
  assert.ok(before.length > 10 && after.length > 10, `${before.length} frames before the change, ${after.length} after`);
  assert.equal(decoded.indexOf(after[0]), before.length, 'the old layout ends where the new begins');
  assert.ok(before.every((values) => values.Speed === 10));
  assert.ok(after.every((values) => values.Speed === 20 && values.Gear === 3));
  const times = decoded.map((values) => values.SessionTime);
  times.slice(1).forEach((time, i) => assert.ok(time > times[i], 'each frame once, in order'));
});

test('a table that changes mid-recording replays with each layout, buffer and session counter as recorded', async () => {
  const standIn = createStandInFrames({ cars: 8 });
  const other = {
    layoutId: 2, bufferLength: 24, tickRate: 30,
    variables: [{ ...entry('SessionTime', 'double'), offset: 0 }, { ...entry('Odd', 'unknown', 3), offset: 9 }, { ...entry('Gaps', 'int', 2), offset: 13 }],
  };
  const noise = (i) => Uint8Array.from({ length: other.bufferLength }, (_, k) => (i * 31 + k * 7) & 0xff);
  // [layout, frame bytes] in the order written.
  const written = [];
  const file = tempFile();
  const writer = createRecordingWriter(file, { catalogue: standIn.catalogue });
  writer.status(0, true);
  writer.session(0, 'WeekendInfo:\n TrackName: first\n', 5);
  let t = 0;
  const frame = (catalogue, bytes) => {
    written.push([catalogue, Buffer.from(bytes), written.length + 1]);
    writer.frame((t += 16.7), written.length, bytes);
  };
  for (let i = 0; i < 70; i++) frame(standIn.catalogue, standIn.next());
  writer.session(t, 'WeekendInfo:\n TrackName: second\n', 9);
  writer.layout(t, other);
  for (let i = 0; i < 5; i++) frame(other, noise(i));
  writer.layout(t, standIn.catalogue);
  for (let i = 0; i < 3; i++) frame(standIn.catalogue, standIn.next());
  await writer.close(t);

  irsdk.stop();
  const target = new Uint8Array(standIn.catalogue.bufferLength);
  const seen = [];
  const replay = await startReplay({
    file,
    speed: 100,
    onFrame: () => seen.push({ read: readNewestFrame(target), variables: irsdk.getAllVariables(), version: irsdk.getSessionInfoVersion(), text: irsdk.getSessionInfo() }),
  });
  await replay.done;
  irsdk.stop();
  assert.equal(seen.length, written.length);
  const layoutIds = new Set();
  seen.forEach(({ read, variables, version, text }, i) => {
    const [catalogue, bytes] = written[i];
    assert.deepEqual(read.bytes, bytes, `frame ${i}`);
    assert.equal(read.layout.bufferLength, catalogue.bufferLength, `frame ${i}`);
    assert.equal(read.layout.tickRate, catalogue.tickRate, `frame ${i}`);
    assert.deepEqual(read.layout.variables, catalogue.variables.map(({ name, type, count, offset }) => ({ name, type, count, offset })), `frame ${i}`);
    assert.deepEqual(variables, catalogue.variables.map(({ name, description, unit, count, type }) => ({ name, description, unit, count, type })));
    assert.equal(version, i < 70 ? 5 : 9, `session counter at frame ${i}`);
    assert.match(text, i < 70 ? /first/ : /second/);
    layoutIds.add(read.layoutId);
  });
  assert.ok(layoutIds.size >= 2, 'the layout id changed with the table');
});

test('a replay paces recorded buffers by their ticks, by the recorder\'s clock where the ticks jump', () => {
  const at = (t, tick) => ({ t, tick });
  const cases = [
    [at(0, 10), at(17, 11), 60, 1000 / 60],
    [at(0, 10), at(40, 12), 60, 2000 / 60], // a frame the recorder missed
    [at(0, 10), at(35, 11), 30, 1000 / 30],
    [at(100, 10), at(600, 900), 60, 500], // a new simulator: ticks jumped
    [at(100, 10), at(140, 5), 60, 40], // ticks went back
    [at(100, 10), at(140, 10), 60, 40],
    [at(100, 10), at(140, 11), 0, 40], // no tick rate
    [at(100, 10), at(90, 5), 60, 0],
  ];
  for (const [previous, frame, tickRate, expected] of cases) {
    assert.equal(tickGap(previous, frame, tickRate), expected, JSON.stringify({ previous, frame, tickRate }));
  }
});

// Lines of a recording, gzip-compressed as the recorder writes them.
const gzipLines = (lines) => zlib.gzipSync(lines.map((line) => `${typeof line === 'string' ? line : JSON.stringify(line)}\n`).join(''));
const HEADER_LINE = { format: FORMAT, version: 1, created: '2025-01-01T00:00:00.000Z' };

// Writes a version 1 recording (snapshot values per frame) of `frames` over
// `catalogue`, as the recorder of that version did.
function writeFixture(file, { catalogue, frames, session = 'Weekend:\n Name: fixture\n' }) {
  fs.writeFileSync(file, gzipLines([
    HEADER_LINE,
    { type: 'catalogue', variables: catalogue },
    { type: 'status', t: 0, connected: true },
    { type: 'session', t: 0, text: session },
    ...frames.map((data, i) => ({ type: 'frame', t: i * 16.7, timestamp: 1000, data: encodeData(data) })),
    { type: 'end', t: frames.length * 16.7, frames: frames.length },
  ]));
}

test('version 1 recordings keep replaying: odd values and types come back', async () => {
  // What the module reads from a block of these records.
  const catalogue = [
    entry('Speed', 'float'), entry('Lap', 'int'), entry('RPM', 'double'), entry('Gear', 'char'),
    entry('SessionTime', 'double'), entry('SessionLapsTotal', 'bitField'), entry('SessionState', 'unknown'),
    entry('AirTemp', 'bool'), entry('CarIdxOnPitRoad', 'bool', 64), entry('CarIdxPosition', 'char', 64),
    entry('CarIdxBestLapTime', 'float', 1), entry('CarIdxLastLapTime', 'float', 64),
    entry('CarIdxLapCompleted', 'int', 64), entry('Speed', 'int'), entry('', 'float', 0),
  ];
  const lastLaps = filled(85.25);
  lastLaps.splice(0, 4, NaN, Infinity, -Infinity, -0);
  const pit = filled(false);
  pit[3] = true;
  const frame = (sessionTime, speed) => ({
    Speed: speed, Lap: 7, RPM: Infinity, Gear: -5, FuelLevel: null,
    SessionTime: sessionTime, SessionLapsTotal: -2147483648, AirTemp: 1,
    CarIdxOnPitRoad: pit, CarIdxLastLapTime: lastLaps, CarIdxLapCompleted: filled(-1), CarIdxPosition: filled(null),
  });
  const frames = [frame(0.5, NaN), frame(0.5 + 1 / 60, -0), frame(0.5 + 2 / 60, 3.5)];
  const file = tempFile();
  writeFixture(file, { catalogue, frames });

  const { seen, variables } = await replayAndSnapshot(file);
  assert.deepEqual(variables, catalogue);
  assert.equal(seen.length, 3);
  seen.forEach(({ data }, i) => assert.deepEqual(data, frames[i], `frame ${i}`));
});

test('a replay publishes the recorded tick counts, and each pass of a loop carries them on', async () => {
  const layout = { layoutId: 1, bufferLength: 8, tickRate: 60, variables: [{ ...entry('SessionTime', 'double'), offset: 0 }] };
  // A tick the recorder missed (2812), then the simulator started again.
  const recorded = [2809, 2810, 2811, 2813, 5, 6];
  const file = tempFile();
  const writer = createRecordingWriter(file, { catalogue: layout });
  recorded.forEach((tick, i) => writer.frame(i * 16.7, tick, new Uint8Array(new Float64Array([100 + i]).buffer)));
  await writer.close(recorded.length * 16.7);

  irsdk.stop();
  const target = new Uint8Array(layout.bufferLength);
  const seen = [];
  const replay = await startReplay({
    file,
    loop: true,
    speed: 100,
    onFrame: (frame) => {
      const read = readNewestFrame(target);
      seen.push({ tick: read.tick, time: irsdk.decodeFrame(read.layout, read.bytes).SessionTime, recorded: frame.tick });
      if (seen.length === 2 * recorded.length) replay.stop();
    },
  });
  await replay.done;
  irsdk.stop();
  // The second pass puts the lowest tick (5) just after the last one
  // published (6): 2811 on, and back to 7 where the recording goes back.
  const carried = recorded.map((tick) => tick + 7 - 5);
  assert.deepEqual(seen.map((s) => s.tick), [...recorded, ...carried]);
  assert.deepEqual(seen.map((s) => s.recorded), [...recorded, ...recorded]);
  // Readers take the buffer just written, also where the ticks go back.
  assert.deepEqual(seen.map((s) => s.time), [...recorded.keys(), ...recorded.keys()].map((i) => 100 + i));
});

test('a looping replay starts again and keeps raising its tick counts', async () => {
  const catalogue = [entry('SessionTime', 'double')];
  const file = tempFile();
  writeFixture(file, { catalogue, frames: [{ SessionTime: 1 }, { SessionTime: 2 }, { SessionTime: 3 }] });
  irsdk.stop();
  const times = [];
  const replay = await startReplay({
    file,
    loop: true,
    speed: 100,
    onFrame: () => {
      times.push(irsdk.getSnapshot().data.SessionTime);
      if (times.length === 7) replay.stop();
    },
  });
  await replay.done;
  assert.deepEqual(times, [1, 2, 3, 1, 2, 3, 1]);
  assert.equal(replay.block.tick, 7);
  irsdk.stop();
});

const CATALOGUE_LINE = { type: 'catalogue', variables: [entry('SessionTime', 'double')] };
const frameLine = (t, sessionTime = t / 1000) => ({ type: 'frame', t, timestamp: 0, data: { SessionTime: sessionTime } });

// A recording of many frames whose values do not compress away.
async function bigRecording(file, frames = 400) {
  let seed = 1;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const catalogue = [entry('SessionTime', 'double'), entry('CarIdxLastLapTime', 'double', 64)];
  const missing = { Speed: null, Lap: null, RPM: null, Gear: null, FuelLevel: null };
  const data = Array.from({ length: frames }, (_, i) => ({ ...missing, SessionTime: i / 60, CarIdxLastLapTime: Array.from({ length: 64 }, next) }));
  writeFixture(file, { catalogue, frames: data });
  return data;
}

// Version 2: a catalogue with its layout, and a valid batch of two frames.
const V2_HEADER = { ...HEADER_LINE, version: 2 };
const V2_LAYOUT = { type: 'catalogue', layoutId: 1, bufferLength: 8, tickRate: 60, variables: [{ ...entry('SessionTime', 'double'), offset: 0 }] };
const v2Frames = (() => {
  const encoder = createFrameEncoder(V2_LAYOUT);
  for (const time of [1, 2]) encoder.add(new Uint8Array(new Float64Array([time]).buffer));
  return { type: 'frames', t: 0, times: [0, 16.7], ticks: [1, 2], data: encoder.take().data.toString('base64') };
})();
const v2 = (...records) => gzipLines([V2_HEADER, ...records]);
const V2_CASES = [
  ['v2 entry outside the buffer', v2({ ...V2_LAYOUT, variables: [{ ...V2_LAYOUT.variables[0], offset: 1 }] }, v2Frames), /line 2: catalogue entry 0 lies outside the buffer/],
  ['v2 buffer too long', v2({ ...V2_LAYOUT, bufferLength: 2 ** 31 }, v2Frames), /line 2: the buffer length is not a number of bytes/],
  ['v2 no tick rate', v2({ ...V2_LAYOUT, tickRate: '60' }, v2Frames), /line 2: the tick rate is not a whole number/],
  ['v2 frames that do not decompress', v2(V2_LAYOUT, { ...v2Frames, data: 'AAAA' }), /line 3: the frames do not decompress/],
  ['v2 frames of another size', v2(V2_LAYOUT, { ...v2Frames, times: [0, 1, 2], ticks: [1, 2, 3] }), /line 3: the frames hold 16 bytes, not 24/],
  ['v2 times backwards', v2(V2_LAYOUT, { ...v2Frames, times: [0, 16.7] }, { ...v2Frames, t: 5, times: [5, 6] }), /line 4: time runs backwards/],
  ['v2 a tick short', v2(V2_LAYOUT, { ...v2Frames, ticks: [1] }), /line 3: frames without a tick for each time/],
  ['v2 t not the first time', v2(V2_LAYOUT, { ...v2Frames, t: 3 }), /line 3: frames whose t is not their first time/],
  ['v2 later catalogue without time', v2(V2_LAYOUT, v2Frames, V2_LAYOUT), /line 4: catalogue without a valid time t/],
  ['v2 bad session counter', v2(V2_LAYOUT, { type: 'session', t: 0, text: 'A: 1', version: 1.5 }, v2Frames), /line 3: session counter is not a whole number/],
  ['v2 no frames', v2(V2_LAYOUT, { type: 'end', t: 0, frames: 0 }), /holds no frames/],
  // The limits every version keeps.
  ['v2 time far ahead', v2(V2_LAYOUT, { ...v2Frames, times: [0, 1e300] }), /line 3: frames with a time that is not valid/],
  ['v2 frames that would decompress past the limit', v2({ ...V2_LAYOUT, bufferLength: 16 << 20 }, { ...v2Frames, times: [0, 1, 2, 3, 4], ticks: [1, 2, 3, 4, 5] }), /line 3: frames that decompress to more than 67108864 bytes/],
  ['v2 a 64 MB line', Buffer.concat([zlib.gzipSync(`${JSON.stringify(V2_HEADER)}\n${JSON.stringify(V2_LAYOUT)}\n{"type":"frames","data":"`), zlib.gzipSync(Buffer.alloc(64 << 20, 'A'))]), /line 3: longer than 33554432 bytes/],
];

test('damaged and foreign files are refused with a clear error and publish nothing', async () => {
  const good = tempFile();
  await bigRecording(good);
  const corrupted = fs.readFileSync(good);
  for (let i = 0; i < 16; i++) corrupted[Math.floor(corrupted.length / 2) + i] ^= 0x55;

  const manyDoubles = Array.from({ length: 40 }, (_, i) => entry(`Wide${i}`, 'double', 65536));
  // A line without its newline, larger than any the recorder writes; it
  // compresses to some 64 KB.
  const endlessLine = zlib.gzipSync(Buffer.concat([
    Buffer.from(`${JSON.stringify(HEADER_LINE)}\n${JSON.stringify(CATALOGUE_LINE)}\n{"type":"session","t":0,"text":"`),
    Buffer.alloc(64 << 20, 'x'),
  ]));
  const cases = [
    ['empty', Buffer.alloc(0), /is empty/],
    ['binary', Buffer.from([0, 1, 2, 3, 250, 251]), /neither a gzip-compressed nor a plain telemetry recording/],
    ['text', Buffer.from('Weekend:\n Name: x\n'), /neither a gzip-compressed nor a plain/],
    ['other JSON', gzipLines([{ hello: 'world' }]), /line 1: not a telemetry recording/],
    ['JSON text, not gzip', Buffer.from('{"format":"something-else"}\n'), /line 1: not a telemetry recording/],
    ['first line not JSON', gzipLines(['{not json']), /line 1: not a telemetry recording \(the first line is not JSON\)/],
    ['newer version', gzipLines([{ ...HEADER_LINE, version: 3 }, CATALOGUE_LINE, frameLine(0)]), /line 1: written in format version 3; this version reads 2/],
    ...V2_CASES,
    ['no catalogue', gzipLines([HEADER_LINE, frameLine(0)]), /line 2: the catalogue is missing/],
    ['bad type', gzipLines([HEADER_LINE, { type: 'catalogue', variables: [{ ...entry('Speed', 'quad') }] }, frameLine(0)]), /line 2: catalogue entry 0 has an unknown type "quad"/],
    ['long name', gzipLines([HEADER_LINE, { type: 'catalogue', variables: [entry('N'.repeat(33), 'int')] }, frameLine(0)]), /name is longer than 32 bytes/],
    ['huge count', gzipLines([HEADER_LINE, { type: 'catalogue', variables: [entry('Speed', 'int', 2 ** 31)] }, frameLine(0)]), /catalogue entry 0 has a bad count/],
    ['count past the readers\' limit', gzipLines([HEADER_LINE, { type: 'catalogue', variables: [entry('Speed', 'int', 65537)] }, frameLine(0)]), /line 2: catalogue entry 0 has a bad count/],
    ['data buffer past the limit', gzipLines([HEADER_LINE, { type: 'catalogue', variables: manyDoubles }, frameLine(0)]), /line 2: the catalogue's values take 20971520 bytes per data buffer, more than 16777216/],
    ['a 64 MB line', endlessLine, new RegExp(`line 3: longer than ${MAX_LINE_BYTES} bytes`)],
    ['time far ahead', gzipLines([HEADER_LINE, CATALOGUE_LINE, frameLine(0), frameLine(1e300)]), /line 4: no valid time t/],
    ['negative time', gzipLines([HEADER_LINE, CATALOGUE_LINE, frameLine(-1)]), /line 3: no valid time t/],
    ['time as text', gzipLines([HEADER_LINE, CATALOGUE_LINE, { ...frameLine(0), t: 'Infinity' }]), /line 3: no valid time t/],
    ['no frames', gzipLines([HEADER_LINE, CATALOGUE_LINE, { type: 'end', t: 0, frames: 0 }]), /holds no frames/],
    ['only a header', gzipLines([HEADER_LINE]), /ends before its catalogue/],
    ['bad line inside', gzipLines([HEADER_LINE, CATALOGUE_LINE, frameLine(0), '{"type":"fra', frameLine(20)]), /line 4: not valid JSON/],
    ['unknown value', gzipLines([HEADER_LINE, CATALOGUE_LINE, { ...frameLine(0), data: { Bogus: 1 } }]), /line 3: frame data holds an unknown value "Bogus"/],
    ['array value as text', gzipLines([HEADER_LINE, CATALOGUE_LINE, { ...frameLine(0), data: { CarIdxPosition: ['x'] } }]), /line 3: CarIdxPosition holds an element/],
    ['time backwards', gzipLines([HEADER_LINE, CATALOGUE_LINE, frameLine(50), frameLine(10)]), /line 4: time runs backwards/],
    ['unknown record', gzipLines([HEADER_LINE, CATALOGUE_LINE, { type: 'lap', t: 0 }]), /line 3: unknown record type "lap"/],
    ['after the end', gzipLines([HEADER_LINE, CATALOGUE_LINE, frameLine(0), { type: 'end', t: 1, frames: 1 }, frameLine(2)]), /line 5: records after the end line/],
    ['gzip magic, then junk', Buffer.concat([Buffer.from([0x1f, 0x8b]), Buffer.alloc(64, 7)]), /is damaged/],
    ['corrupted inside', corrupted, /is damaged|line \d+: /],
  ];
  irsdk.stop();
  for (const [name, bytes, message] of cases) {
    const file = tempFile(`${name.replace(/\W+/g, '-')}.gz`);
    if (bytes) fs.writeFileSync(file, bytes);
    await assert.rejects(scanRecording(file), (error) => error.message.includes(file) && message.test(error.message), name);
    const { code, stdout, stderr } = await runCommand('irsdk-sim', ['--replay', file]);
    assert.equal(code, 3, name);
    assert.match(stderr, message, name);
    assert.equal(stdout, '', name);
    assert.equal(irsdk.getStatus().available, false, `${name}: nothing published`);
  }
});

test('a replay file that cannot be opened gets exit code 4 and its path', async () => {
  const cases = [
    ['missing', path.join(directory, 'no-such-recording.gz'), /: cannot be opened: ENOENT/],
    ['a directory', directory, /: is a directory, not a recording/],
  ];
  irsdk.stop();
  for (const [name, file, message] of cases) {
    const { code, stdout, stderr } = await runCommand('irsdk-sim', ['--replay', file]);
    assert.equal(code, 4, name);
    assert.ok(stderr.startsWith(`irsdk-sim: ${file}: `), `${name}: ${stderr}`);
    assert.match(stderr, message, name);
    assert.equal(stdout, '', name);
  }
  assert.equal(irsdk.getStatus().available, false, 'nothing published');
});

// A small file can ask for a block larger than the shared memory holds:
// the replay must say so before it makes the block, not die of SIGBUS
// writing it. The case runs in a private mount namespace with a 1 MiB tmpfs.
const privateTmpfs = process.platform === 'linux' && process.getuid() === 0 &&
  require('node:child_process').spawnSync('unshare', ['-m', 'true']).status === 0;
test('a replay whose block does not fit in the free shared memory is refused with a message', { skip: !privateTmpfs && 'needs Linux, root and unshare' }, async () => {
  const file = tempFile();
  fs.writeFileSync(file, gzipLines([HEADER_LINE, CATALOGUE_LINE, { type: 'session', t: 0, text: 'x'.repeat(2 << 20) }, frameLine(0)]));
  const run = require('node:child_process').spawnSync('unshare', ['-m', 'sh', '-c',
    'mount -t tmpfs -o size=1m tmpfs /dev/shm && exec "$@"', 'sh', process.execPath, commandPath('irsdk-sim'), '--replay', file],
  { encoding: 'utf8', timeout: 20000 });
  assert.equal(run.signal, null, run.stderr);
  assert.equal(run.status, 1, run.stderr);
  assert.match(run.stderr, /not enough free shared memory for a block of \d+ bytes/);
});

test('a pause longer than a timer can take is waited out, not skipped', async () => {
  // 30 days between two frames, beyond setTimeout's 2^31 - 1 ms.
  const file = tempFile();
  fs.writeFileSync(file, gzipLines([HEADER_LINE, CATALOGUE_LINE, frameLine(0, 1), frameLine(30 * 24 * 3600e3, 5000)]));
  irsdk.stop();
  const played = [];
  const replay = await startReplay({ file, onFrame: (frame) => played.push(frame.t) });
  await new Promise((resolve) => setTimeout(resolve, 300));
  replay.stop();
  await replay.done;
  irsdk.stop();
  assert.deepEqual(played, [0]);
});

test('a file cut short replays up to its last whole line', async () => {
  const file = tempFile();
  const frames = await bigRecording(file);
  const whole = fs.readFileSync(file);
  const fullText = zlib.gunzipSync(whole).toString();
  for (const fraction of [0.3, 0.75, 0.999]) {
    const cut = tempFile();
    fs.writeFileSync(cut, whole.subarray(0, Math.floor(whole.length * fraction)));
    // The lines the cut left whole, worked out independently of the reader.
    const prefix = zlib.gunzipSync(fs.readFileSync(cut), { finishFlush: zlib.constants.Z_SYNC_FLUSH }).toString();
    assert.ok(prefix.length < fullText.length && fullText.startsWith(prefix));
    const wholeLines = prefix.split('\n').slice(0, -1);
    const expected = wholeLines.filter((line) => line.startsWith('{"type":"frame"')).length;
    assert.ok(expected > 0, `${fraction}: frames survive`);

    const summary = await scanRecording(cut);
    assert.equal(summary.cut, wholeLines.length, `${fraction}: cut after the last whole line`);
    assert.equal(summary.frames, expected);
    const { seen } = await replayAndSnapshot(cut, { speed: 1000 });
    assert.equal(seen.length, expected);
    seen.forEach(({ data }, i) => assert.deepEqual(data, frames[i]));
  }
  const cut = tempFile();
  fs.writeFileSync(cut, whole.subarray(0, Math.floor(whole.length / 2)));
  const { code, stderr } = await runCommand('irsdk-sim', ['--replay', cut, '--speed', '1000', '--quiet']);
  assert.equal(code, 0, stderr);
  assert.match(stderr, /was cut short; replaying up to line \d+/);
});

test('a recorder that is killed leaves a file that replays', async (t) => {
  irsdk.stop();
  const file = tempFile();
  const sim = startCommand('irsdk-sim', ['--duration', '30', '--quiet']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
  irsdk.stop();
  const recorder = startCommand('irsdk-record', ['--out', file, '--quiet']);
  t.after(() => recorder.stop());
  // The recorder flushes once a second; wait until a flush has reached the file.
  await waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 20000, { what: 'a flushed recording' });
  recorder.child.kill('SIGKILL');
  await recorder.exited;
  await sim.stop();
  const summary = await scanRecording(file);
  assert.notEqual(summary.cut, null, 'no end line');
  assert.ok(summary.frames > 0);
  const { seen } = await replayAndSnapshot(file, { speed: 1000 });
  assert.equal(seen.length, summary.frames);
});

test('Ctrl-C ends a recording cleanly; with no block it records nothing', { skip: !POSIX && 'signals are POSIX-only' }, async (t) => {
  irsdk.stop();
  const waiting = tempFile();
  const idle = startCommand('irsdk-record', ['--out', waiting]);
  t.after(() => idle.stop());
  await waitFor(() => idle.output().stderr.includes('waiting for the simulator'), { what: 'the recorder to wait' });
  idle.child.kill('SIGINT');
  const stopped = await idle.exited;
  assert.equal(stopped.code, 1);
  assert.match(stopped.stderr, /nothing recorded/);
  assert.equal(fs.existsSync(waiting), false);

  const file = tempFile();
  const sim = startCommand('irsdk-sim', ['--duration', '30', '--quiet']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
  irsdk.stop();
  const recorder = startCommand('irsdk-record', ['--out', file]);
  t.after(() => recorder.stop());
  await waitFor(() => fs.existsSync(file) && fs.statSync(file).size > 20000, { what: 'a flushed recording' });
  recorder.child.kill('SIGINT');
  const { code, stderr } = await recorder.exited;
  assert.equal(code, 0, stderr);
  const frames = Number(/wrote (\d+) frames/.exec(stderr)[1]);
  await sim.stop();
  const summary = await scanRecording(file);
  assert.equal(summary.cut, null, 'the file is complete');
  assert.equal(summary.frames, frames);
});

test('a reader that its consumer breaks off closes the file, compressed or plain', async () => {
  // Where the system lists a process's open files (Linux), none is the
  // recording's; elsewhere (Windows) an open file keeps its folder from
  // being removed.
  const openFiles = () => (fs.existsSync('/proc/self/fd')
    ? fs.readdirSync('/proc/self/fd').map((fd) => { try { return fs.readlinkSync(`/proc/self/fd/${fd}`); } catch { return ''; } })
    : null);
  const lines = [
    { format: FORMAT, version: 1, created: '2025-01-01T00:00:00.000Z' },
    { type: 'catalogue', variables: [{ name: 'SessionTime', description: '', unit: 's', type: 'double', count: 1 }] },
    ...Array.from({ length: 2000 }, (_, i) => ({ type: 'frame', t: i, timestamp: 1000, data: { SessionTime: i } })),
  ].map((line) => `${JSON.stringify(line)}\n`).join('');
  for (const [name, bytes] of [['compressed', zlib.gzipSync(lines)], ['plain', Buffer.from(lines)]]) {
    const folder = fs.mkdtempSync(path.join(directory, `broken off ${name}-`));
    const file = path.join(folder, 'recording.ndjson.gz');
    fs.writeFileSync(file, bytes);
    let frames = 0;
    for await (const record of readRecording(file)) if (record.type === 'frame' && ++frames === 3) break;
    assert.equal(frames, 3);
    const open = openFiles();
    if (open) assert.ok(!open.includes(fs.realpathSync(file)), `${name}: the file is still open`);
    fs.rmSync(folder, { recursive: true });
    assert.ok(!fs.existsSync(folder), name);
  }
});
