'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { packageRoot } = require('./helpers');
const used = require('./node-api-functions');

const binary = path.join(packageRoot, 'build', 'Release', 'irsdk.node');
let nm = null;
if (process.platform === 'linux') {
  try { nm = execFileSync('nm', ['-D', '--defined-only', binary], { encoding: 'utf8' }); } catch { nm = null; }
}
const reason = nm === null ? 'needs nm and a Linux build' : false;

test('the module calls exactly its Node-API functions', { skip: reason }, () => {
  const undefinedSymbols = execFileSync('nm', ['-D', '--undefined-only', binary], { encoding: 'utf8' })
    .split('\n').map((line) => line.trim().split(/\s+/).pop()).filter((name) => /^napi_/.test(name));
  assert.deepEqual(undefinedSymbols.sort(), [...used].sort());
});

test('the module exports its two entry points and nothing else', { skip: reason }, () => {
  const exported = nm.split('\n').filter((line) => / T /.test(line)).map((line) => line.split(/\s+/).pop());
  assert.deepEqual(exported.sort(), ['napi_register_module_v1', 'node_api_module_get_api_version_v1']);
});
