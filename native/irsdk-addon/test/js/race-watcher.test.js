'use strict';
// createWatcher({ race: true }) against the live stand-in: the race
// model's events arrive as watcher events and `watcher.race` holds the
// field, from the watcher's own telemetry and session events.

require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const { once, EventEmitter } = require('node:events');

const { irsdk } = require('./helpers');
const { startSimulator } = require('../../lib/sim/simulator');
const { RACE_VARIABLES } = require('../../lib/race');
const { attachRaceModel } = require('../../lib/race/watcher-race');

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
  let values = null;
  watcher.on('telemetry', (frame) => { values = frame.values; });

  // The first frame's flags, the grid's, come as added.
  const first = await waitForEvent(watcher, 'flags', () => true, 10000);
  assert.deepEqual([first.flags, first.added, first.removed], [['startReady'], ['startReady'], []]);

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

test('the model under a watcher: the newest text that parsed, nothing after a close, emptied on a disconnect', () => {
  const watcher = new EventEmitter();
  let open = true;
  const race = attachRaceModel(watcher, () => open);
  const seen = [];
  for (const name of ['lap', 'pit', 'flags', 'incident']) watcher.on(name, (event) => seen.push(event.type));
  const drivers = (incidents) => [{ CarIdx: 0, UserName: 'Only Driver', CurDriverIncidentCount: incidents }];
  const frame = (time, onPitRoad) => ({
    tick: time, values: { SessionTime: time, PlayerCarIdx: 0, SessionFlags: 4, CarIdxPosition: [1], CarIdxOnPitRoad: [onPitRoad] },
  });
  watcher.emit('session', { info: { DriverInfo: { Drivers: drivers(1) } }, error: null });
  watcher.emit('telemetry', frame(1, false));
  // A text that did not parse leaves the one before.
  watcher.emit('session', { info: null, error: new SyntaxError('line 3') });
  watcher.emit('telemetry', frame(2, false));
  assert.equal(race.standings()[0].name, 'Only Driver');
  watcher.emit('session', { info: { DriverInfo: { Drivers: drivers(3) } }, error: null });
  watcher.emit('telemetry', frame(3, true));
  assert.deepEqual(seen, ['flags', 'pit', 'incident']);
  // A listener that closes the watcher stops the frame's other events.
  seen.length = 0;
  watcher.once('flags', () => { open = false; });
  watcher.emit('telemetry', { ...frame(4, false), values: { ...frame(4, false).values, SessionFlags: 8 } });
  assert.deepEqual(seen, ['flags']);
  watcher.emit('disconnected', { reason: 'stale' });
  assert.deepEqual(race.standings(), []);
  assert.equal(race.session().time, null);
  assert.ok(Object.isFrozen(race));
});
