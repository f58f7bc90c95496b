'use strict';
// Every example of the READMEs runs here against the stand-in, so the
// README cannot drift from the code. The convention, for whoever adds one:
//
// - Each ```js block runs on its own in a fresh `node`, in a scratch folder
//   where `require('irsdk-addon')` finds this package. A block that uses
//   `irsdk` without requiring the package gets `const irsdk =
//   require('irsdk-addon')` in front. A stand-in started by this test is
//   publishing meanwhile.
// - A block that ends by itself must exit with code 0 within RUN_MS. One
//   still running then (a timer, a watcher) must not have failed; it is
//   ended and passes. Output on stderr is allowed (a warning is an example
//   too), an uncaught error is not: it exits with code 1.
// - A block that reads `DriverInfo` (the watcher example, the dashboard a
//   user starts from) must print a driver's or team's name of the stand-in.
// - A block that opens `session.ibt` finds one in its folder: a second of
//   the stand-in, recorded with `irsdk-record --ibt` before the block runs.
// - In ```sh blocks, lines that run this package's commands (`npx irsdk-…`)
//   run one after another in the scratch folder, as `node bin/<command>.js`,
//   for at most RUN_MS, then get Ctrl-C; each must exit 0. `irsdk-sim` lines
//   run without the test's stand-in (they publish their own), the others
//   with it. Lines that install, build or run the test suites are left out.
// - Every ```js and ```ts block also type-checks with `tsc --strict`
//   (types.test.js); ```ts blocks only type-check.
// - A block that must not run (a fragment, Windows-only code) uses another
//   info string, such as ```javascript.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk, packageRoot } = require('./helpers');
const { readmeExamples, exampleSource } = require('./readme-examples');
const { startSimulator } = require('../../lib/sim/simulator');

const RUN_MS = 3000;
const POSIX = process.platform !== 'win32';

// A scratch folder whose node_modules/irsdk-addon hands over this package
// (a forwarding module rather than a link, which Windows may not allow).
function scratchFolder(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-readme-'));
  const installed = path.join(dir, 'node_modules', 'irsdk-addon');
  fs.mkdirSync(installed, { recursive: true });
  fs.writeFileSync(path.join(installed, 'index.js'), `module.exports = require(${JSON.stringify(packageRoot)});\n`);
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// Runs `args` in `cwd`; a process still running after RUN_MS gets `signal`.
// Resolves to { code, signal, ended, stdout, stderr }, `ended` telling
// whether it ended by itself.
function run(args, cwd, signal = 'SIGKILL') {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8').on('data', (text) => { stdout += text; });
    child.stderr.setEncoding('utf8').on('data', (text) => { stderr += text; });
    let ended = true;
    const timer = setTimeout(() => { ended = false; child.kill(signal); }, RUN_MS);
    // A process that ignores the signal is killed for good.
    const last = setTimeout(() => child.kill('SIGKILL'), RUN_MS * 3);
    child.on('close', (code, exitSignal) => {
      clearTimeout(timer);
      clearTimeout(last);
      resolve({ code, signal: exitSignal, ended, stdout, stderr });
    });
  });
}

async function withStandIn(body) {
  irsdk.stop();
  const simulator = startSimulator({ cars: 24, replace: POSIX });
  try {
    return await body(simulator);
  } finally {
    simulator.stop();
    await simulator.done;
    irsdk.stop();
  }
}

// A short telemetry file of the stand-in, for the examples that read one.
async function recordTelemetryFile(dir, name) {
  if (fs.existsSync(path.join(dir, name))) return;
  const recorder = path.join(packageRoot, 'bin', 'irsdk-record.js');
  const result = await run([recorder, '--ibt', name, '--duration', '1', '--quiet'], dir);
  assert.equal(result.code, 0, `irsdk-record --ibt failed\n${result.stderr}`);
}

const examples = readmeExamples(['js', 'sh']).filter(({ blocks }) => blocks.length > 0);

test('the README js examples run against the stand-in', { skip: examples.length === 0 && 'no README with examples here' }, async (t) => {
  const dir = scratchFolder(t);
  await withStandIn(async (simulator) => {
    const names = simulator.race.field.flatMap((entry) => [entry.name, entry.team]);
    for (const { name, blocks } of examples) {
      for (const [i, block] of blocks.entries()) {
        if (block.lang !== 'js') continue;
        await t.test(`${name}:${block.line}`, async () => {
          const file = path.join(dir, `example-${i}.js`);
          fs.writeFileSync(file, exampleSource(block.code));
          if (block.code.includes('session.ibt')) await recordTelemetryFile(dir, 'session.ibt');
          const result = await run([file], dir);
          const output = `stdout:\n${result.stdout}\nstderr:\n${result.stderr}`;
          if (result.ended) assert.equal(result.code, 0, output);
          if (block.code.includes('DriverInfo')) {
            assert.ok(names.some((driver) => result.stdout.includes(driver)), `names no driver or team\n${output}`);
          }
        });
      }
    }
  });
});

// `npx irsdk-sim --cars 40` becomes `node <package>/bin/irsdk-sim.js --cars 40`.
function commandLines(code) {
  return code.split('\n')
    .map((line) => line.replace(/\s+#.*$/, '').trim())
    .filter((line) => /^npx irsdk-(sim|watch|record)\b/.test(line))
    .map((line) => {
      const [, command, ...args] = line.split(/\s+/);
      return { line, command, args };
    });
}

const shellLines = examples.flatMap(({ name, blocks }) => blocks
  .filter((block) => block.lang === 'sh')
  .flatMap((block) => commandLines(block.code).map((command) => ({ ...command, where: `${name}:${block.line}` }))));

test('the README command lines run and stop on Ctrl-C', { skip: (!POSIX && 'Ctrl-C is POSIX-only here') || (shellLines.length === 0 && 'no command lines') }, async (t) => {
  const dir = scratchFolder(t);
  for (const { line, command, args, where } of shellLines) {
    await t.test(`${where}: ${line}`, async () => {
      const argv = [path.join(packageRoot, 'bin', `${command}.js`), ...args];
      const publishes = command === 'irsdk-sim';
      irsdk.stop();
      const result = publishes ? await run(argv, dir, 'SIGINT') : await withStandIn(() => run(argv, dir, 'SIGINT'));
      assert.equal(result.code, 0, `exit ${result.code} (${result.signal})\nstdout:\n${result.stdout.slice(-2000)}\nstderr:\n${result.stderr}`);
    });
  }
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false, 'no command left a block behind');
});

// The README's figures of the stand-in, against its catalogue.
test('the README counts the stand-in\'s variables and per-car arrays as its catalogue has them', (t) => {
  const readme = readmeExamples([]).find(({ name }) => name === 'README.md');
  // A packed copy (the Windows leg) has no repository README; a clone must.
  const inClone = fs.existsSync(path.join(packageRoot, '..', '..', '.git'));
  if (!readme) {
    assert.ok(!inClone, 'the repository README is missing from the clone');
    return t.skip('no repository README here');
  }
  const { catalogue, CAR_SLOTS } = require('../../lib/sim/catalogue');
  const text = fs.readFileSync(readme.file, 'utf8').replace(/\s+/g, ' ');
  const figures = /`irsdk-sim` publishes a stand-in block under the simulator's names: (\d+) variables of all six types \(the nineteen of `getSnapshot` among them, (\d+) per-car arrays of (\d+)\)/.exec(text);
  assert.ok(figures, 'the README describes the stand-in\'s catalogue');
  const [, variables, arrays, slots] = figures.map(Number);
  assert.equal(variables, catalogue.length, 'variables');
  assert.equal(arrays, catalogue.filter((v) => v.count === CAR_SLOTS).length, 'per-car arrays');
  assert.equal(slots, CAR_SLOTS);
});
