'use strict';
// Runs one hostile case in a process of its own: publish, attach, read,
// check; then stop, publish the sound block again and check that it reads
// exactly. Exits 0 when every check held.
const irsdk = require('../..');
const { publish, native } = require('../../lib/sim/publisher');
const { soundDescription, readAll, assertShapes, assertSound } = require('./fixture');
const { cases } = require('./hostile-cases');

const name = process.argv[2];
const testCase = cases.find((c) => c.name === name);
if (!testCase) throw new Error(`no hostile case named "${name}"`);

const open = (description, size) => publish(description, { replace: true, size });

// A block of exactly the given bytes, through the publisher add-on.
function publishRaw({ size, fill }) {
  const bytes = Buffer.from(native.createBlock(size, true));
  native.createEvent(true);
  fill(bytes);
  return { bytes, remove() { native.removeBlock(); native.removeEvent(); } };
}

let block;
if (testCase.raw) {
  block = publishRaw(testCase.raw);
} else {
  block = open(testCase.description ? testCase.description() : soundDescription(), testCase.size);
  // Every byte written, as a publisher of this block does: no sparse pages.
  if (testCase.size) block.bytes.fill(0, block.plan.size);
  if (testCase.edit) testCase.edit(block.bytes, block.plan);
}
if (testCase.change) {
  assertSound(readAll(irsdk));  // attached, and read soundly first
  block = testCase.change(block, open) ?? block;
}

// Twice: the first pass builds the index, the second uses it.
for (let pass = 0; pass < 2; pass++) {
  const results = readAll(irsdk);
  assertShapes(results);
  if (testCase.expect) testCase.expect(results, block.bytes);
}

irsdk.stop();
if (testCase.afterStop) testCase.afterStop(irsdk);
irsdk.stop();
try { block.remove(); } catch { /* removed by the case already */ }
block = open(soundDescription());
assertSound(readAll(irsdk));
irsdk.stop();
block.remove();
process.stdout.write(`ok ${name}\n`);
