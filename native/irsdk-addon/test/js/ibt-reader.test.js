'use strict';
// Reading telemetry files (.ibt): the header, the records and the samples
// of files made by the tests' own writer, and files damaged in every way a
// field can be.
require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { openTelemetryFile } = require('../../index.js');
const { TelemetryFileError, FILE_ERRORS } = require('../../lib/file-error');
const { HEADER, RECORD, RECORD_SIZE, DESCRIPTOR, descriptorOffset } = require('../../lib/block-layout');
const { writeTelemetryFile } = require('./fixtures/ibt-file');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-ibt-reader-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));
let files = 0;
const tempFile = () => path.join(directory, `${files++}.ibt`);

const f32 = Math.fround;
const LONG_NAME = 'N'.repeat(32); // fills its field: no zero byte

// One variable of every type, an array, and a name without its zero byte.
const VARIABLES = [
  { name: 'SessionTime', type: 'double', unit: 's', description: 'Seconds since the session began' },
  { name: 'Lap', type: 'int', description: 'Lap' },
  { name: 'Speed', type: 'float', unit: 'm/s' },
  { name: 'Gear', type: 'char' },
  { name: 'OnPitRoad', type: 'bool' },
  { name: 'EngineWarnings', type: 'bitField' },
  { name: 'CarIdxPosition', type: 'int', count: 4 },
  { name: LONG_NAME, type: 'float' },
  { name: 'Mystery', type: 9 },
];
const sampleValues = (i) => [
  1000 + i / 60, 3 + (i >> 1), f32(i * 1.1), i - 1, i % 2 === 1, 0x40000000 + i, [i, i + 1, 5 - i, 0], f32(-i), 7,
];
const sessionInfo = 'WeekendInfo:\n TrackName: ring\n';

function goodFile(extra = {}) {
  const file = tempFile();
  const samples = Array.from({ length: 5 }, (_, i) => sampleValues(i));
  const built = writeTelemetryFile(file, {
    tickRate: 60, variables: VARIABLES, samples, sessionInfo,
    startDate: 1766400000, startTime: 1000, endTime: 1000 + 4 / 60, laps: 3, ...extra,
  });
  return { file, built };
}

const expected = (i) => ({
  SessionTime: 1000 + i / 60, Lap: 3 + (i >> 1), Speed: f32(i * 1.1), Gear: i - 1, OnPitRoad: i % 2 === 1,
  EngineWarnings: 0x40000000 + i, CarIdxPosition: [i, i + 1, 5 - i, 0], [LONG_NAME]: f32(-i), Mystery: null,
});

test('a file opens with its header, records, session text and samples', () => {
  const { file: where, built } = goodFile();
  const file = openTelemetryFile(where);
  try {
    assert.deepEqual(file.info, {
      version: 2, tickRate: 60, sessionStartDate: new Date('2025-12-22T10:40:00Z'),
      sessionStartTime: 1000, sessionEndTime: 1000 + 4 / 60, lapCount: 3, recordCount: 5,
    });
    assert.equal(file.count, 5);
    assert.equal(file.sessionInfo, sessionInfo);
    assert.equal(file.layout.bufferLength, built.at.bufferLength);
    assert.equal(file.layout.tickRate, 60);
    assert.deepEqual(file.layout.variables.map((v) => [v.name, v.type, v.count]), VARIABLES.map((v) =>
      [v.name, typeof v.type === 'number' ? 'unknown' : v.type, v.count ?? 1]));
    assert.deepEqual(file.variables[0], { name: 'SessionTime', description: 'Seconds since the session began', unit: 's', count: 1, type: 'double' });
    for (let i = 0; i < 5; i++) assert.deepEqual(file.record(i), expected(i), `record ${i}`);
    assert.deepEqual(file.record(2, ['Lap', 'Nowhere', 'Speed']), { Lap: 4, Speed: f32(2.2) });
    assert.deepEqual([...file.records()], [0, 1, 2, 3, 4].map(expected));
    assert.deepEqual([...file.records(['Gear'])], [-1, 0, 1, 2, 3].map((Gear) => ({ Gear })));
    const bytes = built.bytes.subarray(built.at.data + built.at.bufferLength * 3, built.at.data + built.at.bufferLength * 4);
    assert.deepEqual(Buffer.from(file.recordBytes(3)), bytes);
    assert.deepEqual(file.recordsBytes(2, 3), built.bytes.subarray(built.at.data + built.at.bufferLength * 2, built.at.data + built.at.bufferLength * 5));
  } finally {
    file.close();
  }
});

test('a closed file\'s count holds if the file holds it; an open file\'s samples are what it holds whole', () => {
  // The file holds five samples at 60 Hz; `cut` bytes come off its end.
  const cases = [
    { claimed: 0, cut: 0, count: 5 },    // never closed: the count stays 0
    { claimed: 0, cut: 30, count: 4 },   // never closed, the last sample half written
    { claimed: 2, cut: 0, count: 2 },    // closed at two samples: the rest is not its own
    { claimed: 5, cut: 1, count: 4 },    // cut one byte into the last sample
    { claimed: 5, cut: 30, count: 4 },   // cut well inside the last sample
    { claimed: 64, cut: 0, count: 5 },   // short by less than a second of samples
  ];
  for (const { claimed, cut, count } of cases) {
    const { file: where } = goodFile({ recordCount: claimed });
    fs.truncateSync(where, fs.statSync(where).size - cut);
    const file = openTelemetryFile(where);
    assert.equal(file.count, count, `claimed ${claimed}, cut ${cut}`);
    assert.equal(file.info.recordCount, claimed);
    assert.equal([...file.records()].length, count);
    assert.deepEqual(file.record(count - 1), expected(count - 1));
    assert.throws(() => file.record(count), RangeError);
    file.close();
  }
  const refused = [
    [900, /: holds 5 whole samples, but its header says 900 \(to byte \d+, beyond its \d+ bytes\)/],
    [66, /: holds 5 whole samples, but its header says 66 /],
    [-1, /: record count -1: not a number of samples/],
  ];
  for (const [claimed, reason] of refused) {
    const { file: where } = goodFile({ recordCount: claimed });
    assert.throws(() => openTelemetryFile(where), (error) => error.code === FILE_ERRORS.invalid && reason.test(error.message), `claimed ${claimed}`);
  }
});

test('records() reads a file larger than one chunk, in order, without gaps', () => {
  const where = tempFile();
  const padding = 1536 * 1024; // three samples are more than one 4 MiB chunk
  writeTelemetryFile(where, {
    variables: [{ name: 'Index', type: 'int' }, { name: 'Last', type: 'double' }],
    samples: Array.from({ length: 7 }, (_, i) => [i, -i]),
    padding,
  });
  const file = openTelemetryFile(where);
  assert.deepEqual([...file.records(['Index', 'Last'])], Array.from({ length: 7 }, (_, i) => ({ Index: i, Last: -i })));
  file.close();
});

test('record(), records() and recordBytes() refuse what they cannot answer', () => {
  const { file: where } = goodFile();
  const file = openTelemetryFile(where);
  for (const index of [-1, 5, 1.5, '1', NaN]) assert.throws(() => file.record(index), RangeError, `index ${index}`);
  assert.throws(() => file.record(0, 'Speed'), TypeError);
  assert.throws(() => file.records([1]), TypeError);
  assert.throws(() => file.recordBytes(0, new Uint8Array(3)), TypeError);
  for (const [first, count] of [[-1, 2], [4, 2], [0, 0], [0, 6], [1.5, 1], [0, '2']]) {
    assert.throws(() => file.recordsBytes(first, count), RangeError, `records ${first} and ${count} on`);
  }
  const records = file.records();
  records.next();
  file.close();
  file.close(); // a second close does nothing
  assert.throws(() => file.record(0), /closed/);
  assert.throws(() => file.recordsBytes(0, 1), /closed/);
  // The open chunk is read already; the next one is not.
  assert.throws(() => [...file.records()], /closed/);
});

test('a file that is missing or no telemetry file is refused with its reason', () => {
  const missing = path.join(directory, 'missing.ibt');
  assert.throws(() => openTelemetryFile(missing), (error) => {
    assert.ok(error instanceof TelemetryFileError);
    assert.match(error.message, /missing\.ibt: cannot be opened/);
    assert.equal(error.cause.code, 'ENOENT');
    assert.equal(error.code, FILE_ERRORS.unopenable);
    return true;
  });
  const text = tempFile();
  fs.writeFileSync(text, 'WeekendInfo:\n TrackName: not a telemetry file at all, just some text\n'.repeat(4));
  assert.throws(() => openTelemetryFile(text), /header version \d+; a telemetry file has version 2/);
});

// Each case damages a good file; `edit(bytes, at)` gets the file's bytes and
// the offsets of its parts, and returns the bytes to write.
const int32 = (offset, value) => (bytes) => { bytes.writeInt32LE(value, offset); return bytes; };
const recordField = (index, field, value) => (bytes, at) => int32(at.table + RECORD_SIZE * index + RECORD[field], value)(bytes);
const DAMAGE = [
  ['an empty file', (bytes) => bytes.subarray(0, 0), /too short for a telemetry file: 0 bytes, the header alone takes 144/],
  ['cut inside the header', (bytes) => bytes.subarray(0, 100), /too short.*100 bytes/],
  ['cut inside the sub-header', (bytes) => bytes.subarray(0, 143), /too short.*143 bytes/],
  ['cut inside the variable table', (bytes, at) => bytes.subarray(0, at.table + RECORD_SIZE * 3 + 10), /the variable table \(9 records at byte 144\) does not lie within/],
  ['cut inside the session text', (bytes, at) => bytes.subarray(0, at.session + 5), /the session text \(30 bytes at byte \d+\) does not lie within/],
  ['version 1', int32(HEADER.version, 1), /header version 1/],
  ['tick rate 0', int32(HEADER.tickRate, 0), /tick rate 0/],
  ['tick rate -60', int32(HEADER.tickRate, -60), /tick rate -60/],
  ['no buffer', int32(HEADER.bufferCount, 0), /buffer count 0/],
  ['more buffers than the header holds', int32(HEADER.bufferCount, 5), /buffer count 5/],
  ['a sample length of 0', int32(HEADER.bufferLength, 0), /sample length 0 bytes/],
  ['a sample length over 16 MiB', int32(HEADER.bufferLength, (16 << 20) + 1), /sample length 16777217 bytes: outside 1 byte to 16 MiB/],
  ['a negative variable count', int32(HEADER.variableCount, -1), /variable count -1/],
  ['a huge variable count', int32(HEADER.variableCount, 0x7fffffff), /variable count 2147483647: outside 0 to 65536/],
  ['a variable count past the table', int32(HEADER.variableCount, 65536), /the variable table \(65536 records/],
  ['a negative table offset', int32(HEADER.variableTableOffset, -144), /variable table \(9 records at byte -144\)/],
  ['a table inside the header', int32(HEADER.variableTableOffset, 100), /variable table \(9 records at byte 100\) does not lie within/],
  ['a session text inside the header', int32(HEADER.sessionInfoOffset, 0), /the session text \(30 bytes at byte 0\) does not lie within/],
  ['samples starting inside the header', int32(descriptorOffset(0) + DESCRIPTOR.dataOffset, 16), /the samples start at byte 16, not within bytes 144 to \d+ of the file/],
  ['a table offset past the end', int32(HEADER.variableTableOffset, 0x7fffff00), /variable table .* does not lie within/],
  ['a huge session text', int32(HEADER.sessionInfoLength, 0x7fffffff), /session text of 2147483647 bytes: over the limit of 16 MiB/],
  ['a session text past the end', int32(HEADER.sessionInfoOffset, 0x7fff0000), /the session text .* does not lie within/],
  ['a negative session offset', int32(HEADER.sessionInfoOffset, -8), /the session text \(30 bytes at byte -8\)/],
  ['samples starting past the end', int32(descriptorOffset(0) + DESCRIPTOR.dataOffset, 0x7fff0000), /the samples start at byte 2147418112, not within/],
  ['samples at a negative offset', int32(descriptorOffset(0) + DESCRIPTOR.dataOffset, -1), /the samples start at byte -1/],
  ['a variable of no elements', recordField(1, 'count', 0), /variable "Lap" \(record 1\) has 0 elements/],
  ['a variable of a huge count', recordField(6, 'count', 0x7fffffff), /variable "CarIdxPosition" \(record 6\) has 2147483647 elements/],
  ['a variable at a negative offset', recordField(2, 'dataOffset', -4), /variable "Speed" \(record 2\) at byte -4 of a sample does not fit/],
  ['a variable past the sample', recordField(0, 'dataOffset', 40), /variable "SessionTime" \(record 0\) at byte 40 of a sample does not fit in its 42 bytes/],
  ['an array past the sample', recordField(6, 'count', 8), /variable "CarIdxPosition" .* does not fit/],
];

test('a damaged file is refused with the reason', () => {
  const { built } = goodFile();
  for (const [what, edit, reason] of DAMAGE) {
    const where = tempFile();
    fs.writeFileSync(where, edit(Buffer.from(built.bytes), built.at));
    assert.throws(() => openTelemetryFile(where), (error) => {
      assert.ok(error instanceof TelemetryFileError, `${what}: ${error.stack}`);
      assert.equal(error.code, FILE_ERRORS.invalid, what);
      assert.ok(error.message.startsWith(`${where}: `), what);
      assert.match(error.message, reason, what);
      return true;
    }, what);
  }
});

test('an empty table and an empty session text are a file all the same', () => {
  const where = tempFile();
  const { at } = writeTelemetryFile(where, { variables: [], samples: [[], []], padding: 8 });
  const file = openTelemetryFile(where);
  assert.equal(file.count, 2);
  assert.equal(file.sessionInfo, '');
  assert.deepEqual(file.variables, []);
  assert.deepEqual(file.record(1), {});
  assert.equal(at.bufferLength, 8);
  file.close();
});
