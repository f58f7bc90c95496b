#!/usr/bin/env node
'use strict';
// Writes the fuzzer's seed corpus: a few valid layouts and mutations of
// them, one field out of range each. Run it again after a layout change;
// the files are small and committed.
const fs = require('node:fs');
const path = require('node:path');
const {
  buildBlock, HEADER, DESCRIPTOR, RECORD, LIMITS, recordOffset, descriptorOffset,
} = require('../lib/block-layout');

const out = path.join(__dirname, 'corpus');
fs.mkdirSync(out, { recursive: true });

const perCar = (name, type, base) => ({
  name, type, count: 8, values: [0, 1, 2].map((b) => Array.from({ length: 8 }, (_, i) => base + b * 10 + i)),
});
const snapshotDescription = {
  buffers: 3,
  tickCounts: [7, 9, 8],
  sessionInfo: '---\nWeekendInfo:\n TrackName: ring\n...\n',
  variables: [
    { name: 'Speed', type: 'float', value: 41.5, unit: 'm/s', description: 'GPS speed' },
    { name: 'Lap', type: 'int', values: [3, 4, 5] },
    { name: 'RPM', type: 'float', value: 7200 },
    { name: 'Gear', type: 'int', value: 4 },
    { name: 'FuelLevel', type: 'float', value: 12.25 },
    { name: 'SessionTime', type: 'double', value: 1234.5 },
    { name: 'SessionLapsTotal', type: 'int', value: 20 },
    { name: 'SessionState', type: 'int', value: 4 },
    { name: 'AirTemp', type: 'float', value: 21 },
    { name: 'TrackTemp', type: 'float', value: 30 },
    { name: 'WindVel', type: 'float', value: 2 },
    { name: 'WindDir', type: 'float', value: 1.5 },
    { name: 'Skies', type: 'int', value: 1 },
    { name: 'CarIdxOnPitRoad', type: 'bool', count: 8, value: [0, 1, 2, 0, 1, 0, 0, 1] },
    perCar('CarIdxBestLapTime', 'float', 90),
    perCar('CarIdxLastLapTime', 'float', 91),
    perCar('CarIdxLapCompleted', 'int', 3),
    perCar('CarIdxPosition', 'int', 1),
    perCar('CarIdxClassPosition', 'int', 1),
  ],
};
const snapshot = buildBlock(snapshotDescription);

const types = buildBlock({
  buffers: 2,
  sessionInfo: Buffer.from('a\0b\0c'),
  variables: [
    { name: 'Char', type: 'char', count: 4, value: -5 },
    { name: 'Bool', type: 'bool', count: 3, value: [0, 1, 2] },
    { name: 'Int', type: 'int', count: 2, value: -7 },
    { name: 'Bits', type: 'bitField', value: 0x80000000 | 0 },
    { name: 'Float', type: 'float', count: 2, value: 0.1 },
    { name: 'Double', type: 'double', count: 2, value: 1e300 },
    { name: 'Six', type: 6, count: 3, value: 1 },
    { name: 'Minus', type: -1, count: 2, value: 1 },
    { name: 'Int', type: 'int', value: 99 },
    { name: 'N'.repeat(32), description: 'D'.repeat(64), unit: 'U'.repeat(32), type: 'int', value: 1 },
  ],
});

function mutate(block, edit) {
  const bytes = Buffer.from(block.bytes);
  edit(bytes, block.plan);
  return bytes;
}
const header = (field, value) => (bytes) => bytes.writeInt32LE(value, HEADER[field]);
const record = (index, field, value) => (bytes, plan) =>
  bytes.writeInt32LE(value, recordOffset(plan, index) + RECORD[field]);
const descriptor = (index, field, value) => (bytes) =>
  bytes.writeInt32LE(value, descriptorOffset(index) + DESCRIPTOR[field]);

const seeds = {
  snapshot: snapshot.bytes,
  types: types.bytes,
  'header-only': snapshot.bytes.subarray(0, 48),
  'header-and-descriptor': snapshot.bytes.subarray(0, 56),
  'cut-in-table': snapshot.bytes.subarray(0, snapshot.plan.variableTableOffset + 200),
  'table-offset-negative': mutate(snapshot, header('variableTableOffset', -144)),
  'table-offset-huge': mutate(snapshot, header('variableTableOffset', 0x7fffffff)),
  'variable-count-billion': mutate(snapshot, header('variableCount', 1e9)),
  'variable-count-negative': mutate(snapshot, header('variableCount', -1)),
  'buffer-count-billion': mutate(snapshot, header('bufferCount', 1e9)),
  'session-past-end': mutate(snapshot, header('sessionInfoLength', 0x7ffffff0)),
  'session-offset-negative': mutate(snapshot, header('sessionInfoOffset', -8)),
  'data-offset-negative': mutate(snapshot, descriptor(1, 'dataOffset', -4096)),
  'ticks-negative': mutate(snapshot, (bytes) => [0, 1, 2].forEach((i) => descriptor(i, 'tickCount', -1)(bytes))),
  'array-count-huge': mutate(types, record(0, 'count', 0x7fffffff)),
  'variable-offset-huge': mutate(snapshot, record(17, 'dataOffset', 0x7ffffff0)),
  // The limits, at and just past each.
  'array-count-at-limit': mutate(types, record(1, 'count', LIMITS.elementCount)),
  'array-count-past-limit': mutate(types, record(1, 'count', LIMITS.elementCount + 1)),
  'buffer-count-past-limit': mutate(buildBlock({ ...snapshotDescription, buffers: LIMITS.bufferCount + 2 }),
    (bytes) => descriptor(LIMITS.bufferCount, 'tickCount', 0x7fffffff)(bytes)),
  'variable-count-past-limit': mutate(snapshot, header('variableCount', LIMITS.variableCount + 1)),
  // Multi-byte UTF-8 in the texts, as driver and team names are.
  'texts-utf8': buildBlock({
    buffers: 1,
    sessionInfo: 'DriverInfo:\n Drivers:\n - UserName: Jürgen Köhler\n   TeamName: 李小龍 Racing 🏁\n',
    variables: [{ name: 'Größe', description: 'Écart du véhicule', unit: '°C', type: 'float', value: 1 }],
  }).bytes,
};
for (const [name, bytes] of Object.entries(seeds)) fs.writeFileSync(path.join(out, name), bytes);
console.log(`${Object.keys(seeds).length} seeds, ${Object.values(seeds).reduce((n, b) => n + b.length, 0)} bytes, in ${out}`);
