'use strict';
// irsdk-watch's views of any variable: every variable of one tick, and
// chosen variables live, run as a user runs them against the stand-in.
const test = require('node:test');
const assert = require('node:assert/strict');

const { irsdk } = require('./helpers');
const { startCommand, runCommand, waitFor } = require('./processes');
const { renderVariables } = require('../../lib/cli/variables-view');

const POSIX = process.platform !== 'win32';

test('irsdk-watch --once --json --all prints every variable of one tick', async (t) => {
  irsdk.stop();
  const sim = startCommand('irsdk-sim', ['--duration', '20', '--quiet']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getStatus().connected, { what: 'the stand-in' });
  const names = [...new Set(irsdk.getAllVariables().map((v) => v.name))];

  const all = await runCommand('irsdk-watch', ['--once', '--json', '--all']);
  assert.equal(all.code, 0, all.stderr);
  const { tick, values } = JSON.parse(all.stdout);
  assert.ok(Number.isInteger(tick) && tick > 0);
  assert.deepEqual(Object.keys(values), names);
  // One tick: the player's slot of a per-car array is the player's value.
  assert.equal(values.CarIdxLapDistPct[values.PlayerCarIdx], values.LapDistPct);
  assert.equal(values.CarIdxGear[values.PlayerCarIdx], values.Gear);

  const some = await runCommand('irsdk-watch', ['--once', '--vars-live', 'Throttle, Brake,NoSuchVariable,CarIdxPosition']);
  assert.equal(some.code, 0, some.stderr);
  assert.match(some.stdout, /connected {2}tick \d+\n/);
  assert.match(some.stdout, /\nThrottle +\d\.\d{3}|\nThrottle +[01]\n/);
  assert.match(some.stdout, /\nNoSuchVariable +– \(not in the block\)\n/);
  assert.match(some.stdout, /\nCarIdxPosition +\[64\] (\d+, ){7}\d+, …\n/);
  await sim.stop();
  irsdk.stop();
});

test('irsdk-watch --vars-live shows the variables moving until Ctrl-C', { skip: !POSIX && 'signals are POSIX-only' }, async (t) => {
  irsdk.stop();
  const watch = startCommand('irsdk-watch', ['--simulate', '--vars-live', 'SessionTime,LapDistPct', '--interval', '50']);
  t.after(() => watch.stop());
  const times = () => [...watch.output().stdout.matchAll(/\nSessionTime +(\d+\.\d+)\n/g)].map((m) => Number(m[1]));
  await waitFor(() => new Set(times()).size >= 3, { what: 'SessionTime moving in the view' });
  watch.child.kill('SIGINT');
  const { code } = await watch.exited;
  assert.equal(code, 0);
  const seen = times();
  seen.slice(1).forEach((time, i) => assert.ok(time >= seen[i], 'time runs forward'));
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false);
});

test('the variables view shows scalars, arrays, missing and odd values', () => {
  const lines = renderVariables({
    state: 'connected',
    tick: 12,
    names: ['Gear', 'Speed', 'OnPitRoad', 'Short', 'Long', 'Missing', 'Odd'],
    values: { Gear: -1, Speed: 41.23456, OnPitRoad: true, Short: [1, 2.5], Long: Array(9).fill(0), Odd: [null, NaN, -Infinity] },
  });
  assert.deepEqual(lines.slice(2), [
    'Gear       -1',
    'Speed      41.235',
    'OnPitRoad  true',
    'Short      [2] 1, 2.500',
    'Long       [9] 0, 0, 0, 0, 0, 0, 0, 0, …',
    'Missing    – (not in the block)',
    'Odd        [3] null, NaN, -Infinity',
  ]);
  assert.equal(lines[0], 'irsdk-watch  connected  tick 12');
  // Before the first frame no value is known, so none is said to be missing.
  const waiting = renderVariables({ state: 'connected, waiting for the first frame', tick: null, names: ['Gear', 'Missing'], values: {} });
  assert.deepEqual(waiting, ['irsdk-watch  connected, waiting for the first frame', '─'.repeat(74), 'Gear     –', 'Missing  –']);
});

test('wrong uses of the new flags get the usage and exit code 2', async () => {
  const cases = [['--all'], ['--vars-live', ' , '], ['--vars-live', 'Speed', '--all', '--once'], ['--vars-live', 'Speed', '--vars']];
  for (const args of cases) {
    const { code, stderr } = await runCommand('irsdk-watch', args);
    assert.equal(code, 2, args.join(' '));
    assert.match(stderr, /\n\nUsage: irsdk-watch/, args.join(' '));
  }
});
