'use strict';
// Plays a simulator that writes as fast as it can: each tick fills the
// oldest data buffer and then raises its tick count; now and then it drops
// records from variableCount and restores them, and rewrites the session
// text with another length. Runs for argv[2] milliseconds, prints "ready"
// once the block exists and its tick count at the end.
const { publish } = require('../../lib/sim/publisher');
const { HEADER, DESCRIPTOR, DESCRIPTOR_SIZE, descriptorOffset, writeSessionInfo } = require('../../lib/block-layout');
const { typeNamed } = require('../../lib/types');
const { NAMES, TYPES, DROPPED, description, valueAt } = require('./concurrency-block');

const duration = Number(process.argv[2] ?? 5000);
const block = publish(description(), { replace: true });
const { plan, bytes } = block;
const memory = bytes.buffer;

// One typed view per variable and buffer, so each value is a single store.
const views = plan.bufferOffsets.map((bufferOffset) => plan.variables.map((v) => {
  const Type = typeNamed(TYPES[v.name] ?? 'float').array;
  return new Type(memory, bytes.byteOffset + bufferOffset + v.dataOffset, v.count);
}));
const ticks = new Int32Array(memory, bytes.byteOffset + descriptorOffset(0), DESCRIPTOR_SIZE / 4 * plan.bufferOffsets.length);
const header = new Int32Array(memory, bytes.byteOffset, descriptorOffset(0) / 4);
const at = (field) => HEADER[field] / 4;  // a header field's index in `header`

function writeTick(tick) {
  const buffer = tick % plan.bufferOffsets.length;
  views[buffer].forEach((values, variable) => {
    for (let element = 0; element < values.length; element++) {
      values[element] = TYPES[NAMES[variable]] === 'bool'
        ? (tick + element) & 1 : valueAt(variable, element, tick);
    }
  });
  ticks[(DESCRIPTOR_SIZE * buffer + DESCRIPTOR.tickCount) / 4] = tick;
}

function writeSession(tick) {
  const text = `session ${tick}\n${'lap: '.repeat(tick % 300)}\n`;
  writeSessionInfo(block.bytes, plan, text, { bump: false });
}

for (let tick = 1; tick <= 4; tick++) writeTick(tick);
process.stdout.write('ready\n');
const end = Date.now() + duration;
let tick = 5;
for (; Date.now() < end; ) {
  for (let i = 0; i < 64; i++, tick++) {
    writeTick(tick);
    if (tick % 16 === 0) writeSession(tick);
  }
  header[at('variableCount')] = NAMES.length - ((tick >> 6) & 1 ? DROPPED : 0);
}
header[at('variableCount')] = NAMES.length;
process.stdout.write(`${JSON.stringify({ ticks: tick })}\n`);
// Keep the block until the test is done reading.
process.stdin.resume();
process.stdin.on('end', () => { block.remove(); process.exit(0); });
