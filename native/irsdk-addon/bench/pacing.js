#!/usr/bin/env node
'use strict';
// What the stand-in and the replays cost while they publish: the CPU share
// (user and system time per second of running, after the first 1.5 s of
// loading and reading the file through) of irsdk-sim publishing the
// stand-in at 60 Hz, replaying a recording of it, and replaying a telemetry
// file of it at 1x and 8x. Each case runs --seconds long (1.5 more) in a
// child process and is stopped by SIGINT; rounds of the cases are interleaved, and so are
// the trees given with --root (another checkout of the package, to compare
// with), and the median of the rounds is printed.
//   node bench/pacing.js [--seconds 5] [--rounds 3] [--root DIR ...]
// Run it inside /work/bin/isolated (or with no simulator or stand-in of
// yours running): each case publishes under the simulator's names.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { parseArgs } = require('node:util');

const { createStandInFrames } = require('../lib/sim/frames');
const { FORMATS } = require('../lib/formats');

const { values: flags } = parseArgs({
  options: {
    seconds: { type: 'string', default: '5' }, rounds: { type: 'string', default: '3' }, root: { type: 'string', multiple: true },
  },
});
const SECONDS = Number(flags.seconds);
const ROUNDS = Number(flags.rounds);
const ROOTS = [path.join(__dirname, '..'), ...(flags.root ?? []).map((root) => path.resolve(root))];
const HZ = 60;
const log = (text) => process.stderr.write(`${text}\n`);

// A minute of the stand-in's race, in both formats, written by this tree.
async function writeFiles(dir) {
  const standIn = createStandInFrames({ cars: 24, hz: HZ });
  for (let i = 0; i < 10 * HZ; i++) standIn.next(); // past the grid
  const files = {};
  for (const [name, format] of Object.entries(FORMATS)) {
    files[name] = path.join(dir, name === 'ibt' ? 'race.ibt' : 'race.ndjson.gz');
    const writer = format.createWriter(files[name], { layout: standIn.catalogue, session: { text: 'WeekendInfo:\n TrackName: bench\n', version: 1 } });
    const again = createStandInFrames({ cars: 24, hz: HZ });
    for (let i = 0; i < 70 * HZ; i++) {
      const bytes = again.next();
      if (i >= 10 * HZ) writer.frame((i - 10 * HZ) * (1000 / HZ), i, bytes);
    }
    await writer.close(60000);
  }
  return files;
}

// The CPU share (%) irsdk-sim of `root` takes for `args` once warm.
function cpuOf(root, args) {
  const hook = path.join(__dirname, 'cpu-on-exit.js');
  const child = spawn(process.execPath, ['--require', hook, path.join(root, 'bin', 'irsdk-sim.js'), ...args, '--quiet'], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  setTimeout(() => child.kill('SIGINT'), 1500 + SECONDS * 1000);
  return new Promise((resolve, reject) => {
    child.on('exit', (code) => {
      const line = stderr.split('\n').find((text) => text.startsWith('{"cpuMs"'));
      if (code !== 0 || line === undefined) reject(new Error(`irsdk-sim ${args.join(' ')} exited ${code}: ${stderr}`));
      else {
        const { cpuMs, ms } = JSON.parse(line);
        resolve((100 * cpuMs) / ms);
      }
    });
  });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-pacing-'));
  try {
    const files = await writeFiles(dir);
    const cases = [
      ['stand-in, 60 Hz', []],
      ['recording, 1x', ['--replay', files.recording]],
      ['telemetry file, 1x', ['--replay', files.ibt]],
      ['telemetry file, 8x', ['--replay', files.ibt, '--speed', '8']],
    ];
    const results = new Map();
    for (let round = 0; round < ROUNDS; round++) {
      for (const [what, args] of cases) {
        for (const root of ROOTS) {
          const key = `${what}\t${root}`;
          results.set(key, [...(results.get(key) ?? []), await cpuOf(root, args)]);
        }
      }
      log(`round ${round + 1} of ${ROUNDS} done`);
    }
    process.stdout.write(`CPU share (% of a core), median of ${ROUNDS} rounds of ${SECONDS} s\n`);
    for (const [what] of cases) {
      const shares = ROOTS.map((root) => median(results.get(`${what}\t${root}`)).toFixed(2));
      process.stdout.write(`${what.padEnd(22)}${shares.map((share, i) => `${share}% ${ROOTS.length > 1 ? `(${i === 0 ? 'this tree' : ROOTS[i]})` : ''}`).join('   ')}\n`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exitCode = 1;
});
