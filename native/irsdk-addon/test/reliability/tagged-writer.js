'use strict';
// Plays a simulator that writes as fast as it can into the tagged block of
// argv[4] buffers: each tick fills the oldest buffer, every value of it,
// from its last byte back to its first (so that a reader's copy, which runs
// forwards, meets the writer if it is overtaken), and only then raises that
// buffer's tick count. With argv[3] "spin" it writes no values and raises
// the tick counts without pause, so that they move during every read, and
// says its buffers have INT32_MAX bytes. Runs for argv[2] milliseconds,
// prints "ready" once the block exists and its tick count at the end, and
// removes the block when its stdin closes.
const { publish, HEADER, DESCRIPTOR_SIZE, HEADER_SIZE } = require('../../lib/sim/publisher');
const { typeNamed } = require('../../lib/types');
const { VARIABLES, raw, tag, description } = require('./tagged-block');

const duration = Number(process.argv[2] ?? 5000);
const spin = process.argv[3] === 'spin';
const BUFFERS = Number(process.argv[4] ?? 4);
const block = publish(description(BUFFERS), { replace: true });
const { plan, bytes } = block;
const memory = bytes.buffer;

const ARRAYS = Object.fromEntries(VARIABLES.map(({ type }) => [type, typeNamed(type).array]));
const views = plan.bufferOffsets.map((bufferOffset) => plan.variables.map((v, i) =>
  new ARRAYS[VARIABLES[i].type](memory, bytes.byteOffset + bufferOffset + v.dataOffset, v.count)));
const ticks = new Int32Array(memory, bytes.byteOffset + HEADER_SIZE, (DESCRIPTOR_SIZE / 4) * BUFFERS);

// One loop per array class, so that each store site sees one class only
// (a mixed site is several times slower, and a slow writer rarely meets a
// reader).
const fill = {
  Float64Array: (a, t) => { for (let e = a.length - 1; e >= 0; e--) a[e] = t + e + 0.25; },
  Int32Array: (a, t) => { for (let e = a.length - 1; e >= 0; e--) a[e] = t + e; },
  bitField: (a, t) => { for (let e = a.length - 1; e >= 0; e--) a[e] = 0x80000000 | (t + e); },
  Float32Array: (a, t) => { for (let e = a.length - 1; e >= 0; e--) a[e] = t + e; },
  Int8Array: (a, t) => { for (let e = a.length - 1; e >= 0; e--) a[e] = (t + e) & 0x7f; },
  Uint8Array: (a, t) => { for (let e = a.length - 1; e >= 0; e--) a[e] = (t + e) & 1; },
};
const fillers = VARIABLES.map((v) => (v.type === 'bitField' ? fill.bitField : fill[ARRAYS[v.type].name]));
// The loops above must write what the tagged block says.
for (const [i, v] of VARIABLES.entries()) {
  const probe = new ARRAYS[v.type](v.count);
  fillers[i](probe, tag(12345));
  probe.forEach((value, e) => {
    if (value !== new ARRAYS[v.type]([raw(v.type, 12345, e)])[0]) throw new Error(`writer disagrees on ${v.name}`);
  });
}

function writeTick(tick) {
  const buffer = tick % BUFFERS;
  const variables = views[buffer];
  const t = tag(tick);
  for (let i = variables.length - 1; i >= 0; i--) fillers[i](variables[i], t);
  ticks[(DESCRIPTOR_SIZE / 4) * buffer] = tick;
}

if (spin) bytes.writeInt32LE(0x7fffffff, HEADER.bufferLength);
for (let tick = 1; tick <= BUFFERS; tick++) writeTick(tick);
process.stdout.write('ready\n');
const end = Date.now() + duration;
let tick = BUFFERS + 1;
while (Date.now() < end) {
  for (let i = 0; i < 256; i++, tick++) {
    if (spin) ticks[(DESCRIPTOR_SIZE / 4) * (tick % BUFFERS)] = tick;
    else writeTick(tick);
  }
}
process.stdout.write(`${JSON.stringify({ ticks: tick })}\n`);
process.stdin.resume();
process.stdin.on('end', () => { block.remove(); process.exit(0); });
