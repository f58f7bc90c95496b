'use strict';
// Lays out a telemetry block the way the simulator does: a header with its
// buffer descriptors, a table of 144-byte variable records, a session text
// region and the rotating data buffers. Used by the publisher, the stand-in,
// the tests and the benchmarks.

const HEADER_SIZE = 48;
const DESCRIPTOR_SIZE = 16;
const RECORD_SIZE = 144;
const NAME_WIDTH = 32;
const DESCRIPTION_WIDTH = 64;
const UNIT_WIDTH = 32;

const { typeOf, typeOfCode } = require('./types');

const HEADER = {
  version: 0,
  status: 4,
  tickRate: 8,
  sessionInfoUpdate: 12,
  sessionInfoLength: 16,
  sessionInfoOffset: 20,
  variableCount: 24,
  variableTableOffset: 28,
  bufferCount: 32,
  bufferLength: 36,
};
// A buffer descriptor's fields, from the descriptor's first byte.
const DESCRIPTOR = { tickCount: 0, dataOffset: 4 };
// A variable record's fields, from the record's first byte.
const RECORD = { type: 0, dataOffset: 4, count: 8, name: 16, description: 48, unit: 112 };
// A variable record's text fields with their widths.
const TEXT_FIELDS = Object.freeze([['name', NAME_WIDTH], ['description', DESCRIPTION_WIDTH], ['unit', UNIT_WIDTH]]);

// Limits on what a block may ask of a reader (the native module keeps the
// same ones): descriptors scanned, records read, elements of one array,
// bytes of one data buffer and elements of one whole-frame result.
const LIMITS = {
  bufferCount: 64, variableCount: 65536, elementCount: 65536, bufferLength: 16 << 20,
  resultElements: 1 << 20,
};

// Offset of buffer descriptor `index` from the block's first byte.
const descriptorOffset = (index) => HEADER_SIZE + DESCRIPTOR_SIZE * index;

const align16 = (n) => Math.ceil(n / 16) * 16;

// The record code of a type given by name or code; a code is written as it
// is, so a block can carry codes no reader knows.
const typeCode = (type) => (typeof type === 'number' ? type : typeOf(type).code);

// Width of one element; an unknown code has none, as readers take it.
const widthOf = (code) => typeOfCode(code).width;

// The bytes of a text field of a variable record. A text longer than the
// field is refused, loudly, rather than cut: a block or a file that carried
// a cut name would publish a variable that no reader finds by the name it
// was given. (A text of exactly the width has no zero byte, which readers
// allow.)
function fieldBytes(text, width, field) {
  const encoded = Buffer.isBuffer(text) ? text : Buffer.from(text ?? '', 'utf8');
  if (encoded.length > width) {
    throw new RangeError(`${field} ${JSON.stringify(String(text))} takes ${encoded.length} bytes, more than its field's ${width}`);
  }
  return encoded;
}

// Checks that the name, description and unit of variable `v` fit their
// fields; throws a RangeError for the first that does not.
function checkRecordTexts(v) {
  for (const [field, width] of TEXT_FIELDS) fieldBytes(v[field], width, field);
}

// Writes a text field: its bytes, then zeros to the field's width.
function writeText(bytes, offset, text, width, field) {
  const encoded = fieldBytes(text, width, field);
  bytes.fill(0, offset, offset + width);
  encoded.copy(bytes, offset);
}

// Computes where everything goes. `description`:
//   status           the status byte (default 1: connected)
//   version          the header's version field (default 2)
//   tickRate         buffers written per second (default 60)
//   sessionInfoUpdate the session text's counter (default 1)
//   buffers          number of data buffers (default 4)
//   tickCounts       tick count per buffer (default 1, 2, 3, ...)
//   variables        [{ name, description, unit, type, count, offset?, value | values }]
//                    offset: where in a data buffer (default: after the
//                    variable before); value: one value or array for every
//                    buffer; values: one per buffer
//   bufferLength     bytes of one data buffer (default: what the variables
//                    need, rounded up to 16)
//   sessionInfo      text or Buffer
//   sessionCapacity  bytes kept for the text (default its length)
function planBlock(description) {
  const variables = (description.variables ?? []).map((variable) => {
    // Checked here, so that a block is refused before it is made.
    checkRecordTexts(variable);
    return { ...variable, type: typeCode(variable.type ?? 'float'), count: variable.count ?? 1 };
  });
  const bufferCount = description.buffers ?? 4;
  const variableTableOffset = align16(HEADER_SIZE + DESCRIPTOR_SIZE * Math.max(bufferCount, 1));
  const session = Buffer.isBuffer(description.sessionInfo)
    ? description.sessionInfo
    : Buffer.from(description.sessionInfo ?? '', 'utf8');
  const sessionInfoOffset = align16(variableTableOffset + RECORD_SIZE * variables.length);
  const sessionCapacity = Math.max(description.sessionCapacity ?? 0, session.length);
  let end = 0;
  for (const variable of variables) {
    variable.dataOffset = Number.isInteger(variable.offset) ? variable.offset : end;
    end = Math.max(end, variable.dataOffset + widthOf(variable.type) * Math.max(variable.count, 1));
  }
  const bufferSize = description.bufferLength ?? align16(Math.max(end, 1));
  if (bufferSize < end) throw new RangeError('the variables do not fit in bufferLength');
  const firstBufferOffset = align16(sessionInfoOffset + sessionCapacity);
  const bufferOffsets = Array.from({ length: Math.max(bufferCount, 1) },
    (_, i) => firstBufferOffset + bufferSize * i);
  return {
    version: description.version ?? 2,
    status: description.status ?? 1,
    tickRate: description.tickRate ?? 60,
    sessionInfoUpdate: description.sessionInfoUpdate ?? 1,
    bufferCount,
    tickCounts: description.tickCounts ?? bufferOffsets.map((_, i) => i + 1),
    variables,
    variableTableOffset,
    session,
    sessionInfoOffset,
    sessionCapacity,
    bufferSize,
    bufferOffsets,
    size: firstBufferOffset + bufferSize * bufferOffsets.length,
  };
}

// A DataView over the whole memory of `bytes` (offsets in it start at
// bytes.byteOffset), kept per memory so that writing element after element
// makes no view each time.
const views = new WeakMap();
function viewOf(bytes) {
  let view = views.get(bytes.buffer);
  if (view === undefined) {
    view = new DataView(bytes.buffer);
    views.set(bytes.buffer, view);
  }
  return view;
}

// Writes one element of a variable at an absolute offset of `bytes`, as its
// type stores it (an unknown type: nothing).
function writeElement(bytes, code, offset, value) {
  typeOfCode(code).write(viewOf(bytes), bytes.byteOffset + offset, value);
}

// Offset of element `element` of variable `variable` in data buffer `buffer`.
function valueOffset(plan, buffer, variable, element = 0) {
  const v = plan.variables[variable];
  return plan.bufferOffsets[buffer] + v.dataOffset + widthOf(v.type) * element;
}

function recordOffset(plan, variable) {
  return plan.variableTableOffset + RECORD_SIZE * variable;
}

// Writes the values of one variable into one buffer: a scalar goes to every
// element, an array element by element.
function writeVariable(bytes, plan, buffer, variable, value) {
  const { write, width } = typeOfCode(plan.variables[variable].type);
  const view = viewOf(bytes);
  const start = bytes.byteOffset + valueOffset(plan, buffer, variable);
  const count = Array.isArray(value) ? value.length : Math.max(plan.variables[variable].count, 1);
  for (let i = 0; i < count; i++) write(view, start + width * i, Array.isArray(value) ? value[i] : value);
}

// Writes the session text into the region of `region` (a plan, or any
// { sessionInfoOffset, sessionCapacity }) of `bytes`, which start with the
// header: the text and the zeros behind it first, then its length, then the
// counter, so that a reader who sees the counter move finds the new text
// whole. The counter becomes `version` when one is given (a replay), else
// goes one up (as the simulator does after each rewrite) unless `bump` is
// false. The one writer of the session text: the stand-in's block, the
// replays, the telemetry file and the tests' blocks all write through it.
function writeSessionInfo(bytes, region, text, { bump = true, version } = {}) {
  const session = Buffer.isBuffer(text) ? text : Buffer.from(text, 'utf8');
  const { sessionInfoOffset: offset, sessionCapacity: capacity } = region;
  if (session.length > capacity) throw new RangeError(`the session text of ${session.length} bytes exceeds its region of ${capacity}`);
  bytes.fill(0, offset + session.length, offset + capacity);
  session.copy(bytes, offset);
  bytes.writeInt32LE(session.length, HEADER.sessionInfoLength);
  if (version !== undefined) bytes.writeInt32LE(version | 0, HEADER.sessionInfoUpdate);
  else if (bump) bytes.writeInt32LE((bytes.readInt32LE(HEADER.sessionInfoUpdate) + 1) | 0, HEADER.sessionInfoUpdate);
}

// Writes the name, description and unit of variable `v` into the record at
// `record`.
function writeRecordTexts(bytes, record, v) {
  for (const [field, width] of TEXT_FIELDS) writeText(bytes, record + RECORD[field], v[field], width, field);
}

// Writes the whole block described by `plan` into `bytes` (at least
// plan.size long).
function writeBlock(bytes, plan) {
  bytes.fill(0, 0, plan.size);
  bytes.writeInt32LE(plan.version, HEADER.version);
  bytes.writeInt32LE(plan.tickRate, HEADER.tickRate);
  bytes.writeInt32LE(plan.sessionInfoUpdate, HEADER.sessionInfoUpdate);
  bytes.writeInt32LE(plan.variableTableOffset, HEADER.variableTableOffset);
  bytes.writeInt32LE(plan.bufferCount, HEADER.bufferCount);
  bytes.writeInt32LE(plan.bufferSize, HEADER.bufferLength);
  bytes.writeInt32LE(plan.sessionInfoOffset, HEADER.sessionInfoOffset);
  writeSessionInfo(bytes, plan, plan.session, { bump: false });
  plan.bufferOffsets.forEach((offset, i) => {
    const descriptor = descriptorOffset(i);
    bytes.writeInt32LE(plan.tickCounts[i] ?? 0, descriptor + DESCRIPTOR.tickCount);
    bytes.writeInt32LE(offset, descriptor + DESCRIPTOR.dataOffset);
  });
  plan.variables.forEach((v, i) => {
    const record = recordOffset(plan, i);
    bytes.writeInt32LE(v.type, record + RECORD.type);
    bytes.writeInt32LE(v.dataOffset, record + RECORD.dataOffset);
    bytes.writeInt32LE(v.count, record + RECORD.count);
    writeRecordTexts(bytes, record, v);
    plan.bufferOffsets.forEach((_, buffer) => {
      const value = v.values ? v.values[buffer] : v.value;
      if (value !== undefined) writeVariable(bytes, plan, buffer, i, value);
    });
  });
  // The count and the status go last: a reader that attaches while the
  // block is being written sees an empty table, not records that are still
  // zeros, and sees it connected only once it is whole.
  bytes.writeInt32LE(plan.variables.length, HEADER.variableCount);
  bytes[HEADER.status] = plan.status;
  return bytes;
}

// The layout of one data buffer in the shape getLayout() returns.
function layoutOf(plan, layoutId = 0) {
  return {
    layoutId,
    bufferLength: plan.bufferSize,
    tickRate: plan.tickRate,
    variables: plan.variables.map((v) => ({
      name: v.name, type: typeOfCode(v.type).name, count: v.count, offset: v.dataOffset,
    })),
  };
}

// A block in private memory, for tests that need no shared object.
function buildBlock(description) {
  const plan = planBlock(description);
  return { plan, bytes: writeBlock(Buffer.alloc(plan.size), plan) };
}

module.exports = {
  HEADER, HEADER_SIZE, DESCRIPTOR, DESCRIPTOR_SIZE, RECORD, RECORD_SIZE,
  NAME_WIDTH, DESCRIPTION_WIDTH, UNIT_WIDTH, TEXT_FIELDS, LIMITS,
  planBlock, writeBlock, buildBlock, writeVariable, writeElement, viewOf, writeSessionInfo, writeRecordTexts, checkRecordTexts,
  valueOffset, recordOffset, descriptorOffset, layoutOf, typeCode, widthOf,
};
