#!/usr/bin/env node
'use strict';
// Reading a telemetry file: a 30-minute session at 60 Hz (108,000 samples
// of about 10 KB) iterated with records(), 20 variables decoded from each,
// against fs.readSync of the same bytes in the same chunks (the floor).
//   node bench/ibt.js [--samples N] [--runs N] [--keep FILE]
// The file is written once into the system's temporary directory with the
// package's writer, read once to bring it into the page cache, then timed.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseArgs } = require('node:util');

const { createTelemetryFileWriter } = require('../lib/ibt/writer');
const { openTelemetryFile } = require('../lib/ibt/reader');
const { typeNamed } = require('../lib/types');

const { values: flags } = parseArgs({
  options: { samples: { type: 'string' }, runs: { type: 'string' }, keep: { type: 'string' } },
});
const SAMPLES = Number(flags.samples ?? 108000);
const RUNS = Number(flags.runs ?? 5);
const CHUNK = 4 << 20; // the reader's chunk
const log = (text) => process.stderr.write(`${text}\n`);

// A layout like the simulator's: some 250 scalars and 36 per-car arrays of
// 64, about 10 KB a sample. The 20 decoded are what a lap analysis reads.
const DECODED = [
  'SessionTime', 'Lap', 'LapCurrentLapTime', 'LapDist', 'LapDistPct', 'Speed', 'RPM', 'Gear', 'Throttle', 'Brake',
  'Clutch', 'SteeringWheelAngle', 'FuelLevel', 'LatAccel', 'LongAccel', 'VertAccel', 'Yaw', 'Pitch', 'Roll', 'CarIdxPosition',
];
function benchLayout() {
  const variables = [];
  let offset = 0;
  const add = (name, type, count = 1) => {
    variables.push({ name, description: `${name} for the benchmark`, unit: '', type, count, offset });
    offset += typeNamed(type).width * count;
  };
  add('SessionTime', 'double');
  add('Lap', 'int');
  add('Gear', 'int');
  for (const name of DECODED.slice(1)) if (!['Lap', 'Gear', 'CarIdxPosition'].includes(name)) add(name, 'float');
  for (let i = 0; variables.length < 250; i++) add(`Scalar${i}`, ['float', 'int', 'bool', 'double'][i % 4]);
  add('CarIdxPosition', 'int', 64);
  for (let i = 0; i < 35; i++) add(`CarIdxArray${i}`, i % 3 === 0 ? 'int' : 'float', 64);
  return { variables, bufferLength: Math.ceil(offset / 16) * 16 };
}

function writeFile(file) {
  const { variables, bufferLength } = benchLayout();
  const writer = createTelemetryFileWriter(file, { tickRate: 60, bufferLength, variables, sessionInfo: 'WeekendInfo:\n TrackName: bench\n' });
  const sample = Buffer.alloc(bufferLength);
  for (let i = 0; i < bufferLength; i++) sample[i] = (i * 37) & 0x7f;
  const at = (name) => variables.find((v) => v.name === name).offset;
  for (let i = 0; i < SAMPLES; i++) {
    sample.writeDoubleLE(i / 60, at('SessionTime'));
    sample.writeInt32LE(1 + Math.floor(i / 5400), at('Lap'));
    sample.writeFloatLE(40 + (i % 600) / 10, at('Speed'));
    writer.append(sample);
  }
  writer.close();
  return bufferLength;
}

// fs.readSync of the samples, chunk by chunk, as records() reads them.
function readFloor(file) {
  const opened = openTelemetryFile(file);
  const { count, layout: { bufferLength } } = opened;
  opened.close();
  const fd = fs.openSync(file, 'r');
  const perChunk = Math.floor(CHUNK / bufferLength);
  const chunk = Buffer.alloc(perChunk * bufferLength);
  const start = fs.statSync(file).size - count * bufferLength;
  let bytes = 0;
  for (let first = 0; first < count; first += perChunk) {
    const length = Math.min(perChunk, count - first) * bufferLength;
    bytes += fs.readSync(fd, chunk, 0, length, start + first * bufferLength);
  }
  fs.closeSync(fd);
  return bytes;
}

function decodeAll(file, names) {
  const opened = openTelemetryFile(file);
  let sum = 0;
  for (const values of opened.records(names)) sum += values.Speed;
  const bytes = opened.count * opened.layout.bufferLength;
  opened.close();
  if (!Number.isFinite(sum)) throw new Error('the decoded values are wrong');
  return bytes;
}

function timed(fn) {
  const start = process.hrtime.bigint();
  const bytes = fn();
  return { seconds: Number(process.hrtime.bigint() - start) / 1e9, bytes };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function main() {
  const file = flags.keep ?? path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-bench-ibt-')), 'session.ibt');
  try {
    if (!flags.keep || !fs.existsSync(file)) {
      log(`writing ${SAMPLES} samples to ${file}`);
      const { seconds } = timed(() => writeFile(file) * SAMPLES);
      log(`  written in ${seconds.toFixed(2)} s`);
    }
    readFloor(file); // into the page cache
    const floor = [];
    const decoded = [];
    let bytes = 0;
    for (let run = 0; run < RUNS; run++) {
      const a = timed(() => readFloor(file));
      const b = timed(() => decodeAll(file, DECODED));
      floor.push(a.seconds);
      decoded.push(b.seconds);
      bytes = b.bytes;
      log(`  run ${run + 1}: fs.readSync ${a.seconds.toFixed(3)} s, records() with 20 variables ${b.seconds.toFixed(3)} s`);
    }
    const MB = bytes / 1e6;
    const f = median(floor);
    const d = median(decoded);
    const all = timed(() => decodeAll(file)); // every variable, once
    console.log(`file: ${SAMPLES} samples of ${bytes / SAMPLES} bytes, ${MB.toFixed(0)} MB; median of ${RUNS} runs`);
    console.log(`fs.readSync, 4 MiB chunks (floor): ${f.toFixed(3)} s, ${(MB / f).toFixed(0)} MB/s`);
    console.log(`records(), 20 variables decoded:  ${d.toFixed(3)} s, ${(MB / d).toFixed(0)} MB/s, ${(SAMPLES / d / 1e3).toFixed(0)}k samples/s (${(d / f).toFixed(2)}x the floor)`);
    console.log(`records(), every variable (${benchLayout().variables.length}): ${all.seconds.toFixed(3)} s, ${(MB / all.seconds).toFixed(0)} MB/s`);
  } finally {
    if (!flags.keep) fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
}

main();
