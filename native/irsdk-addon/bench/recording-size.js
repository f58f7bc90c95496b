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

const { planBlock, writeVariable, layoutOf } = require('../lib/block-layout');
const { createRace, stepRace } = require('../lib/sim/race');
const { variableRecords, catalogueValues } = require('../lib/sim/catalogue');
const { elementValue } = require('../lib/sim/live-block');
const { createRecordingWriter, readRecording } = require('../lib/recording');

const { values: flags } = parseArgs({ options: { minutes: { type: 'string', default: '2' }, cars: { type: 'string', default: '24' } } });
const minutes = Number(flags.minutes);
const HZ = 60;

const records = variableRecords();
const plan = planBlock({ variables: records, buffers: 1 });
const frame = Buffer.alloc(plan.size);
const { bufferOffsets: [start], bufferSize } = plan;
const layout = layoutOf(plan, 1);
const catalogue = { ...layout, variables: layout.variables.map((v, i) => ({ ...records[i], ...v })) };

function writeFrame(values) {
  plan.variables.forEach((v, i) => {
    const value = values[i];
    writeVariable(frame, plan, 0, i, Array.isArray(value) ? value.map((e) => elementValue(v.type, e)) : elementValue(v.type, value));
  });
  return frame.subarray(start, start + bufferSize);
}

async function main() {
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-size-')), 'stand-in.ndjson.gz');
  const race = createRace({ cars: Number(flags.cars) });
  // Past the grid, into the race.
  for (let i = 0; i < 10 * HZ; i++) stepRace(race, 1 / HZ);
  const writer = createRecordingWriter(file, { catalogue });
  const frames = Math.round(minutes * 60 * HZ);
  const kept = [];
  let writeNs = 0n;
  for (let i = 0; i < frames; i++) {
    stepRace(race, 1 / HZ);
    const bytes = writeFrame(catalogueValues(race));
    if (i % 97 === 0) kept.push([i, Buffer.from(bytes)]);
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
    const expected = kept.find(([i]) => i === read);
    if (expected && !expected[1].equals(record.bytes)) mismatches++;
    read++;
  }
  const readNs = process.hrtime.bigint() - t0;
  fs.rmSync(path.dirname(file), { recursive: true, force: true });

  console.log(`stand-in, ${flags.cars} cars, ${records.length} variables, ${bufferSize}-byte frames, ${frames} frames at ${HZ} Hz`);
  console.log(`recording: ${size} bytes = ${(size / minutes / 1e6).toFixed(3)} MB per minute (${(size / frames).toFixed(0)} bytes per frame)`);
  console.log(`writer: ${(Number(writeNs) / frames / 1000).toFixed(1)} us per frame; reader: ${(Number(readNs) / frames / 1000).toFixed(1)} us per frame`);
  console.log(`read back: ${read} frames, ${kept.length} compared, ${mismatches} differ`);
  if (read !== frames || mismatches > 0) process.exitCode = 1;
}

main();
