'use strict';
// irsdk-sim run as a user runs it: its block, its signals, and the blocks
// that another run or a crash left behind.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');

const { irsdk, publisher, withBlock, objectNames, SNAPSHOT_NAMES, PER_CAR_ARRAYS } = require('./helpers');
const { startCommand, runCommand, waitFor, delay, commandPath } = require('./processes');

const POSIX = process.platform !== 'win32';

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
  for (const name of PER_CAR_ARRAYS) assert.equal(first[name].length, 64, name);
  assertPositions(first.CarIdxPosition, 30);
  const text = irsdk.getSessionInfo();
  assert.match(text, /^---\n/);
  assert.ok(text.length > 20000 && text.includes('\n  Drivers:\n'), `session text of ${text.length} bytes`);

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
    const { mapping, event } = objectNames();
    const left = fs.readdirSync('/dev/shm');
    assert.ok([mapping.slice(1), event.slice(1)].every((name) => left.includes(name)), `left behind: ${left}`);
  }
}

test('after a stand-in is killed, the view marks its block stale and the next stand-in just starts', async (t) => {
  await killedStandIn();
  // On Windows the block went with the stand-in's last handle.
  const shown = POSIX ? /stale: its tick has not moved/ : /waiting for the simulator/;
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
  const { mappingPath } = objectNames();
  fs.writeFileSync(mappingPath, publisher.buildBlock({ variables: [{ name: 'SessionTime', type: 'double', value: 7 }] }).bytes, { mode: 0o600 });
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
    fs.rmSync(mappingPath, { force: true });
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

test('irsdk-sim says "1 car"', async () => {
  irsdk.stop();
  const { code, stdout } = await runCommand('irsdk-sim', ['--cars', '1', '--duration', '0.2']);
  assert.equal(code, 0);
  assert.match(stdout, /for 1 car at 60 Hz/);
});
