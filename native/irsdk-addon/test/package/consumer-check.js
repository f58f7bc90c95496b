'use strict';
// Runs inside a consumer's project, a folder whose node_modules holds the
// installed package (the package test on Linux, the Windows leg under
// node.exe): the package resolves from there, loads the binary it was
// installed with, and reads the stand-in started from its installed command.
// `node consumer-check.js build` expects a build from source in place of
// the prebuilt binary.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const consumer = process.cwd();
const installed = path.join(consumer, 'node_modules', 'irsdk-addon');
const fromSource = process.argv[2] === 'build';
const binaryDir = fromSource ? path.join(installed, 'build', 'Release')
  : path.join(installed, 'prebuilds', `${process.platform}-${process.arch}`);
const TIMEOUT_MS = 30000;

// npm links the commands into node_modules/.bin on POSIX. On Windows it
// makes .cmd shims, which need a shell, so the command's script runs under
// this node.exe, as a process manager would start it.
function standIn(args) {
  const [command, commandArgs] = process.platform === 'win32'
    ? [process.execPath, [path.join(installed, 'bin', 'irsdk-sim.js'), ...args]]
    : [path.join(consumer, 'node_modules', '.bin', 'irsdk-sim'), args];
  const child = spawn(command, commandArgs, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.setEncoding('utf8').on('data', (text) => { output += text; });
  child.stderr.setEncoding('utf8').on('data', (text) => { output += text; });
  const exited = new Promise((resolve) => child.on('close', (code, signal) => resolve({ code, signal })));
  const running = () => child.exitCode === null && child.signalCode === null;
  return { child, exited, running, output: () => output };
}

async function waitFor(condition, what) {
  const end = Date.now() + TIMEOUT_MS;
  while (!condition()) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('the installed package reads the stand-in started from its installed command', async (t) => {
  assert.equal(require.resolve('irsdk-addon'), path.join(installed, 'index.js'));
  const irsdk = require('irsdk-addon');
  const natives = Object.keys(require.cache).filter((file) => file.endsWith('.node'));
  assert.deepEqual(natives, [path.join(binaryDir, 'irsdk.node')]);
  if (!fromSource) assert.ok(!fs.existsSync(path.join(installed, 'build')), 'the install made a build folder');
  assert.deepEqual(irsdk.getStatus(), {
    available: false, connected: false, message: 'IRSDK shared memory not available. Start iRacing.',
  }, 'a block was there before the stand-in started');

  const sim = standIn(['--quiet', '--cars', '8']);
  t.after(() => { if (sim.running()) sim.child.kill('SIGKILL'); });
  await waitFor(() => irsdk.getStatus().connected || !sim.running(), 'the stand-in to publish');
  assert.ok(sim.running(), `the stand-in exited:\n${sim.output()}`);

  const { timestamp, data } = irsdk.getSnapshot();
  assert.equal(typeof timestamp, 'number');
  for (const name of ['Speed', 'RPM', 'FuelLevel', 'SessionTime']) assert.equal(typeof data[name], 'number', name);
  assert.equal(data.CarIdxPosition.length, 64);
  assert.ok(irsdk.getAllVariables().some((v) => v.name === 'Throttle' && v.type === 'float'));
  assert.match(irsdk.getSessionInfo(), /^---\r?\nWeekendInfo:/);

  sim.child.kill('SIGTERM');
  const { code } = await sim.exited;
  // On POSIX the stand-in removes its block on SIGTERM and exits 0; on
  // Windows kill() ends it at once, and its objects go with it.
  if (process.platform !== 'win32') assert.equal(code, 0, sim.output());
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false, 'the stand-in left its block behind');
});
