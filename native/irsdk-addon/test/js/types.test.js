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

// The declarations are split by area; a file index.d.ts leaves out would
// type nothing a user sees.
test('index.d.ts exports every area file of lib/types', () => {
  const index = fs.readFileSync(path.join(packageRoot, 'index.d.ts'), 'utf8');
  const exported = [...index.matchAll(/^export \* from '\.\/lib\/types\/([\w-]+)';$/gm)].map((match) => `${match[1]}.d.ts`);
  const files = fs.readdirSync(path.join(packageRoot, 'lib', 'types')).filter((name) => name.endsWith('.d.ts'));
  assert.ok(files.length >= 6, files.join(', '));
  assert.deepEqual(exported.sort(), files.sort());
});

// The generator is not in a packed copy of the package; the file it makes is.
const generatorPath = path.join(packageRoot, 'tools', 'generate-variable-types.js');
const noGenerator = fs.existsSync(generatorPath) ? false : 'the generator is not in a packed copy';

test('the typed variables are those of the catalogue as it is now', { skip: noGenerator }, () => {
  const { variableTypes, OUTPUT, COMMAND } = require(generatorPath);
  const made = variableTypes();
  assert.ok(made.includes('  CarIdxPosition: number[];\n') && made.includes('  Speed: number;\n'), made.slice(0, 400));
  assert.equal(fs.readFileSync(OUTPUT, 'utf8'), made,
    `${path.relative(packageRoot, OUTPUT)} does not match the catalogue: run \`${COMMAND}\` and commit what it writes`);
});

// Compiles `source` on its own under --strict against index.d.ts; the
// compiler's messages.
function compile(t, source) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-types-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  fs.writeFileSync(path.join(dir, 'use.ts'), `import * as irsdk from ${JSON.stringify(path.join(packageRoot, 'index'))};\n${source}\n`);
  fs.writeFileSync(path.join(dir, 'tsconfig.json'), JSON.stringify({
    compilerOptions: {
      strict: true, noEmit: true, module: 'commonjs', target: 'es2022', types: ['node'],
      typeRoots: [path.join(packageRoot, 'node_modules', '@types')],
    },
    files: ['use.ts'],
  }));
  return runTsc(dir);
}

test('a misspelt watcher event gets a message that lists the events', { skip }, (t) => {
  const result = compile(t, "irsdk.createWatcher().on('telemtry', ({ values }) => void values);");
  const output = result.stdout + result.stderr;
  assert.notEqual(result.status, 0, 'the misspelt event compiles');
  const listed = /Argument of type '"telemtry"' is not assignable to parameter of type '([^']+)'/.exec(output);
  assert.ok(listed, output);
  const events = ['connected', 'disconnected', 'snapshot', 'telemetry', 'frame', 'session', 'error'];
  assert.deepEqual(listed[1].split(' | ').map((name) => JSON.parse(name)).sort(), events.sort(), output);
  assert.doesNotMatch(output, /'never'/);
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
