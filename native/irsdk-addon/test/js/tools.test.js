'use strict';
// The simulator stand-in and the watch command, run as a user runs them.
const test = require('node:test');
const assert = require('node:assert/strict');

const { irsdk, withBlock, SNAPSHOT_NAMES } = require('./helpers');
const { startCommand, runCommand, waitFor, delay } = require('./processes');
const { createRace, stepRace, STATE, GEAR_RATIOS } = require('../../lib/sim/race');
const { catalogue, catalogueValues } = require('../../lib/sim/catalogue');
const { sessionText } = require('../../lib/sim/session-text');
const { openLiveBlock } = require('../../lib/sim/live-block');
const { createLiveReader } = require('../../lib/tools/live-reader');
const { renderView } = require('../../lib/watch/view');
const { HEADER_SIZE, DESCRIPTOR_SIZE } = require('../../lib/block-layout');

const POSIX = process.platform !== 'win32';
const PER_CAR = SNAPSHOT_NAMES.slice(13);

function assertPositions(positions, cars) {
  const taken = positions.filter((position) => position > 0).sort((a, b) => a - b);
  assert.deepEqual(taken, Array.from({ length: cars }, (_, i) => i + 1));
}

test('irsdk-sim publishes a moving block that the module reads and that goes when it exits', async (t) => {
  irsdk.stop();
  const sim = startCommand('irsdk-sim', ['--duration', '3', '--cars', '30', '--quiet']);
  t.after(() => sim.child.kill('SIGKILL'));
  await waitFor(() => irsdk.getSnapshot().data.SessionTime !== undefined, { what: 'the stand-in' });
  assert.deepEqual(irsdk.getStatus(), { available: true, connected: true });

  const variables = irsdk.getAllVariables();
  assert.ok(variables.length >= 250, `${variables.length} variables`);
  assert.deepEqual(new Set(variables.map((v) => v.type)), new Set(['char', 'bool', 'int', 'bitField', 'float', 'double']));
  assert.equal(new Set(variables.map((v) => v.name)).size, variables.length, 'names are unique');
  assert.ok(variables.every((v) => v.description.length > 0));
  assert.ok(variables.filter((v) => v.unit.length > 0).length > variables.length / 2);
  assert.ok(variables.filter((v) => v.count === 64).length >= 10, 'several per-car arrays');

  const first = irsdk.getSnapshot().data;
  assert.deepEqual(Object.keys(first), SNAPSHOT_NAMES);
  for (const name of PER_CAR) assert.equal(first[name].length, 64, name);
  assertPositions(first.CarIdxPosition, 30);
  const text = irsdk.getSessionInfo();
  assert.match(text, /^---\n/);
  assert.ok(text.length > 20000 && text.includes('Drivers:'), `session text of ${text.length} bytes`);

  await delay(150);
  const second = irsdk.getSnapshot().data;
  assert.ok(second.SessionTime > first.SessionTime && second.SessionTime - first.SessionTime < 2,
    `SessionTime ${first.SessionTime} then ${second.SessionTime}`);

  const { code } = await sim.exited;
  assert.equal(code, 0);
  // Still attached to the removed block, which must say it is not connected.
  assert.equal(irsdk.getStatus().connected, false);
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false);
});

test('irsdk-sim removes its block on Ctrl-C and SIGTERM', { skip: !POSIX && 'signals are POSIX-only' }, async (t) => {
  for (const signal of ['SIGINT', 'SIGTERM']) {
    await t.test(signal, async () => {
      irsdk.stop();
      const sim = startCommand('irsdk-sim', ['--quiet']);
      t.after(() => sim.child.kill('SIGKILL'));
      await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
      sim.child.kill(signal);
      const { code } = await sim.exited;
      assert.equal(code, 0);
      assert.equal(irsdk.getStatus().connected, false, 'connected bit cleared');
      irsdk.stop();
      assert.equal(irsdk.getStatus().available, false);
    });
  }
});

test('the stand-in refuses to start over an existing block and leaves it alone', async () => {
  await withBlock({ variables: [{ name: 'SessionTime', type: 'double', value: 42 }] }, async () => {
    for (const [name, args] of [['irsdk-sim', ['--duration', '1']], ['irsdk-watch', ['--simulate', '--once']]]) {
      const { code, stderr } = await runCommand(name, args);
      assert.equal(code, 1, name);
      assert.match(stderr, /a telemetry block already exists/, name);
      irsdk.stop();
      assert.equal(irsdk.getSnapshot().data.SessionTime, 42, `${name} left the block as it was`);
    }
  });
});

test('the stand-in race moves plausibly', () => {
  const race = createRace({ cars: 24, laps: 6, seed: 7 });
  const index = new Map(catalogue.map((entry, i) => [entry.name, i]));
  const states = [race.state];
  const sessionNums = new Set([race.sessionNum]);
  const firstText = sessionText(race);
  let previous = null;
  let pitSeen = false;
  let textChanged = false;
  let fuelFell = false;
  for (let frame = 1; race.sessionNum === 2; frame++) {
    stepRace(race, 1 / 60);
    if (states.at(-1) !== race.state) states.push(race.state);
    if (frame % 60 !== 0) continue;
    const values = catalogueValues(race);
    const value = (name) => values[index.get(name)];
    const [speed, rpm, gear] = [value('Speed'), value('RPM'), value('Gear')];
    if (gear >= 1 && speed > 10) {
      assert.ok(Math.abs(rpm - GEAR_RATIOS[gear] * speed) < 0.01 * rpm, `rpm ${rpm} in gear ${gear} at ${speed} m/s`);
    }
    assert.ok(rpm > 900 && rpm < 8300, `rpm ${rpm}`);
    assertPositions(value('CarIdxPosition'), 24);
    pitSeen ||= value('CarIdxOnPitRoad').some(Boolean);
    if (previous) {
      if (!value('PlayerCarInPitStall')) assert.ok(value('FuelLevel') <= previous.fuel, 'fuel only falls on track');
      fuelFell ||= value('FuelLevel') < previous.fuel;
      assert.ok(Math.abs(value('AirTemp') - previous.air) < 0.2, 'air temperature drifts slowly');
      assert.ok(value('SessionTime') > previous.time);
    }
    textChanged ||= sessionText(race) !== firstText;
    previous = { fuel: value('FuelLevel'), air: value('AirTemp'), time: value('SessionTime') };
    if (frame > 60 * 3600) assert.fail('the race never ended');
  }
  sessionNums.add(race.sessionNum);
  assert.deepEqual(states, [STATE.gridding, STATE.racing, STATE.checkered, STATE.coolDown, STATE.gridding]);
  assert.deepEqual([...sessionNums], [2, 3]);
  assert.ok(pitSeen && fuelFell && textChanged);
  // The race that ended: every car lapped, with lap times of a real circuit.
  assert.equal(race.state, STATE.gridding);
  assert.equal(race.sessionTime, 0);
});

test('the stand-in race completes laps with plausible times and pit stops', () => {
  const race = createRace({ cars: 24, laps: 6, seed: 3 });
  while (race.state !== STATE.coolDown) stepRace(race, 1 / 60);
  for (const car of race.cars) {
    assert.ok(car.lapsCompleted >= 6, `car ${car.idx} completed ${car.lapsCompleted}`);
    assert.ok(car.bestLap > 70 && car.bestLap < 110, `best lap ${car.bestLap}`);
    assert.ok(car.lastLap >= car.bestLap && car.lastLap < 150, `last lap ${car.lastLap}`);
    assert.ok(car.pitStops >= 1, `car ${car.idx} made no stop`);
  }
  const bestLaps = new Set(race.cars.map((car) => car.bestLap.toFixed(3)));
  assert.ok(bestLaps.size > 20, 'lap times differ from car to car');
});

test('a live block writes each frame into the next buffer and then raises its tick count', () => {
  irsdk.stop();
  const block = openLiveBlock({
    variables: [{ name: 'SessionTime', type: 'double' }, { name: 'CarIdxPosition', type: 'int', count: 64 }],
    sessionInfo: 'first',
    sessionCapacity: 64,
  });
  try {
    const positions = (frame) => Array.from({ length: 64 }, (_, i) => i + frame);
    for (let frame = 1; frame <= 9; frame++) {
      block.writeFrame([frame, positions(frame)]);
      const data = irsdk.getSnapshot().data;
      assert.equal(data.SessionTime, frame);
      assert.deepEqual(data.CarIdxPosition, positions(frame));
    }
    // Tick n lives in buffer n % 4, each buffer holding its own frame.
    const { bytes, plan } = block;
    const ticks = [0, 1, 2, 3].map((i) => bytes.readInt32LE(HEADER_SIZE + DESCRIPTOR_SIZE * i));
    assert.deepEqual(ticks, [8, 9, 6, 7]);
    plan.bufferOffsets.forEach((offset, i) => assert.equal(bytes.readDoubleLE(offset), ticks[i]));

    block.setSessionInfo('second, longer text');
    assert.equal(irsdk.getSessionInfo(), 'second, longer text');
    block.setSessionInfo('3rd');
    assert.equal(irsdk.getSessionInfo(), '3rd');
    assert.throws(() => block.setSessionInfo('x'.repeat(65)), RangeError);
  } finally {
    block.close();
  }
  assert.equal(irsdk.getStatus().connected, false, 'closing clears the connected bit');
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false);
});
