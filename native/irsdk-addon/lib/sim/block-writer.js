'use strict';
// A published block that is written like the simulator's: each frame fills
// the next of the rotating data buffers completely and only then raises that
// buffer's tick count, so a reader that takes the buffer with the greatest
// tick count never takes a half-written one.

const {
  publish, planBlock, writeBlock, writeSessionInfo, descriptorOffset, HEADER, typeCode, viewOf,
} = require('./publisher');

const { typeOfCode, typeNamed } = require('../types');

const BUFFERS = 4;
const BOOL = typeNamed('bool');

// Turns any value into a number the element's type writes, so that a
// value of the wrong kind (from a damaged recording, say) is written as 0,
// not thrown; the type's writer wraps a number into its range, and a bool
// is 1 for any true value.
function fitted(type, value) {
  const n = typeof value === 'boolean' ? Number(value) : typeof value === 'number' ? value : 0;
  return type === BOOL ? Number(Boolean(n)) : n;
}
const elementValue = (code, value) => fitted(typeOfCode(code), value);

// A value as the layout writer takes it, every element made to fit. A
// variable without one keeps the zeros a block starts with: a replay's
// block gets its bytes from the frames, and writing each element of each
// variable would take as long as the variables are, which overlapping
// records make far longer than the buffer.
function initialValue(code, count, value) {
  if (value === undefined) return undefined;
  if (Array.isArray(value)) return Array.from({ length: Math.max(count, 1) }, (_, i) => elementValue(code, value[i]));
  return elementValue(code, value);
}

// Publishes `variables` ({name, description, unit, type, count}) with
// `sessionInfo`, `values` (the first frame, in every buffer) and `tickRate`
// (frames per second) and returns the writer. Variables with an `offset`
// sit there, in buffers of `bufferLength` bytes (as a recording laid them
// out); `size` keeps room for a larger layout later (relayout). Throws the
// publisher's error when a block exists already.
function openLiveBlock({
  variables, values = [], sessionInfo = '', sessionCapacity = 0, connected = true, replace = false,
  tickRate = 60, bufferLength, size,
}) {
  const describe = (table, rate, length, first = []) => ({
    status: connected ? 1 : 0,
    tickRate: Math.round(rate),
    buffers: BUFFERS,
    tickCounts: new Array(BUFFERS).fill(0),
    variables: table.map((variable, i) => ({
      ...variable, value: initialValue(typeCode(variable.type ?? 'float'), variable.count ?? 1, first[i]),
    })),
    bufferLength: length,
    sessionInfo,
    sessionCapacity,
  });
  const block = publish(describe(variables, tickRate, bufferLength, values), { replace, size });
  let { plan } = block;
  let tick = 0;
  let newest = 0; // the buffer written last
  let session = sessionInfo;
  let open = true;

  let tickView = null;
  const ticks = () => {
    if (!tickView || tickView.buffer !== block.bytes.buffer) {
      tickView = new Int32Array(block.bytes.buffer, block.bytes.byteOffset, descriptorOffset(BUFFERS) / 4);
    }
    return tickView;
  };

  // Makes the buffer after the newest hold `write(bytes, buffer)`'s bytes
  // and then gives it tick count `next`: every frame the stand-in and the
  // replays publish goes through here, once per frame. Readers take the
  // buffer of the greatest count that is not negative (buffer 0 when none
  // is), so while a buffer is written, another one must win. When `next`
  // does not rise above the newest (a recording whose simulator started
  // again), the buffer being written goes to -1 first and the others just
  // below `next` (or to -1) before it gets `next`, as a new simulator's
  // would be. An atomic store keeps a tick count behind the bytes it
  // announces, and the event is signalled once the count is there.
  function publishBuffer(next, write) {
    const counts = ticks();
    const countOf = (b) => descriptorOffset(b) / 4;
    const count = next | 0;
    const back = count <= tick;
    let target = (newest + 1) % BUFFERS;
    // With every count negative, readers take buffer 0: it must not be the
    // one being written.
    if (back && count <= 0 && target === 0) target = 1;
    if (back) Atomics.store(counts, countOf(target), -1);
    write(block.bytes, target);
    if (back) for (let b = 0; b < BUFFERS; b++) if (b !== target) Atomics.store(counts, countOf(b), Math.max(count - 1, -1));
    Atomics.store(counts, countOf(target), count);
    newest = target;
    tick = count;
    block.signal();
  }

  // Writes variable `index` of the plan at `start` (from bytes' first byte)
  // through `view`, over the memory of `bytes`.
  function writeValue(bytes, view, start, index, value) {
    const v = plan.variables[index];
    const type = typeOfCode(v.type);
    const { width, write } = type;
    const at = start + v.dataOffset;
    const count = Math.max(v.count, 1);
    if (Array.isArray(value)) {
      for (let i = 0; i < count; i++) write(view, bytes.byteOffset + at + width * i, fitted(type, i < value.length ? value[i] : 0));
    } else if (value === undefined || value === null) {
      bytes.fill(0, at, at + width * count);
    } else {
      const element = fitted(type, value);
      for (let i = 0; i < count; i++) write(view, bytes.byteOffset + at + width * i, element);
    }
  }

  return {
    get plan() { return plan; },
    get tick() { return tick; },
    get bytes() { return block.bytes; },
    // `values[i]` is the value of variable i: a scalar (repeated over its
    // count), an array, or undefined/null for zero bytes.
    writeFrame(values) {
      if (!open) return;
      publishBuffer(tick + 1, (bytes, target) => {
        const view = viewOf(bytes);
        for (let i = 0; i < plan.variables.length; i++) writeValue(bytes, view, plan.bufferOffsets[target], i, values[i]);
      });
    },
    // Copies one whole data buffer, as a recording holds it, into the next
    // buffer and then gives it tick count `next` (a replay's recorded tick),
    // by default one past the newest.
    writeFrameBytes(frame, next = tick + 1) {
      if (!open) return;
      publishBuffer(next, (bytes, target) => bytes.set(frame.subarray(0, plan.bufferSize), plan.bufferOffsets[target]));
    },
    // Lays the block out anew for another variable table, in place, every
    // buffer holding `values` (as writeFrame takes them) or the raw bytes
    // `frame`, so that no reader meets empty buffers; the tick count goes
    // on. The session text and its counter stay.
    relayout({ variables: table, tickRate: rate = 60, bufferLength: length, values: first, frame }) {
      if (!open) return;
      const counter = block.bytes.readInt32LE(HEADER.sessionInfoUpdate);
      const status = block.bytes[HEADER.status];
      const next = planBlock({ ...describe(table, rate, length, first), sessionInfo: session, sessionInfoUpdate: counter });
      if (next.size > block.bytes.length) throw new RangeError('the new layout does not fit the block');
      next.status = 0;
      next.tickCounts = new Array(BUFFERS).fill(tick | 0);
      // The new block is made in private memory and copied in at once, so
      // that readers meet a half-written one for as short a time as can
      // be; it says it is not connected while it is copied.
      const image = writeBlock(Buffer.alloc(next.size), next);
      if (frame) for (const offset of next.bufferOffsets) image.set(frame.subarray(0, next.bufferSize), offset);
      block.bytes[HEADER.status] = 0;
      block.bytes.set(image, 0);
      block.bytes[HEADER.status] = status;
      plan = next;
    },
    // The counter becomes `version` when given (a replay), else goes one up.
    setSessionInfo(text, version) {
      if (!open || (text === session && version === undefined)) return;
      writeSessionInfo(block.bytes, plan, text, { version });
      session = text;
    },
    setConnected(connected) {
      if (open) block.bytes[HEADER.status] = connected ? 1 : 0;
    },
    // Clears the connected bit first, so a reader still attached to the
    // removed block sees the simulator go.
    close() {
      if (!open) return;
      block.bytes[HEADER.status] = 0;
      open = false;
      block.remove();
    },
  };
}

module.exports = { openLiveBlock, elementValue, BUFFERS };
