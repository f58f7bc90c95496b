'use strict';
// Calls the module's functions in a loop against the live writer and checks
// every result: runs in a worker thread (workerData) or as a process of its
// own (argv). Bounded by iterations and by time; reports counts and faults.
const { isMainThread, parentPort, workerData } = require('node:worker_threads');
const assert = require('node:assert/strict');
const irsdk = require('../..');
const { NAMES, CARS, DROPPED, SESSION_CAPACITY, SESSION_ALPHABET, written } = require('./concurrency-block');

const CAR_VALUES = ['Speed', 'Lap', 'RPM', 'Gear', 'FuelLevel'];
const SESSION_VALUES = ['SessionTime', 'SessionLapsTotal', 'SessionState', 'AirTemp', 'TrackTemp',
  'WindVel', 'WindDir', 'Skies'];

function checkSnapshot({ data }) {
  for (const name of [...CAR_VALUES, ...SESSION_VALUES]) {
    assert.ok(written(name, 0, data[name]), `${name} = ${data[name]}`);
  }
  for (const name of NAMES.filter((n) => n.startsWith('CarIdx'))) {
    const array = data[name];
    // Dropped records are not found: absent, never wrong.
    if (array === undefined && NAMES.indexOf(name) >= NAMES.length - DROPPED) continue;
    assert.equal(array.length, CARS, name);
    array.forEach((value, element) => assert.ok(written(name, element, value), `${name}[${element}] = ${value}`));
  }
}

function checkCatalogue(variables) {
  assert.ok(variables.length >= NAMES.length - DROPPED && variables.length <= NAMES.length,
    `catalogue of ${variables.length}`);
  variables.forEach((v, i) => {
    assert.equal(v.name, NAMES[i]);
    assert.equal(v.count, NAMES[i].startsWith('CarIdx') ? CARS : 1);
  });
}

function checkSession(text) {
  assert.equal(typeof text, 'string');
  assert.ok(text.length <= SESSION_CAPACITY);
  assert.match(text, SESSION_ALPHABET);
}

function run({ iterations, milliseconds, stopEvery }) {
  const calls = { getStatus: 0, start: 0, stop: 0, getSnapshot: 0, getAllVariables: 0, getSessionInfo: 0 };
  const end = Date.now() + milliseconds;
  let i = 0;
  for (; i < iterations && Date.now() < end; i++) {
    assert.deepEqual(irsdk.getStatus(), { available: true, connected: true }); calls.getStatus++;
    assert.deepEqual(irsdk.start(), { success: true }); calls.start++;
    checkSnapshot(irsdk.getSnapshot()); calls.getSnapshot++;
    if (i % 4 === 0) { checkCatalogue(irsdk.getAllVariables()); calls.getAllVariables++; }
    checkSession(irsdk.getSessionInfo()); calls.getSessionInfo++;
    if (stopEvery && i % stopEvery === 0) {
      assert.deepEqual(irsdk.stop(), { success: true, message: 'Stopped.' }); calls.stop++;
    }
  }
  return { iterations: i, calls };
}

function report(send) {
  const options = isMainThread ? JSON.parse(process.argv[2]) : workerData;
  try {
    send({ ok: true, ...run(options) });
  } catch (error) {
    send({ ok: false, error: String(error.stack ?? error) });
  }
}

if (!isMainThread) report((message) => parentPort.postMessage(message));
else if (require.main === module) report((message) => process.stdout.write(`${JSON.stringify(message)}\n`));

