#!/usr/bin/env node
'use strict';
// Comparing two laps: `irsdk-ibt compare FILE:A FILE:B` as a user runs it
// (the whole command, node's start included), and the library alone
// (readLaps of the file, then compareLaps), on a race of the stand-in at
// 60 Hz with 20 variables, as a telemetry file and as a recording. The
// floors, which share none of the work: a node that starts and does
// nothing (for the command), and reading the file's bytes (for the
// library). Rounds of each case and its floor alternate in one process.
//   node bench/compare.js [--runs N] [--laps N]

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { parseArgs } = require('node:util');

const { createStandInFrames } = require('../lib/sim/frames');
const { sessionText } = require('../lib/sim/session-text');
const { FORMATS } = require('../lib/formats');
const { readLaps, findLap, compareLaps } = require('../lib/laps');

const { values: flags } = parseArgs({ options: { runs: { type: 'string' }, laps: { type: 'string' } } });
const RUNS = Number(flags.runs ?? 15);
const LAPS = Number(flags.laps ?? 5);
const HZ = 60;
const VARIABLES = [
  'SessionTime', 'SessionTick', 'Lap', 'LapCurrentLapTime', 'LapDist', 'LapDistPct', 'OnPitRoad', 'PlayerCarIdx',
  'CarIdxOnPitRoad', 'CarIdxTrackSurface', 'Speed', 'Throttle', 'Brake', 'Gear', 'SteeringWheelAngle', 'RPM',
  'FuelLevel', 'Clutch', 'LatAccel', 'LongAccel',
];
const log = (text) => process.stderr.write(`${text}\n`);
const command = path.join(__dirname, '..', 'bin', 'irsdk-ibt.js');

// The race through both formats' writers at once.
async function writeFiles(dir) {
  const files = { ibt: path.join(dir, 'race.ibt'), recording: path.join(dir, 'race.ndjson.gz') };
  const standIn = createStandInFrames({ cars: 6, laps: LAPS, hz: HZ, variables: VARIABLES });
  const session = { text: sessionText(standIn.race), version: 1 };
  const writers = Object.entries(files).map(([name, file]) => FORMATS[name].createWriter(file, { layout: standIn.catalogue, session }));
  let frame = 0;
  for (; standIn.race.state < 5; frame++) {
    const bytes = standIn.next();
    for (const writer of writers) writer.frame((frame * 1000) / HZ, standIn.race.tick, bytes);
  }
  for (const writer of writers) await writer.close((frame * 1000) / HZ);
  return { files, frames: frame, variables: standIn.catalogue.variables.length };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

async function timed(fn) {
  const start = performance.now();
  await fn();
  return performance.now() - start;
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-bench-compare-'));
  try {
    const { files, frames, variables } = await writeFiles(dir);
    const laps = (await readLaps(files.ibt)).laps.filter((lap) => lap.whole).map((lap) => lap.lap);
    const [a, b] = laps;
    const sizes = Object.entries(files).map(([format, file]) => `${format} ${(fs.statSync(file).size / 1e6).toFixed(1)} MB`).join(', ');
    log(`${frames} samples at ${HZ} Hz (${(frames / HZ / 60).toFixed(1)} min), ${variables} variables (${sizes}); laps ${a} and ${b}`);
    const results = {};
    const add = (name, ms) => (results[name] ??= []).push(ms);
    for (let run = 0; run < RUNS; run++) {
      for (const [format, file] of Object.entries(files)) {
        add(`command, ${format}`, await timed(() => spawnSync(process.execPath, [command, 'compare', `${file}:${a}`, `${file}:${b}`], { stdio: 'ignore' })));
        add('floor: node starting, doing nothing', await timed(() => spawnSync(process.execPath, ['-e', '0'], { stdio: 'ignore' })));
        add(`library, ${format}`, await timed(async () => {
          const lapFile = await readLaps(file, { vars: ['Speed', 'Throttle', 'Brake', 'Gear', 'SteeringWheelAngle'] });
          compareLaps(lapFile, findLap(lapFile, a), lapFile, findLap(lapFile, b));
        }));
        add(`floor: reading the ${format}'s bytes`, await timed(() => fs.promises.readFile(file)));
      }
      const lapFile = await readLaps(files.ibt, { vars: ['Speed', 'Throttle', 'Brake', 'Gear', 'SteeringWheelAngle'] });
      add('compareLaps alone (file read)', await timed(() => compareLaps(lapFile, findLap(lapFile, a), lapFile, findLap(lapFile, b))));
    }
    for (const [name, values] of Object.entries(results)) {
      process.stdout.write(`${name.padEnd(40)} median ${median(values).toFixed(1).padStart(7)} ms  (min ${Math.min(...values).toFixed(1)}, max ${Math.max(...values).toFixed(1)}, ${values.length} runs)\n`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main();
