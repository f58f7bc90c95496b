'use strict';
// The variable types of the block, in one table: each type's code in a
// variable record, its name as getAllVariables gives it, the bytes of one
// element, how one element is read from and written to a DataView (little
// endian, as the block is), and the typed array that holds its elements.
// A code outside the table is the unknown type: the native module names it
// "unknown", reads no byte of it (width 0) and gives null for it.

const KNOWN = [
  {
    code: 0, name: 'char', width: 1, array: Int8Array,
    read: (view, at) => view.getInt8(at),
    write: (view, at, value) => view.setInt8(at, value),
  },
  {
    code: 1, name: 'bool', width: 1, array: Uint8Array,
    read: (view, at) => view.getUint8(at) !== 0,
    write: (view, at, value) => view.setUint8(at, typeof value === 'boolean' ? Number(value) : value),
  },
  {
    code: 2, name: 'int', width: 4, array: Int32Array,
    read: (view, at) => view.getInt32(at, true),
    write: (view, at, value) => view.setInt32(at, value, true),
  },
  {
    code: 3, name: 'bitField', width: 4, array: Uint32Array,
    read: (view, at) => view.getUint32(at, true),
    write: (view, at, value) => view.setUint32(at, value, true),
  },
  {
    code: 4, name: 'float', width: 4, array: Float32Array,
    read: (view, at) => view.getFloat32(at, true),
    write: (view, at, value) => view.setFloat32(at, value, true),
  },
  {
    code: 5, name: 'double', width: 8, array: Float64Array,
    read: (view, at) => view.getFloat64(at, true),
    write: (view, at, value) => view.setFloat64(at, value, true),
  },
];

// The code written for a variable of the unknown type: the first one past
// the table.
const UNKNOWN_TYPE = Object.freeze({
  code: KNOWN.length, name: 'unknown', width: 0, array: null, read: () => null, write: () => {},
});

const TYPES = Object.freeze(KNOWN.map((type) => Object.freeze(type)));
// Looked up in a Map: a name is data from a block, a file or a caller, and
// an object's lookup would find 'toString' or '__proto__' up its chain.
const BY_NAME = new Map([...TYPES, UNKNOWN_TYPE].map((type) => [type.name, type]));

// The type of `name` ('char' ... 'double' or 'unknown'); undefined for any
// other value.
const typeNamed = (name) => (typeof name === 'string' ? BY_NAME.get(name) : undefined);

// The type of record code `code`: the unknown type for any code outside the
// table, as the native module reads it.
const typeOfCode = (code) => (Number.isInteger(code) && code >= 0 && code < TYPES.length ? TYPES[code] : UNKNOWN_TYPE);

// The type a caller gives, by name or by record code; throws a TypeError
// for a name outside the table.
function typeOf(type) {
  if (typeof type === 'number') return typeOfCode(type);
  const named = typeNamed(type);
  if (named === undefined) throw new TypeError(`unknown variable type ${String(type)}`);
  return named;
}

module.exports = { TYPES, UNKNOWN_TYPE, typeNamed, typeOfCode, typeOf };
