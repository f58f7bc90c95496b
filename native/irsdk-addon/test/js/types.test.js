'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { packageRoot } = require('./helpers');
const { readmeExamples, exampleSource } = require('./readme-examples');

// TypeScript is a development dependency, present where the suite was
// installed with npm; the Windows leg runs from a packed copy without it.
let tsc;
try { tsc = require.resolve('typescript/bin/tsc', { paths: [packageRoot] }); } catch { tsc = null; }
const skip = tsc ? false : 'typescript not installed';

const runTsc = (project) => spawnSync(process.execPath, [tsc, '-p', project], { encoding: 'utf8' });

test('the type declarations check a typical use', { skip }, () => {
  const result = runTsc(path.join(packageRoot, 'test', 'types'));
  assert.equal(result.status, 0, result.stdout + result.stderr);
});

// Each js and ts example of the READMEs is a file of its own, checked with
// `tsc --strict` against index.d.ts as `require('irsdk-addon')` finds it.
// JavaScript cannot annotate, so js examples are held to every strict
// check but noImplicitAny (`let layout = null` is fine there; reading a
// value that may be null or undefined is not).
test('the README examples type-check with --strict', { skip }, (t) => {
  const examples = readmeExamples(['js', 'ts']).filter(({ blocks }) => blocks.length > 0);
  if (examples.length === 0) return t.skip('no README with examples here');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-readme-types-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const origins = new Map();
  examples.forEach(({ name, blocks }, r) => blocks.forEach((block, b) => {
    const file = `readme${r}-block${b}.${block.lang}`;
    fs.writeFileSync(path.join(dir, file), exampleSource(block.code));
    origins.set(file, `${name}:${block.line}`);
  }));
  for (const lang of ['js', 'ts']) {
    if (![...origins.keys()].some((file) => file.endsWith(`.${lang}`))) continue;
    const project = path.join(dir, `tsconfig.${lang}.json`);
    fs.writeFileSync(project, JSON.stringify({
      compilerOptions: {
        strict: true, noImplicitAny: lang === 'ts', noEmit: true, allowJs: true, checkJs: true,
        module: 'commonjs', moduleResolution: 'node', target: 'es2022', moduleDetection: 'force', types: ['node'],
        typeRoots: [path.join(packageRoot, 'node_modules', '@types')],
        baseUrl: dir, paths: { 'irsdk-addon': [path.join(packageRoot, 'index.d.ts')] },
      },
      include: [`*.${lang}`],
    }));
    const result = runTsc(project);
    // Name each failing example by its README and line.
    const report = (result.stdout + result.stderr).replace(/\S*(readme\d+-block\d+\.(js|ts))/g, (_, file) => `${origins.get(file)} (${file})`);
    assert.equal(result.status, 0, report);
  }
});
