'use strict';
// The sound block that the reliability tests start from and return to, what
// the six functions must give for it, and the shape every result keeps
// whatever the block holds.
require('../own-names'); // named objects of this run's own
const assert = require('node:assert/strict');
const { planBlock } = require('../../lib/block-layout');
const { typeNamed } = require('../../lib/types');
const { SNAPSHOT_NAMES, CAR_VALUES, SESSION_VALUES, PER_CAR_ARRAYS } = require('../../lib/snapshot-names');

const BUFFERS = 4;
const CARS = 64;
const SESSION_TEXT = '---\nWeekendInfo:\n TrackName: nordschleife\n TrackID: 18\n...\n';

// Every value differs per buffer, so a read from the wrong buffer shows.
const perBuffer = (f) => Array.from({ length: BUFFERS }, (_, b) => f(b));
const perCar = (f) => perBuffer((b) => Array.from({ length: CARS }, (_, car) => f(b, car)));

const SCALARS = [
  ['Speed', 'float', (b) => 40.5 + b], ['Lap', 'int', (b) => 7 + b],
  ['RPM', 'float', (b) => 7000 + 10 * b], ['Gear', 'int', (b) => 3 + b],
  ['FuelLevel', 'float', (b) => 20.25 - b], ['SessionTime', 'double', (b) => 1000.125 + b],
  ['SessionLapsTotal', 'int', () => 30], ['SessionState', 'int', (b) => b],
  ['AirTemp', 'float', (b) => 21.5 + b], ['TrackTemp', 'float', (b) => 33.75 + b],
  ['WindVel', 'float', (b) => 2.5 + b], ['WindDir', 'float', (b) => 0.5 + b],
  ['Skies', 'int', (b) => b],
];
const ARRAYS = [
  ['CarIdxOnPitRoad', 'bool', (b, car) => (car + b) % 3 === 0],
  ['CarIdxBestLapTime', 'float', (b, car) => 90 + car + b / 4],
  ['CarIdxLastLapTime', 'float', (b, car) => 91 + car + b / 4],
  ['CarIdxLapCompleted', 'int', (b, car) => car + b],
  ['CarIdxPosition', 'int', (b, car) => (car + b) % CARS + 1],
  ['CarIdxClassPosition', 'int', (b, car) => CARS - car + b],
];

function soundDescription() {
  return {
    status: 1,
    buffers: BUFFERS,
    tickCounts: [11, 14, 12, 13],  // buffer 1 is the newest
    sessionInfo: SESSION_TEXT,
    variables: [
      ...SCALARS.map(([name, type, f]) => ({ name, type, unit: 'u', description: `${name} desc`, values: perBuffer(f) })),
      ...ARRAYS.map(([name, type, f]) => ({ name, type, count: CARS, unit: '', description: name, values: perCar(f) })),
      { name: 'Flags', type: 'bitField', values: perBuffer(() => 0x80000000 | 0) },
      { name: 'Shift', type: 'char', count: 4, values: perBuffer(() => -5) },
    ],
  };
}

const soundPlan = () => planBlock(soundDescription());

// The newest buffer by the tick-count rule, for a plan's tick counts.
function newestBuffer(tickCounts, bufferCount) {
  let best = -1;
  let latest = 0;
  for (let i = 0; i < bufferCount; i++) {
    if (tickCounts[i] > best) { best = tickCounts[i]; latest = i; }
  }
  return latest;
}

const asStored = (type, value) => {
  if (type === 'float') return Math.fround(value);
  if (type === 'bool') return Boolean(value);
  return value;
};

// getSnapshot's data for the sound block with buffer `buffer` the newest.
function expectedData(buffer = newestBuffer(soundDescription().tickCounts, BUFFERS)) {
  const data = {};
  for (const [name, type, f] of SCALARS) data[name] = asStored(type, f(buffer));
  for (const [name, type, f] of ARRAYS) {
    data[name] = Array.from({ length: CARS }, (_, car) => asStored(type, f(buffer, car)));
  }
  return data;
}

function expectedCatalogue() {
  return soundDescription().variables.map((v) => ({
    name: v.name, description: v.description ?? '', unit: v.unit ?? '',
    count: v.count ?? 1, type: v.type,
  }));
}

// Every result keeps its form, whatever the block holds.
function assertShapes({ status, started, snapshot, variables, session }) {
  assert.equal(typeof status.available, 'boolean');
  assert.equal(typeof status.connected, 'boolean');
  assert.deepEqual(Object.keys(status),
    status.connected ? ['available', 'connected'] : ['available', 'connected', 'message']);
  assert.equal(typeof started.success, 'boolean');

  assert.deepEqual(Object.keys(snapshot), ['timestamp', 'data']);
  assert.equal(typeof snapshot.timestamp, 'number');
  for (const [name, value] of Object.entries(snapshot.data)) {
    assert.ok(SNAPSHOT_NAMES.includes(name), `unexpected snapshot key ${name}`);
    if (CAR_VALUES.includes(name)) assert.ok(value === null || typeof value === 'number', name);
    else if (SESSION_VALUES.includes(name)) assert.equal(typeof value, 'number', name);
    else assertDenseArray(value, name, (e) => e === null || ['number', 'boolean'].includes(typeof e));
  }
  if (status.available) for (const name of CAR_VALUES) assert.ok(name in snapshot.data, name);

  assertDenseArray(variables, 'getAllVariables', (entry) => {
    assert.deepEqual(Object.keys(entry), ['name', 'description', 'unit', 'count', 'type']);
    return typeof entry.name === 'string' && typeof entry.description === 'string' &&
      typeof entry.unit === 'string' && Number.isInteger(entry.count) &&
      entry.count === (entry.count | 0) && typeNamed(entry.type) !== undefined;
  });
  assert.equal(typeof session, 'string');
}

// An array whose every index holds a value that passes `valid` (no holes).
function assertDenseArray(array, name, valid) {
  assert.ok(Array.isArray(array), `${name} is an array`);
  assert.equal(Object.keys(array).length, array.length, `${name} has no holes`);
  array.forEach((element, i) => assert.ok(valid(element), `${name}[${i}] = ${element}`));
}

// Calls all six functions (stop excepted) and returns what they gave.
function readAll(irsdk) {
  return {
    status: irsdk.getStatus(),
    started: irsdk.start(),
    snapshot: irsdk.getSnapshot(),
    variables: irsdk.getAllVariables(),
    session: irsdk.getSessionInfo(),
  };
}

// What a sound block must give, exactly.
function assertSound(results) {
  assertShapes(results);
  assert.deepEqual(results.status, { available: true, connected: true });
  assert.deepEqual(results.started, { success: true });
  assert.deepEqual(results.snapshot.data, expectedData());
  assert.deepEqual(results.variables, expectedCatalogue());
  assert.equal(results.session, SESSION_TEXT);
}

module.exports = {
  CAR_VALUES, PER_CAR_ARRAYS, SNAPSHOT_NAMES, SESSION_TEXT,
  soundDescription, soundPlan, expectedData, expectedCatalogue,
  assertShapes, readAll, assertSound,
};
