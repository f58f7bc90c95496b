'use strict';
// The package's writer of telemetry files: what it writes opens in the
// reader with the same bytes, the sub-header filled at close, and a file
// never closed still opens.
require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { openTelemetryFile } = require('../../index.js');
const { createTelemetryFileWriter } = require('../../lib/ibt/writer');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-ibt-writer-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));
let files = 0;
const tempFile = () => path.join(directory, `${files++}.ibt`);

// A live layout with a gap between its variables and padding at the end.
const BUFFER_LENGTH = 48;
const VARIABLES = [
  { name: 'SessionTime', description: 'Seconds since the session began', unit: 's', type: 'double', count: 1, offset: 0 },
  { name: 'Lap', description: 'Lap', unit: '', type: 'int', count: 1, offset: 12 },
  { name: 'CarIdxRPM', description: 'RPM by car', unit: 'revs/min', type: 'float', count: 3, offset: 16 },
  { name: 'Flag', description: '', unit: '', type: 'bool', count: 1, offset: 28 },
];

// Sample bytes with SessionTime `time`, Lap `lap`, and every other byte
// made from `seed`, so each sample differs everywhere.
function sample(time, lap, seed) {
  const bytes = Buffer.alloc(BUFFER_LENGTH);
  for (let i = 0; i < BUFFER_LENGTH; i++) bytes[i] = (seed * 31 + i * 7) & 0xff;
  bytes.writeDoubleLE(time, 0);
  bytes.writeInt32LE(lap, 12);
  return bytes;
}

const open = (file) => createTelemetryFileWriter(file, {
  tickRate: 60, bufferLength: BUFFER_LENGTH, variables: VARIABLES, sessionInfo: 'first text\n',
  sessionStartDate: new Date('2026-01-02T03:04:05.678Z'),
});

test('a written file opens with the layout, the samples byte for byte and the filled sub-header', () => {
  const where = tempFile();
  const writer = open(where);
  const laps = [2, 2, 3, 3, 3, 4];
  const samples = laps.map((lap, i) => sample(500 + i / 60, lap, i));
  samples.forEach((bytes) => writer.append(bytes));
  assert.equal(writer.setSessionInfo('second, longer text\n'), true);
  assert.equal(writer.setSessionInfo('third\n'), true);
  assert.deepEqual(writer.close(), { records: 6, laps: 3 });

  const file = openTelemetryFile(where);
  assert.deepEqual(file.info, {
    version: 2, tickRate: 60, sessionStartDate: new Date('2026-01-02T03:04:05Z'),
    sessionStartTime: 500, sessionEndTime: 500 + 5 / 60, lapCount: 3, recordCount: 6,
  });
  assert.equal(file.sessionInfo, 'third\n', 'the last text, without the rest of the longer one');
  assert.deepEqual(file.layout, { layoutId: 0, bufferLength: BUFFER_LENGTH, tickRate: 60, variables: VARIABLES.map(({ name, type, count, offset }) => ({ name, type, count, offset })) });
  assert.deepEqual(file.variables, VARIABLES.map(({ name, description, unit, count, type }) => ({ name, description, unit, count, type })));
  samples.forEach((bytes, i) => assert.deepEqual(Buffer.from(file.recordBytes(i)), bytes, `sample ${i}`));
  file.close();
});

test('a file not yet closed opens with every sample flushed and a count of 0', () => {
  const where = tempFile();
  const writer = open(where);
  for (let i = 0; i < 3; i++) writer.append(sample(i, 1, i));
  writer.flush();
  const file = openTelemetryFile(where);
  assert.equal(file.count, 3);
  assert.equal(file.info.recordCount, 0);
  assert.equal(file.info.sessionEndTime, 0);
  assert.equal(file.record(2).SessionTime, 2);
  file.close();
  writer.close();
});

test('a short sample is padded with zeros; a session text too long for its region is not taken', () => {
  const where = tempFile();
  const writer = open(where);
  writer.append(new Uint8Array([1, 2, 3]));
  assert.equal(writer.setSessionInfo('x'.repeat(writer.sessionCapacity + 1)), false);
  writer.close();
  const file = openTelemetryFile(where);
  assert.deepEqual([...file.recordBytes(0)], [1, 2, 3, ...new Array(BUFFER_LENGTH - 3).fill(0)]);
  assert.equal(file.sessionInfo, 'first text\n');
  file.close();
  assert.throws(() => writer.append(sample(0, 0, 0)), /closed/);
});
