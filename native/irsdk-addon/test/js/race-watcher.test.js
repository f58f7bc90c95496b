'use strict';
// createWatcher({ race: true }) against the live stand-in: the race
// model's events arrive as watcher events and `watcher.race` holds the
// field, from the watcher's own telemetry and session events.

require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const { once } = require('node:events');

const { irsdk } = require('./helpers');
const { startSimulator } = require('../../lib/sim/simulator');
const { RACE_VARIABLES } = require('../../lib/race');

const POSIX = process.platform !== 'win32';
const CARS = 6;

// Resolves with the first `name` event that `accept` takes.
function waitForEvent(watcher, name, accept, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${name} event within ${ms} ms`)), ms);
    watcher.on(name, function listener(event) {
      if (!accept(event)) return;
      clearTimeout(timer);
      watcher.off(name, listener);
      resolve(event);
    });
  });
}

test('the race model\'s events arrive on the watcher and watcher.race has the field', async (t) => {
  irsdk.stop();
  const simulator = startSimulator({ cars: CARS, replace: POSIX });
  let stopped = false;
  const stop = async () => {
    if (stopped) return;
    stopped = true;
    simulator.stop();
    await simulator.done;
  };
  t.after(async () => {
    await stop();
    irsdk.stop();
  });
  const watcher = irsdk.createWatcher({ race: true, variables: ['Speed'] });
  t.after(() => watcher.close());
  const flags = [];
  watcher.on('flags', (event) => flags.push(event));
  let values = null;
  watcher.on('telemetry', (frame) => { values = frame.values; });

  // The stand-in's race leaves the grid for the green after 4 s.
  const green = await waitForEvent(watcher, 'flags', (event) => event.added.includes('green'), 20000);
  assert.deepEqual(flags[0].added, ['startReady'], 'the grid\'s flags first');
  assert.ok(green.flags.includes('green') && green.removed.includes('startReady'));

  const standings = watcher.race.standings();
  assert.equal(standings.length, CARS);
  assert.deepEqual(standings.map((row) => row.position), [1, 2, 3, 4, 5, 6]);
  assert.deepEqual(standings.map((row) => row.name).sort(), simulator.race.field.map((entry) => entry.name).sort());
  assert.ok(standings.every((row) => row.gap !== null && row.gap.seconds >= 0));
  assert.equal(watcher.race.relative().length, CARS);
  assert.equal(watcher.race.session().isRace, true);
  assert.ok(watcher.race.stint().fuelLevel > 0);
  // The caller's variables come with the model's.
  for (const name of ['Speed', ...RACE_VARIABLES]) assert.ok(Object.hasOwn(values, name), name);

  // A simulator that goes empties the model.
  const gone = once(watcher, 'disconnected');
  await stop();
  await gone;
  assert.deepEqual(watcher.race.standings(), []);
});

test('race is true or false; a watcher without it has no race', () => {
  for (const race of ['yes', 1, null]) assert.throws(() => irsdk.createWatcher({ race }), { name: 'TypeError', message: /race must be true or false/ });
  const plain = irsdk.createWatcher({ race: false });
  plain.close();
  assert.equal(plain.race, undefined);
  // Its other options are checked as before.
  assert.throws(() => irsdk.createWatcher({ race: true, variables: 'Speed' }), /variables must be an array/);
});
