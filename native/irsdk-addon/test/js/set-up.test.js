'use strict';
// The README's set-up names the Debian packages that CI installs, in the
// same words, so that a developer who follows it has what CI has.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { packageRoot } = require('./helpers');

const repository = path.join(packageRoot, '..', '..');
const ciRun = path.join(repository, '.ci', 'run');
// A packed copy (the Windows leg) has neither .ci/run nor the tools.
const skip = !fs.existsSync(ciRun) && 'no .ci/run here';

// The packages of a `name=(...)` list in .ci/run.
function ciList(script, name) {
  const list = new RegExp(`^${name}=\\(([^)]*)\\)`, 'm').exec(script);
  assert.ok(list, `.ci/run has no ${name}`);
  return list[1].trim().split(/\s+/);
}

test('the README\'s apt-get lines are the packages .ci/run and the packing install', { skip }, () => {
  const readme = fs.readFileSync(path.join(repository, 'README.md'), 'utf8').replace(/\s+/g, ' ');
  const script = fs.readFileSync(ciRun, 'utf8');
  const lines = [...readme.matchAll(/sudo apt-get install ((?:[\w.+-]+ ?)+)/g)].map((m) => m[1].trim().split(' '));
  assert.deepEqual(lines, [ciList(script, 'setup_packages'), ciList(script, 'pack_packages')]);
  const { TARGETS } = require('../../tools/prebuild');
  assert.deepEqual(TARGETS['win32-x64'].tools.map((tool) => tool.install), ciList(script, 'pack_packages'));
});
