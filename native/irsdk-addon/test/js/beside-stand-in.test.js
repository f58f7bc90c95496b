'use strict';
// The suites beside stand-ins the user runs meanwhile, one under the usual
// names and one under a suffix of the user's own that the suites inherit:
// the suites pass, and neither stand-in is disturbed or read (its block
// keeps its object and its bytes, its queue receives no command). The
// suites run are those that publish, start and kill stand-ins, send
// commands and run the README's examples.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const path = require('node:path');
const readline = require('node:readline');

const { packageRoot } = require('./helpers');
const { VARIABLE, RUN_VARIABLE } = require('../own-names');

const SUITES = ['commands', 'irsdk-sim', 'connection', 'telemetry', 'readme'].map((name) => `test/js/${name}.test.js`);

// The environment of a process the user starts from a shell: no names of
// this run's, nothing of the test runner's; `suffix` as the user set it.
function usersEnvironment(suffix) {
  const env = { ...process.env };
  for (const name of [VARIABLE, RUN_VARIABLE, 'NODE_TEST_CONTEXT']) delete env[name];
  if (suffix !== undefined) env[VARIABLE] = suffix;
  return env;
}

// Starts the user's stand-in; resolves once it publishes, or to null when
// something else holds its names (the user's own stand-in, for one).
function startUsersStandIn(suffix) {
  const child = spawn(process.execPath, [path.join(__dirname, 'fixtures', 'users-stand-in.js')],
    { env: usersEnvironment(suffix), stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.setEncoding('utf8').on('data', (text) => { stderr += text; });
  const lines = readline.createInterface({ input: child.stdout });
  const next = () => new Promise((resolve) => {
    lines.once('line', (line) => resolve(JSON.parse(line)));
    child.once('close', () => resolve(null));
  });
  return next().then((ready) => (ready === null ? { skipped: stderr.trim() } : {
    names: ready.names,
    // Ends the stand-in and gives its report.
    finish() { child.stdin.end(); return next(); },
  }));
}

function runSuites(env) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--require', './test/own-names.js', '--test', '--test-concurrency=1', ...SUITES],
      { cwd: packageRoot, env, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    for (const stream of [child.stdout, child.stderr]) stream.setEncoding('utf8').on('data', (text) => { output += text; });
    child.on('close', (code) => resolve({ code, output }));
  });
}

test('the suites neither read nor disturb the user\'s stand-ins', {
  skip: process.platform === 'win32' && 'Windows has the simulator\'s names only', timeout: 240_000,
}, async (t) => {
  const usersSuffix = `user-${crypto.randomBytes(3).toString('hex')}`;
  const standIns = [
    ['under the usual names', await startUsersStandIn(undefined)],
    [`under ${usersSuffix}, which the suites inherit`, await startUsersStandIn(usersSuffix)],
  ];
  const running = standIns.filter(([, standIn]) => standIn.finish);
  try {
    const { code, output } = await runSuites(usersEnvironment(usersSuffix));
    assert.equal(code, 0, output.split('\n').filter((line) => /not ok|Error|error:/.test(line)).slice(0, 40).join('\n'));
  } finally {
    for (const [name, standIn] of standIns) {
      if (!standIn.finish) continue;
      const report = await standIn.finish();
      await t.test(`the stand-in ${name}`, () => {
        assert.deepEqual(report, { unchanged: true, sameObject: true, received: [] });
      });
    }
  }
  // The one under the usual names cannot start while the user's own stand-in
  // holds them; the other still checks the suites.
  for (const [name, standIn] of standIns) {
    if (!standIn.finish) t.diagnostic(`no stand-in ${name}: ${standIn.skipped}`);
  }
  assert.ok(running.length > 0, 'no stand-in of the user\'s could start');
});
