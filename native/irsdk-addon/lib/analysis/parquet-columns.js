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

// Readers of one element as the column stores it.
const ELEMENT_READERS = new Map([
  ['char', (view, at) => view.getInt8(at)],
  ['bool', (view, at) => view.getUint8(at) !== 0],
  ['int', (view, at) => view.getInt32(at, true)],
  ['bitField', (view, at) => view.getUint32(at, true)],
  ['float', (view, at) => view.getFloat32(at, true)],
  ['double', (view, at) => view.getFloat64(at, true)],
]);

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

// A batch of up to `capacity` rows of the columns. add(view) appends the
// values of one data buffer (a DataView over it); columnData() gives the
// rows so far as the writer takes them.
function createBatch(columns, capacity) {
  const stores = columns.map(({ type, count }) => new (count === 1 ? STORES.get(type) : Array)(capacity));
  const readers = columns.map(({ type, count, offset }) => {
    const read = ELEMENT_READERS.get(type);
    if (count === 1) return (view) => read(view, offset);
    const width = typeNamed(type).width;
    return (view) => {
      const list = new Array(count);
      for (let e = 0; e < count; e++) list[e] = read(view, offset + width * e);
      return list;
    };
  });
  const n = columns.length;
  let rows = 0;
  return {
    get rows() { return rows; },
    get full() { return rows === capacity; },
    add(view) {
      for (let c = 0; c < n; c++) stores[c][rows] = readers[c](view);
      rows += 1;
    },
    columnData() {
      return columns.map(({ name }, c) => ({ name, data: stores[c].length === rows ? stores[c] : stores[c].slice(0, rows) }));
    },
    clear() { rows = 0; },
  };
}

module.exports = { variableColumns, parquetSchema, createBatch };
