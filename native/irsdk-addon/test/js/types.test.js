'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { packageRoot } = require('./helpers');

// TypeScript is a development dependency, present where the suite was
// installed with npm; the Windows leg runs from a packed copy without it.
let tsc;
try { tsc = require.resolve('typescript/bin/tsc', { paths: [packageRoot] }); } catch { tsc = null; }

test('the type declarations check a typical use', { skip: tsc ? false : 'typescript not installed' }, () => {
  const result = spawnSync(process.execPath, [tsc, '-p', path.join(packageRoot, 'test', 'types')], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stdout + result.stderr);
});
