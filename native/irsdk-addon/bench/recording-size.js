'use strict';
// Size of a recording of the stand-in: a race of 24 cars, every variable of
// every frame at 60 Hz, written by the recorder's writer, read back and
// compared byte for byte. Prints bytes per minute and the writer's and
// reader's time per frame.
//   node bench/recording-size.js [--minutes 2] [--cars 24]
// Needs no block: the frames are laid out in private memory.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { parseArgs } = require('node:util');

const { createStandInFrames } = require('../lib/sim/frames');
const { createRecordingWriter } = require('../lib/recording/writer');
const { readRecording } = require('../lib/recording/reader');

const { values: flags } = parseArgs({ options: { minutes: { type: 'string', default: '2' }, cars: { type: 'string', default: '24' } } });
const minutes = Number(flags.minutes);
const HZ = 60;

async function main() {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-size-')), 'stand-in.ndjson.gz');
  const standIn = createStandInFrames({ cars: Number(flags.cars), hz: HZ });
  const { catalogue } = standIn;
  // Past the grid, into the race.
  for (let i = 0; i < 10 * HZ; i++) standIn.next();
  const writer = createRecordingWriter(file, { catalogue });
  const frames = Math.round(minutes * 60 * HZ);
  const kept = [];
  let writeNs = 0n;
  for (let i = 0; i < frames; i++) {
    const bytes = standIn.next();
    kept.push(Buffer.from(bytes));
    const t0 = process.hrtime.bigint();
    writer.frame(i * 1000 / HZ, i + 1, bytes);
    if (i % HZ === HZ - 1) await writer.flush();
    writeNs += process.hrtime.bigint() - t0;
  }
  await writer.close(frames * 1000 / HZ);
  const size = fs.statSync(file).size;

  let read = 0;
  let mismatches = 0;
  const t0 = process.hrtime.bigint();
  for await (const record of readRecording(file)) {
    if (record.type !== 'frame') continue;
    if (!kept[read]?.equals(record.bytes)) mismatches++;
    read++;
  }
  const readNs = process.hrtime.bigint() - t0;
  fs.rmSync(path.dirname(file), { recursive: true, force: true });

  console.log(`stand-in, ${flags.cars} cars, ${catalogue.variables.length} variables, ${catalogue.bufferLength}-byte frames, ${frames} frames at ${HZ} Hz`);
  console.log(`recording: ${size} bytes = ${(size / minutes / 1e6).toFixed(3)} MB per minute (${(size / frames).toFixed(0)} bytes per frame)`);
  console.log(`writer: ${(Number(writeNs) / frames / 1000).toFixed(1)} us per frame; reader: ${(Number(readNs) / frames / 1000).toFixed(1)} us per frame`);
  console.log(`read back: ${read} frames, ${mismatches} differ from what was written`);
  if (read !== frames || mismatches > 0) process.exitCode = 1;
}

main();
