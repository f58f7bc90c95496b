'use strict';
// The one writer of a record's texts and the one writer of the session
// text: a text that fits its field is written whole (one that fills it
// without its zero byte), a longer one is refused wherever a block or a
// file is written; the session text goes in before its length and counter.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk, withBlock } = require('./helpers');
const { buildBlock, writeSessionInfo, HEADER, RECORD, NAME_WIDTH, DESCRIPTION_WIDTH, UNIT_WIDTH } = require('../../lib/block-layout');
const { createTelemetryFileWriter } = require('../../lib/ibt/writer');
const { openLiveBlock } = require('../../lib/sim/block-writer');
const { openTelemetryFile } = require('../../index.js');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk record texts-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));

const variable = (texts) => ({ name: 'Speed', description: '', unit: '', type: 'float', count: 1, offset: 0, ...texts });
// Texts one byte over their field, in one-byte and in two-byte characters.
const TOO_LONG = [
  ['name', { name: 'N'.repeat(NAME_WIDTH + 1) }, NAME_WIDTH + 1],
  ['name', { name: 'é'.repeat(NAME_WIDTH / 2 + 1) }, NAME_WIDTH + 2],
  ['description', { description: 'd'.repeat(DESCRIPTION_WIDTH + 1) }, DESCRIPTION_WIDTH + 1],
  ['unit', { unit: 'u'.repeat(UNIT_WIDTH + 1) }, UNIT_WIDTH + 1],
];

test('a text longer than its field is refused by the block layout, the stand-in\'s block and the telemetry file writer', () => {
  for (const [field, texts, bytes] of TOO_LONG) {
    const message = new RegExp(`^${field} ".*" takes ${bytes} bytes, more than its field's \\d+$`);
    assert.throws(() => buildBlock({ variables: [variable(texts)] }), (error) => error instanceof RangeError && message.test(error.message), `block: ${field}`);
    assert.throws(() => openLiveBlock({ variables: [variable(texts)] }), RangeError, `live block: ${field}`);
    const file = path.join(directory, `${field}-${bytes}.ibt`);
    assert.throws(() => createTelemetryFileWriter(file, { tickRate: 60, bufferLength: 4, variables: [variable(texts)] }),
      (error) => error instanceof RangeError && message.test(error.message), `file: ${field}`);
    assert.equal(fs.existsSync(file), false, `no file is made for ${field}`);
  }
});

test('a text that fills its field is written whole, without its zero byte, and read whole', async () => {
  const full = { name: 'é'.repeat(NAME_WIDTH / 2), description: 'D'.repeat(DESCRIPTION_WIDTH), unit: '°'.repeat(UNIT_WIDTH / 2) };
  const { plan, bytes } = buildBlock({ variables: [variable(full)] });
  const record = plan.variableTableOffset;
  assert.equal(bytes.toString('utf8', record + RECORD.name, record + RECORD.name + NAME_WIDTH), full.name);
  await withBlock({ variables: [variable(full)] }, () => {
    const [entry] = irsdk.getAllVariables();
    assert.deepEqual({ name: entry.name, description: entry.description, unit: entry.unit }, full);
  });
  const file = path.join(directory, 'full.ibt');
  const writer = createTelemetryFileWriter(file, { tickRate: 60, bufferLength: 4, variables: [variable(full)] });
  writer.append(Buffer.alloc(4));
  writer.close();
  const opened = openTelemetryFile(file);
  assert.deepEqual(opened.variables.map(({ name, description, unit }) => ({ name, description, unit })), [full]);
  opened.close();
});

test('the session text goes in with zeros behind it, then its length, then its counter', () => {
  const region = { sessionInfoOffset: 64, sessionCapacity: 32 };
  const bytes = Buffer.alloc(96);
  const text = () => bytes.toString('utf8', 64, 64 + bytes.readInt32LE(HEADER.sessionInfoLength));
  const counter = () => bytes.readInt32LE(HEADER.sessionInfoUpdate);
  writeSessionInfo(bytes, region, 'a longer first text');
  assert.deepEqual([text(), counter()], ['a longer first text', 1]);
  writeSessionInfo(bytes, region, 'short');
  assert.deepEqual([text(), counter()], ['short', 2]);
  assert.ok(bytes.subarray(64 + 5, 96).every((b) => b === 0), 'nothing of the longer text is left');
  writeSessionInfo(bytes, region, 'replayed', { version: 41 });
  assert.deepEqual([text(), counter()], ['replayed', 41]);
  writeSessionInfo(bytes, region, 'first', { bump: false });
  assert.deepEqual([text(), counter()], ['first', 41]);
  const before = Buffer.from(bytes);
  assert.throws(() => writeSessionInfo(bytes, region, 'x'.repeat(33)), /the session text of 33 bytes exceeds its region of 32/);
  assert.deepEqual(bytes, before, 'a text that does not fit changes nothing');
});

test('the telemetry file and the live block keep the session text the same way', () => {
  const file = path.join(directory, 'session.ibt');
  const writer = createTelemetryFileWriter(file, { tickRate: 60, bufferLength: 4, variables: [variable()], sessionInfo: 'the first, longer text\n' });
  writer.append(Buffer.alloc(4));
  assert.equal(writer.setSessionInfo('second\n'), true);
  writer.close();
  const bytes = fs.readFileSync(file);
  const offset = bytes.readInt32LE(HEADER.sessionInfoOffset);
  assert.equal(bytes.readInt32LE(HEADER.sessionInfoUpdate), 2, 'the counter went one up');
  assert.equal(bytes.readInt32LE(HEADER.sessionInfoLength), 7);
  assert.equal(bytes.toString('utf8', offset, offset + 7), 'second\n');
  assert.ok(bytes.subarray(offset + 7, offset + 23).every((b) => b === 0), 'the rest of the first text is zeros');
});
