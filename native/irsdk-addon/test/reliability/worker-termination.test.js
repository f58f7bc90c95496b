'use strict';
// A worker terminated while it is inside one of the module's calls, or while
// it waits for data: the failing Node-API calls of a terminating
// environment must not take the host process down (the default failure
// rule would end it through napi_fatal_error), and no wait may hold the
// worker. In a child process, so that a crash fails the test.
require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');

test('terminating workers mid-call leaves the process running', () => {
  const run = spawnSync(process.execPath, [path.join(__dirname, 'worker-termination-child.js'), '40'],
    { encoding: 'utf8', timeout: 60_000 });
  const output = `${run.stdout}${run.stderr}`;
  assert.equal(run.signal, null, `killed by ${run.signal}\n${output}`);
  assert.equal(run.status, 0, output);
  assert.match(run.stdout, /^ok 40 workers/);
});

test('terminating workers that wait for data, or have a waker open, goes at once', () => {
  const run = spawnSync(process.execPath, [path.join(__dirname, 'waiting-worker-child.js'), '30'],
    { encoding: 'utf8', timeout: 60_000 });
  const output = `${run.stdout}${run.stderr}`;
  assert.equal(run.signal, null, `killed by ${run.signal}\n${output}`);
  assert.equal(run.status, 0, output);
  assert.match(run.stdout, /^ok 30 waiting workers terminated/);
});
