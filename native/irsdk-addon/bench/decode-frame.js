'use strict';
// Cost of decoding values in JavaScript from a frame that readFrame copied:
// 20 values through the frame reader (get, one at a time: 20 scalars, and
// 20 names of which some are arrays; values(names)), and decodeFrame (which
// compiles the layout on every call) of the same 20 and of all 300, on the
// benchmark's block.
// Prints nanoseconds per value (the median of 31 samples).
//   node bench/decode-frame.js
// Publishes a block: run it where no simulator or stand-in publishes one.

const irsdk = require('..');
const { publish } = require('../lib/sim/publisher');
const { describeBlock } = require('./fixture');

const SAMPLES = 31;
const ROUNDS = 2000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// Nanoseconds per call of `body`, the median over the samples.
function time(body) {
  for (let i = 0; i < ROUNDS; i++) body(); // warm up
  const samples = [];
  for (let s = 0; s < SAMPLES; s++) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < ROUNDS; i++) body();
    samples.push(Number(process.hrtime.bigint() - start) / ROUNDS);
  }
  return median(samples);
}

function main() {
  irsdk.stop();
  const { description } = describeBlock({ variables: 300 });
  const block = publish(description, { replace: process.platform !== 'win32' });
  try {
    const reader = irsdk.createFrameReader();
    if (reader.read() === null) throw new Error('the module sees no block');
    const { layout } = reader;
    // Twenty names spread over the table, scalars and arrays alike.
    const names = layout.variables.filter((_, i) => i % 15 === 7).map((v) => v.name).slice(0, 20);
    const elements = names.reduce((sum, name) => sum + layout.variables.find((v) => v.name === name).count, 0);
    const scalars = layout.variables.filter((v) => v.count === 1).filter((_, i) => i % 10 === 3).map((v) => v.name).slice(0, 20);
    const bytes = reader.bytes;
    let sink = 0;
    const results = {
      'reader.get, 20 scalars': time(() => { for (const name of scalars) sink += reader.get(name) === undefined ? 0 : 1; }) / scalars.length,
      'reader.get, 20 names': time(() => { for (const name of names) sink += reader.get(name) === undefined ? 0 : 1; }) / names.length,
      'reader.values(20 names)': time(() => { sink += Object.keys(reader.values(names)).length; }) / names.length,
      'decodeFrame, 20 names': time(() => { sink += Object.keys(irsdk.decodeFrame(layout, bytes, names)).length; }) / names.length,
      'decodeFrame, all 300': time(() => { sink += Object.keys(irsdk.decodeFrame(layout, bytes)).length; }) / layout.variables.length,
      'reader.read (the copy)': time(() => { sink += reader.read().length; }),
    };
    console.log(`block: ${layout.variables.length} variables, ${layout.bufferLength}-byte buffers; the 20 names hold ${elements} elements`);
    for (const [what, ns] of Object.entries(results)) {
      console.log(`${what.padEnd(26)} ${ns.toFixed(0).padStart(7)} ns${what.includes('read (') ? ' per call' : ' per value'}`);
    }
    if (sink < 0) console.log(sink);
  } finally {
    block.remove();
    irsdk.stop();
  }
}

main();
