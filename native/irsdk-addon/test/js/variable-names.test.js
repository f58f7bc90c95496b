'use strict';
// Variables named like what every object inherits (`__proto__`, a count
// of 4, among them): every function that keys values by variable name must
// give an ordinary object whose own keys are exactly the table's names,
// each an own data property holding its value. Assigned, `__proto__` made
// the values object an Array and hid four of five keys; a setter on
// Object.prototype for a name ran instead of the value being kept.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk, withBlock } = require('./helpers');
const { writeTelemetryFile } = require('./fixtures/ibt-file');
const { createRecordingWriter } = require('../../lib/recording/writer');
const { startReplay } = require('../../lib/sim/replay');

// [name, type, count, value as written, value as read]
const VARIABLES = [
  ['SessionTime', 'double', 1, 12.5, 12.5],
  ['__proto__', 'int', 4, [1, 2, 3, 4], [1, 2, 3, 4]],
  ['constructor', 'int', 1, 7, 7],
  ['toString', 'float', 1, 1.5, 1.5],
  ['hasOwnProperty', 'bool', 1, 1, true],
  ['valueOf', 'char', 2, [-1, 2], [-1, 2]],
];
const NAMES = VARIABLES.map(([name]) => name);
const description = () => ({ variables: VARIABLES.map(([name, type, count, value]) => ({ name, type, count, value })) });

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-names-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));

function assertOwnValues(values, label) {
  assert.equal(Object.getPrototypeOf(values), Object.prototype, `${label}: the prototype`);
  assert.deepEqual(Reflect.ownKeys(values), NAMES, `${label}: the own keys`);
  const enumerated = [];
  for (const key in values) enumerated.push(key);
  assert.deepEqual(enumerated, NAMES, `${label}: for...in`);
  for (const [name, , , , value] of VARIABLES) {
    assert.deepStrictEqual(Object.getOwnPropertyDescriptor(values, name),
      { value, writable: true, enumerable: true, configurable: true }, `${label}: ${name}`);
  }
}

// Every way to read the live block that keys values by name.
function liveReads() {
  const target = new Uint8Array(4096);
  const frame = irsdk.readFrame(target);
  const layout = irsdk.getLayout();
  const bytes = target.subarray(0, frame.length);
  const reader = irsdk.createFrameReader({ binding: irsdk });
  reader.read();
  return [
    ['getTelemetry()', irsdk.getTelemetry().values],
    ['getTelemetry(names)', irsdk.getTelemetry(NAMES).values],
    ['decodeFrame(layout, bytes)', irsdk.decodeFrame(layout, bytes)],
    ['decodeFrame(layout, bytes, names)', irsdk.decodeFrame(layout, bytes, NAMES)],
    ['createFrameReader().values()', reader.values()],
    ['createFrameReader().values(names)', reader.values(NAMES)],
  ];
}

test('the live block\'s values: own keys only, whatever the names', async () => {
  await withBlock(description(), () => {
    for (const [label, values] of liveReads()) assertOwnValues(values, label);
  });
});

test('a setter on Object.prototype for a name neither runs nor takes the value', async (t) => {
  const calls = [];
  Object.defineProperty(Object.prototype, 'constructor', {
    set(value) { calls.push(value); }, get() { return Object; }, configurable: true,
  });
  t.after(() => Object.defineProperty(Object.prototype, 'constructor', {
    value: Object, writable: true, enumerable: false, configurable: true,
  }));
  await withBlock(description(), () => {
    for (const [label, values] of liveReads()) assertOwnValues(values, label);
  });
  assert.deepEqual(calls, []);
});

test('the watcher\'s telemetry event: own keys only', async () => {
  await withBlock(description(), async () => {
    const watcher = irsdk.createWatcher({ variables: NAMES, binding: irsdk, intervalMs: 5 });
    try {
      const event = await new Promise((resolve, reject) => {
        watcher.on('telemetry', resolve);
        watcher.on('error', reject);
      });
      assertOwnValues(event.values, 'telemetry');
    } finally {
      watcher.close();
    }
  });
});

test('a telemetry file\'s record and records: own keys only', () => {
  const file = path.join(directory, 'names.ibt');
  writeTelemetryFile(file, {
    variables: VARIABLES.map(([name, type, count]) => ({ name, type, count })),
    samples: [VARIABLES.map(([, , , value]) => value), VARIABLES.map(([, , , value]) => value)],
  });
  const telemetryFile = irsdk.openTelemetryFile(file);
  try {
    assertOwnValues(telemetryFile.record(0), 'record(0)');
    assertOwnValues(telemetryFile.record(1, NAMES), 'record(1, names)');
    const records = [...telemetryFile.records()];
    assert.equal(records.length, 2);
    records.forEach((values, i) => assertOwnValues(values, `records(), sample ${i}`));
    for (const values of telemetryFile.records(NAMES)) assertOwnValues(values, 'records(names)');
  } finally {
    telemetryFile.close();
  }
});

test('a recording, replayed: own keys only', async () => {
  const file = path.join(directory, 'names.ndjson.gz');
  await withBlock(description(), async () => {
    const layout = irsdk.getLayout();
    const variables = irsdk.getAllVariables().map((variable, i) => ({ ...variable, offset: layout.variables[i].offset }));
    const writer = createRecordingWriter(file, { catalogue: { ...layout, variables } });
    writer.status(0, true);
    const target = new Uint8Array(layout.bufferLength);
    for (let i = 1; i <= 3; i++) {
      const frame = irsdk.readFrame(target);
      writer.frame(i * 16, frame.tick + i, target.subarray(0, frame.length));
    }
    await writer.close(64);
  });
  irsdk.stop();
  const seen = [];
  const replay = await startReplay({ file, speed: 50, onFrame: () => seen.push(irsdk.getTelemetry().values) });
  await replay.done;
  irsdk.stop();
  assert.equal(seen.length, 3);
  seen.forEach((values, i) => assertOwnValues(values, `replayed frame ${i}`));
});
