'use strict';
// The simulator stand-in and the watch command, run as a user runs them.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk, publisher, withBlock, SNAPSHOT_NAMES } = require('./helpers');
const { startCommand, runCommand, waitFor, delay, commandPath } = require('./processes');
const { createRace, stepRace, STATE, GEAR_RATIOS } = require('../../lib/sim/race');
const { catalogue, catalogueValues } = require('../../lib/sim/catalogue');
const { sessionText } = require('../../lib/sim/session-text');
const { openLiveBlock } = require('../../lib/sim/live-block');
const { renderView, driversOf } = require('../../lib/watch/view');
const { parseSessionInfo } = require('../../lib/session-info');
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
  t.after(() => sim.stop());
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
      t.after(() => sim.stop());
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

test('the stand-in refuses to start over a live block and leaves it alone', async () => {
  await withBlock({ variables: [{ name: 'SessionTime', type: 'double', value: 42 }] }, async () => {
    // This process publishes the block; on POSIX the owner file names it.
    const owner = POSIX ? `in use by process ${process.pid}` : 'a running process holds it';
    const cases = [['irsdk-sim', ['--duration', '1']], ['irsdk-sim', ['--duration', '1', '--replace']], ['irsdk-watch', ['--simulate', '--once']]];
    for (const [name, args] of cases) {
      const { code, stderr } = await runCommand(name, args);
      assert.equal(code, 1, name);
      assert.match(stderr, new RegExp(`${owner}.*stop it first`), `${name} ${args.join(' ')}`);
      irsdk.stop();
      assert.equal(irsdk.getSnapshot().data.SessionTime, 42, `${name} left the block as it was`);
    }
  });
});

// The objects a stand-in killed with SIGKILL leaves: its block (connected,
// its clock frozen), its event and, on POSIX, its owner file.
async function killedStandIn() {
  irsdk.stop();
  const sim = startCommand('irsdk-sim', ['--quiet']);
  await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
  irsdk.stop();
  sim.child.kill('SIGKILL');
  await sim.exited;
  if (POSIX) {
    const left = fs.readdirSync('/dev/shm');
    assert.ok(['IRSDKMemMapFileName', 'sem.IRSDKDataValidEvent'].every((name) => left.includes(name)), `left behind: ${left}`);
  }
}

test('after a stand-in is killed, the view marks its block stale and the next stand-in just starts', async (t) => {
  await killedStandIn();
  // On Windows the block went with the stand-in's last handle.
  const shown = POSIX ? /stale: its SessionTime has not moved/ : /waiting for the simulator/;
  const watch = startCommand('irsdk-watch', ['--interval', '50']);
  t.after(() => watch.stop());
  await waitFor(() => shown.test(watch.output().stdout), { what: 'the view to mark the block stale' });
  await watch.stop();

  for (const [name, args] of [['irsdk-sim', ['--duration', '0.5', '--quiet']], ['irsdk-watch', ['--simulate', '--once', '--json']]]) {
    if (name === 'irsdk-watch') await killedStandIn();
    const { code, stderr } = await runCommand(name, args);
    assert.equal(code, 0, `${name}: ${stderr}`);
  }
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false, 'nothing left behind');
});

test('objects whose owner cannot be told are taken over only with --replace', { skip: !POSIX && 'Windows names die with their owner' }, async () => {
  // A block at the name with no owner file beside it: some other program's.
  fs.writeFileSync('/dev/shm/IRSDKMemMapFileName', publisher.buildBlock({ variables: [{ name: 'SessionTime', type: 'double', value: 7 }] }).bytes, { mode: 0o600 });
  try {
    const refused = await runCommand('irsdk-sim', ['--duration', '0.5', '--quiet']);
    assert.equal(refused.code, 1);
    assert.match(refused.stderr, /no running publisher owns it: .*start with --replace/);
    irsdk.stop();
    assert.equal(irsdk.getSnapshot().data.SessionTime, 7, 'left as it was');
    irsdk.stop();
    const replaced = await runCommand('irsdk-sim', ['--duration', '0.5', '--quiet', '--replace']);
    assert.equal(replaced.code, 0, replaced.stderr);
  } finally {
    fs.rmSync('/dev/shm/IRSDKMemMapFileName', { force: true });
  }
});

// npx runs a command through a shell of its own and, stopped by SIGTERM,
// exits without passing the signal on: the command's parent goes away
// under it. A shell killed here leaves the stand-in the same way.
test('a stand-in started through npm stops when its parent is gone', { skip: !POSIX && 'POSIX shells' }, async (t) => {
  irsdk.stop();
  const shell = spawn('sh', ['-c', '"$0" "$1" --quiet; :', process.execPath, commandPath('irsdk-sim')], {
    stdio: 'ignore',
    env: { ...process.env, npm_execpath: 'npm' },
  });
  t.after(() => shell.kill('SIGKILL'));
  await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
  shell.kill('SIGKILL');
  await waitFor(() => !irsdk.getStatus().connected, { what: 'the orphaned stand-in to stop' });
  irsdk.stop();
  await waitFor(() => !irsdk.getStatus().available, { what: 'its block to go' });
});

test('irsdk-record checks --out before it waits for the simulator', async () => {
  irsdk.stop();
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-out-'));
  try {
    const cases = [
      [directory, /is a directory/],
      [path.join(directory, 'missing', 'x.gz'), /its folder does not exist/],
    ];
    for (const [out, message] of cases) {
      const { code, stderr } = await runCommand('irsdk-record', ['--out', out], { timeout: 10000 });
      assert.equal(code, 4, `${out}: ${stderr}`);
      assert.match(stderr, new RegExp(`cannot write ${out.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&')}: `));
      assert.match(stderr, message);
      assert.doesNotMatch(stderr, /waiting/);
    }
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
  }
});

test('irsdk-sim says "1 car"', async () => {
  irsdk.stop();
  const { code, stdout } = await runCommand('irsdk-sim', ['--cars', '1', '--duration', '0.2']);
  assert.equal(code, 0);
  assert.match(stdout, /for 1 car at 60 Hz/);
});

test('the stand-in race moves plausibly', () => {
  const race = createRace({ cars: 24, laps: 6, seed: 7 });
  const index = new Map(catalogue.map((entry, i) => [entry.name, i]));
  const states = [race.state];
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
  // The race ran through its states and the next session began from zero.
  assert.deepEqual(states, [STATE.gridding, STATE.racing, STATE.checkered, STATE.coolDown, STATE.gridding]);
  assert.equal(race.sessionNum, 3);
  assert.equal(race.sessionTime, 0);
  assert.ok(pitSeen, 'cars visited the pit lane');
  assert.ok(fuelFell, 'fuel fell');
  assert.ok(textChanged, 'the session text changed');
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

test('irsdk-watch prints one snapshot, the catalogue and the session text of a running stand-in', async (t) => {
  irsdk.stop();
  const sim = startCommand('irsdk-sim', ['--duration', '20', '--quiet']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getSnapshot().data.SessionTime !== undefined, { what: 'the stand-in' });

  const once = await runCommand('irsdk-watch', ['--once', '--json']);
  assert.equal(once.code, 0, once.stderr);
  const snapshot = JSON.parse(once.stdout);
  assert.deepEqual(Object.keys(snapshot), ['timestamp', 'data']);
  assert.deepEqual(Object.keys(snapshot.data), SNAPSHOT_NAMES);
  assert.equal(snapshot.timestamp % 1000, 0);

  const vars = await runCommand('irsdk-watch', ['--vars', '--json']);
  assert.equal(vars.code, 0, vars.stderr);
  assert.deepEqual(JSON.parse(vars.stdout), irsdk.getAllVariables());

  const table = await runCommand('irsdk-watch', ['--vars']);
  assert.equal(table.code, 0, table.stderr);
  assert.match(table.stdout, /^CarIdxPosition +int +64 +Race position/m);

  const session = await runCommand('irsdk-watch', ['--session']);
  assert.equal(session.code, 0, session.stderr);
  assert.match(session.stdout, /^---\nWeekend:\n/);
  assert.match(session.stdout, /\nDrivers:\n/);

  await sim.stop();
  irsdk.stop();
});

test('irsdk-watch --simulate runs its own stand-in and removes it; without a block it says so', async () => {
  irsdk.stop();
  const once = await runCommand('irsdk-watch', ['--simulate', '--cars', '40', '--once', '--json']);
  assert.equal(once.code, 0, once.stderr);
  const { data } = JSON.parse(once.stdout);
  assertPositions(data.CarIdxPosition, 40);
  assert.equal(irsdk.getStatus().available, false, 'the stand-in is gone');

  const none = await runCommand('irsdk-watch', ['--once', '--json']);
  assert.equal(none.code, 1);
  assert.deepEqual(JSON.parse(none.stdout).data, {});
  assert.match(none.stderr, /shared memory not available/);
  irsdk.stop();
});

test('the live view, run until Ctrl-C, leaves nothing behind', { skip: !POSIX && 'signals are POSIX-only' }, async (t) => {
  irsdk.stop();
  const watch = startCommand('irsdk-watch', ['--simulate', '--interval', '50']);
  t.after(() => watch.stop());
  await waitFor(() => (watch.output().stdout.match(/Pos {2}Car/g) ?? []).length >= 2, { what: 'two views' });
  watch.child.kill('SIGINT');
  const { code, stdout } = await watch.exited;
  assert.equal(code, 0);
  assert.match(stdout, /irsdk-watch \(stand-in\) {2}connected/);
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false);
});

test('wrong command lines get the usage and exit code 2', async () => {
  // A third column is a message the command must give.
  const cases = [
    ['irsdk-sim', ['--bogus']],
    ['irsdk-sim', ['--cars', '0'], /--cars needs a whole number from 1 to 64, not "0"/],
    ['irsdk-sim', ['--cars', '65']],
    ['irsdk-sim', ['--cars', '-3'], /--cars needs a whole number from 1 to 64, not "-3"/],
    ['irsdk-sim', ['--hz', '-1'], /--hz needs a number from 1 to 1000, not "-1"/],
    ['irsdk-sim', ['--hz', 'fast']],
    ['irsdk-sim', ['--duration', '-1'], /--duration needs a number above 0 and at most 10000000, not "-1"/],
    ['irsdk-sim', ['--replay', 'x.gz', '--speed', '-2'], /--speed needs a number above 0 and at most 1000, not "-2"/],
    ['irsdk-sim', ['--loop']],
    ['irsdk-sim', ['--replay', 'x.gz', '--cars', '3']],
    ['irsdk-sim', ['extra']],
    ['irsdk-watch', ['--bogus']],
    ['irsdk-watch', ['--json']],
    ['irsdk-watch', ['--once', '--vars']],
    ['irsdk-watch', ['--cars', '3']],
    ['irsdk-watch', ['--interval', '0']],
    ['irsdk-watch', ['--interval', '-50'], /--interval needs a number from 20 to 60000, not "-50"/],
    ['irsdk-record', []],
    ['irsdk-record', ['--out', 'x.gz', '--duration', 'soon']],
  ];
  for (const [name, args, message] of cases) {
    const { code, stderr, stdout } = await runCommand(name, args);
    const line = `${name} ${args.join(' ')}`;
    assert.equal(code, 2, line);
    assert.match(stderr, new RegExp(`^${name}: [^]+?\\n\\nUsage: ${name}`), line);
    if (message) assert.match(stderr, message, line);
    assert.equal(stdout, '', line);
  }
  assert.equal(irsdk.getStatus().available, false, 'no command published anything');
});

test('the live view shows missing, null and odd values without failing', () => {
  const connected = { available: true, connected: true };
  const positions = Array(64).fill(0);
  positions[5] = 2;
  positions[9] = 1;
  const cases = [
    { status: { available: false, connected: false, message: 'IRSDK shared memory not available. Start iRacing.' }, snapshot: null, has: [/waiting for the simulator/], not: [/Car +Speed/] },
    { status: connected, snapshot: { timestamp: 0, data: {} }, has: [/Speed – /, /No positions yet/] },
    { status: connected, snapshot: { timestamp: 0, data: { Speed: null, Gear: -1, RPM: NaN, SessionTime: Infinity } }, has: [/Speed – /, /Gear R/, /RPM NaN/, /Time Infinity/] },
    {
      status: { available: true, connected: false, message: 'iRacing not connected.' },
      snapshot: { timestamp: 0, data: { CarIdxPosition: positions, CarIdxLastLapTime: Array(64).fill(85.5), CarIdxOnPitRoad: Array(64).fill(true) } },
      has: [/not connected/, /\n +1 +9 +#007 Zoë Ünal .* 1:25\.500 .*PIT\n +2 +5 /],
    },
  ];
  const drivers = driversOf(parseSessionInfo('Drivers:\n List:\n - CarIdx: 9\n   UserName: Zoë Ünal\n   CarNumber: "007"\n'));
  for (const { status, snapshot, has, not = [] } of cases) {
    const text = renderView({ status, snapshot, time: new Date(0), drivers }).join('\n');
    for (const pattern of has) assert.match(text, pattern);
    for (const pattern of not) assert.doesNotMatch(text, pattern);
  }
});
