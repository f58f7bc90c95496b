'use strict';
// The Parquet columns of a layout: one per variable, by the variable's own
// name, a list column for a variable of several elements; and a batch of
// rows decoded straight from data buffers into typed arrays, so that a
// sample costs one read per value and no object.

const { typeNamed } = require('../types');

// Each type of the block as a Parquet column stores it; a bitField keeps its
// 32 bits in an INT32 marked unsigned.
const PARQUET_TYPES = new Map([
  ['char', { type: 'INT32', converted_type: 'INT_8' }],
  ['bool', { type: 'BOOLEAN' }],
  ['int', { type: 'INT32' }],
  ['bitField', { type: 'INT32', converted_type: 'UINT_32' }],
  ['float', { type: 'FLOAT' }],
  ['double', { type: 'DOUBLE' }],
]);

// Decoders of a whole column: element `e` of each of `rows` data buffers
// `stride` bytes apart from byte `at` on, into `store`. One loop per type
// with the DataView call written out, so each loop stays monomorphic.
const COLUMN_DECODERS = new Map([
  ['char', (view, at, stride, rows, store) => { for (let r = 0; r < rows; r++, at += stride) store[r] = view.getInt8(at); }],
  ['bool', (view, at, stride, rows, store) => { for (let r = 0; r < rows; r++, at += stride) store[r] = view.getUint8(at) !== 0; }],
  ['int', (view, at, stride, rows, store) => { for (let r = 0; r < rows; r++, at += stride) store[r] = view.getInt32(at, true); }],
  ['bitField', (view, at, stride, rows, store) => { for (let r = 0; r < rows; r++, at += stride) store[r] = view.getUint32(at, true); }],
  ['float', (view, at, stride, rows, store) => { for (let r = 0; r < rows; r++, at += stride) store[r] = view.getFloat32(at, true); }],
  ['double', (view, at, stride, rows, store) => { for (let r = 0; r < rows; r++, at += stride) store[r] = view.getFloat64(at, true); }],
]);

// The columns whose row groups carry their least and greatest values, by
// which a query on a lap or a stretch of time skips the groups outside it.
// Other columns go without: working them out is a third of the export's
// time, and a query rarely picks rows by a speed or a pedal.
const STATISTICS = new Set(['SessionTime', 'SessionNum', 'Lap']);

// Where a column's values are gathered for a batch: a typed array for a
// scalar, a plain array for booleans and unsigned bits (the writer takes
// those from plain numbers only), a plain array of arrays for a list.
const STORES = new Map([
  ['char', Int8Array], ['bool', Array], ['int', Int32Array], ['bitField', Array], ['float', Float32Array], ['double', Float64Array],
]);

// The variables of `layout` that become columns: a known type, the first of
// a name (as a reader's index finds it), and no name that `taken` holds in
// any case (DuckDB and Spark tell column names apart without case).
function variableColumns(layout, taken = []) {
  const seen = new Set(taken.map((name) => name.toLowerCase()));
  const columns = [];
  for (const variable of layout.variables) {
    const key = variable.name.toLowerCase();
    if (!PARQUET_TYPES.has(variable.type) || seen.has(key) || typeNamed(variable.type) === undefined) continue;
    seen.add(key);
    columns.push({ name: variable.name, type: variable.type, count: variable.count, offset: variable.offset });
  }
  return columns;
}

// The schema elements of the columns, after `strings` (the names of text
// columns that may be null).
function parquetSchema(columns, strings) {
  const schema = [{ name: 'root', num_children: strings.length + columns.length }];
  for (const name of strings) schema.push({ name, type: 'BYTE_ARRAY', converted_type: 'UTF8', repetition_type: 'OPTIONAL' });
  for (const { name, type, count } of columns) {
    const element = PARQUET_TYPES.get(type);
    if (count === 1) {
      schema.push({ name, ...element, repetition_type: 'REQUIRED' });
    } else {
      schema.push({ name, repetition_type: 'REQUIRED', converted_type: 'LIST', num_children: 1 });
      schema.push({ name: 'list', repetition_type: 'REPEATED', num_children: 1 });
      schema.push({ name: 'element', ...element, repetition_type: 'REQUIRED' });
    }
  }
  return schema;
}

// Decodes column `column` of `rows` data buffers laid one after another in
// `view` (`stride` bytes each) into `store`; a list column element by
// element into arrays of its own.
function decodeColumn({ type, count, offset }, view, stride, rows, store) {
  const decode = COLUMN_DECODERS.get(type);
  if (count === 1) {
    decode(view, offset, stride, rows, store);
    return;
  }
  const width = typeNamed(type).width;
  for (let r = 0; r < rows; r++) store[r] = new Array(count);
  const element = new Array(rows);
  for (let e = 0; e < count; e++) {
    decode(view, offset + width * e, stride, rows, element);
    for (let r = 0; r < rows; r++) store[r][e] = element[r];
  }
}

// A batch of up to `capacity` rows of the columns of a layout whose data
// buffers are `stride` bytes. add() copies data buffers in; columnData()
// decodes the rows so far as the writer takes them.
function createBatch(columns, capacity, stride) {
  const bytes = Buffer.alloc(capacity * stride);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const stores = columns.map(({ type, count }) => new (count === 1 ? STORES.get(type) : Array)(capacity));
  let rows = 0;
  return {
    get rows() { return rows; },
    get full() { return rows === capacity; },
    view,
    // Copies in data buffers from `bytes`, `count` of them `stride` bytes
    // apart from byte `from` on, as many as there is room for; returns how
    // many. A shorter buffer leaves zeros where it ends, as the live block
    // does past a frame's data.
    add(frame, count = 1, from = 0) {
      const n = Math.min(count, capacity - rows);
      if (frame.length - from >= n * stride) {
        bytes.set(frame.subarray(from, from + n * stride), rows * stride);
      } else {
        const at = rows * stride;
        bytes.set(frame.subarray(from), at);
        bytes.fill(0, at + frame.length - from, at + stride);
      }
      rows += n;
      return n;
    },
    columnData() {
      return columns.map((column, c) => {
        decodeColumn(column, view, stride, rows, stores[c]);
        const data = stores[c].length === rows ? stores[c] : stores[c].slice(0, rows);
        return { name: column.name, data, statistics: STATISTICS.has(column.name) };
      });
    },
    clear() { rows = 0; },
  };
}

module.exports = { variableColumns, parquetSchema, createBatch };
