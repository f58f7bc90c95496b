'use strict';
// Each hostile block in a child process of its own, so that a crash fails
// its case instead of ending the suite.
require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { cases } = require('./hostile-cases');

const child = path.join(__dirname, 'hostile-child.js');

for (const { name } of cases) {
  test(name, () => {
    const run = spawnSync(process.execPath, [child, name], { encoding: 'utf8', timeout: 30_000 });
    const output = `${run.stdout}${run.stderr}`;
    assert.equal(run.signal, null, `the child was killed by ${run.signal}\n${output}`);
    assert.equal(run.status, 0, output);
    assert.match(run.stdout, new RegExp(`^ok `));
  });
}
