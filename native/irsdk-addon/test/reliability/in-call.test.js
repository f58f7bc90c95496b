'use strict';
// JavaScript run inside the module's calls (setters the results inherit),
// each case in a child process: it pollutes Object.prototype, and a hang or
// a crash must fail the case, not the suite.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { expectedCatalogue } = require('./fixture');

const child = path.join(__dirname, 'in-call-child.js');
const run = (which, timeout) => spawnSync(process.execPath, [child, which], { encoding: 'utf8', timeout });

test('process.exit() inside a call ends the process while workers wait for the lock', () => {
  const result = run('exit', 20_000);
  const output = `${result.stdout}${result.stderr}`;
  // Before workers could stop waiting, Node's exit joined them for good and
  // the child was only ended by the timeout.
  assert.equal(result.signal, null, `the child hung and was killed by ${result.signal}\n${output}`);
  assert.equal(result.status, 0, output);
  assert.match(result.stdout, /^exiting\n$/);
});

// Each entry is made, its name, description and unit set, then the count
// read and set, then the type: a rewrite by a setter shows in what follows.
const sound = expectedCatalogue().slice(0, 3);
const cases = [
  ['unit', 'count and type are read after the texts are set',
    sound.map((entry) => ({ ...entry, count: 99, type: 'double' }))],
  ['count', 'the type is read after the count is set',
    sound.map((entry) => ({ ...entry, type: 'char' }))],
  ['name', 'the unit is read after the name is set',
    sound.map((entry) => ({ ...entry, unit: 'late' }))],
];
for (const [property, title, expected] of cases) {
  test(`getAllVariables: ${title}`, () => {
    const result = run(`order:${property}`, 20_000);
    assert.equal(result.signal, null, `${result.stdout}${result.stderr}`);
    assert.equal(result.status, 0, `${result.stdout}${result.stderr}`);
    assert.deepEqual(JSON.parse(result.stdout), expected);
  });
}
