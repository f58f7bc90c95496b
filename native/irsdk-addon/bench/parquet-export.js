#!/usr/bin/env node
'use strict';
// Exporting a telemetry file as Parquet (irsdk-ibt export): a file of
// 1,000,000 samples of 20 variables (about 4.6 hours at 60 Hz), exported
// whole, against two floors that share none of the export's encoding: a
// pass over the same file through the formats registry (what the export
// reads), and fs.readSync of its bytes in 4 MiB chunks.
//   node bench/parquet-export.js [--samples N] [--runs N]
// Rounds of the three interleave in one process, so the shared machine's
// load falls on all alike; the medians are printed.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseArgs } = require('node:util');

const { createTelemetryFileWriter } = require('../lib/ibt/writer');
const { FORMATS } = require('../lib/formats');
const { exportParquet } = require('../lib/analysis/parquet-export');
const { typeNamed } = require('../lib/types');

const { values: flags } = parseArgs({ options: { samples: { type: 'string' }, runs: { type: 'string' } } });
const SAMPLES = Number(flags.samples ?? 1e6);
const RUNS = Number(flags.runs ?? 5);
const log = (text) => process.stderr.write(`${text}\n`);

// What a lap analysis reads: 20 variables of four types.
const VARIABLES = [
  ['SessionTime', 'double'], ['SessionTick', 'int'], ['Lap', 'int'], ['LapCurrentLapTime', 'float'], ['LapDist', 'float'],
  ['LapDistPct', 'float'], ['Speed', 'float'], ['RPM', 'float'], ['Gear', 'int'], ['Throttle', 'float'], ['Brake', 'float'],
  ['Clutch', 'float'], ['SteeringWheelAngle', 'float'], ['FuelLevel', 'float'], ['LatAccel', 'float'], ['LongAccel', 'float'],
  ['Yaw', 'float'], ['Pitch', 'float'], ['Roll', 'float'], ['OnPitRoad', 'bool'],
];

function writeFile(file) {
  const variables = [];
  let offset = 0;
  for (const [name, type] of VARIABLES) {
    variables.push({ name, description: name, unit: '', type, count: 1, offset });
    offset += typeNamed(type).width;
  }
  const bufferLength = Math.ceil(offset / 16) * 16;
  const writer = createTelemetryFileWriter(file, { tickRate: 60, bufferLength, variables, sessionInfo: 'WeekendInfo:\n TrackName: bench\n' });
  const sample = Buffer.alloc(bufferLength);
  const view = new DataView(sample.buffer, sample.byteOffset, bufferLength);
  for (let i = 0; i < SAMPLES; i++) {
    // Values that move as a car's do, so the encodings meet real variety.
    variables.forEach(({ type, offset: at }, v) => {
      const x = Math.sin(i / (50 + v)) * (100 + v);
      if (type === 'double') view.setFloat64(at, i / 60, true);
      else if (type === 'int') view.setInt32(at, v === 1 ? i : Math.floor(i / 5400) + (v === 8 ? Math.round(x / 40) : 0), true);
      else if (type === 'bool') view.setUint8(at, (i % 5400) < 300 ? 1 : 0);
      else view.setFloat32(at, x, true);
    });
    writer.append(sample);
  }
  writer.close();
  return bufferLength;
}

// What the export reads: the samples in chunks, through the registry.
async function registryPass(file) {
  let frames = 0;
  for await (const record of FORMATS.ibt.read(file, { frames: 'chunks' })) if (record.type === 'frames') frames += record.count;
  return frames;
}

function rawPass(file) {
  const fd = fs.openSync(file, 'r');
  const chunk = Buffer.alloc(4 << 20);
  let bytes = 0;
  for (let n; (n = fs.readSync(fd, chunk, 0, chunk.length, null)) > 0;) bytes += n;
  fs.closeSync(fd);
  return bytes;
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-bench-parquet-'));
  try {
    const file = path.join(dir, 'bench.ibt');
    log(`writing ${SAMPLES} samples of ${VARIABLES.length} variables`);
    const bufferLength = writeFile(file);
    rawPass(file);
    const times = { export: [], registry: [], raw: [] };
    let parquetBytes = 0;
    let heap = 0;
    for (let run = 0; run < RUNS; run++) {
      const out = path.join(dir, `out-${run}`);
      let t = performance.now();
      const [written] = await exportParquet([file], out);
      times.export.push(performance.now() - t);
      parquetBytes = fs.statSync(written.path).size;
      heap = Math.max(heap, process.memoryUsage().rss);
      fs.rmSync(out, { recursive: true });
      t = performance.now();
      await registryPass(file);
      times.registry.push(performance.now() - t);
      t = performance.now();
      rawPass(file);
      times.raw.push(performance.now() - t);
      log(`run ${run + 1}: export ${times.export.at(-1).toFixed(0)} ms, registry ${times.registry.at(-1).toFixed(0)} ms, raw ${times.raw.at(-1).toFixed(1)} ms`);
    }
    const rate = (ms) => Math.round(SAMPLES / (ms / 1000));
    const figures = {
      samples: SAMPLES,
      variables: VARIABLES.length,
      sampleBytes: bufferLength,
      runs: RUNS,
      exportMs: Math.round(median(times.export)),
      exportSamplesPerSecond: rate(median(times.export)),
      registryPassMs: Math.round(median(times.registry)),
      registrySamplesPerSecond: rate(median(times.registry)),
      rawReadMs: Number(median(times.raw).toFixed(1)),
      ibtBytes: fs.statSync(file).size,
      parquetBytes,
      peakRssMiB: Math.round(heap / (1 << 20)),
    };
    process.stdout.write(`${JSON.stringify(figures, null, 2)}\n`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exitCode = 1;
});
