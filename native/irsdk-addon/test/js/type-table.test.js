'use strict';
// The one table of variable types on the JavaScript side: its facts agree
// with each other and with the native module, and no name from outside
// (a block's, a file's, a caller's) finds anything up an object's chain.
const test = require('node:test');
const assert = require('node:assert/strict');

const { irsdk, withBlock } = require('./helpers');
const { TYPES, UNKNOWN_TYPE, typeNamed, typeOfCode, typeOf } = require('../../lib/types');
const { planBlock } = require('../../lib/block-layout');
const { decodeFrame } = require('../../lib/frame');
const { checkCatalogue } = require('../../lib/recording/records');

// Values each type holds exactly, as its reader gives them back.
const SAMPLES = {
  char: [-128, -1, 0, 127],
  bool: [false, true],
  int: [-(2 ** 31), -1, 0, 2 ** 31 - 1],
  bitField: [0, 1, 0x80000000, 0xffffffff],
  float: [0, -0, 1.5, Math.fround(0.1), -Infinity, NaN],
  double: [0, -0, 0.1, Number.MAX_VALUE, Infinity, NaN],
};

test('the table holds the six types in code order, each with its width, typed array, reader and writer', () => {
  assert.deepEqual(TYPES.map((type) => type.name), ['char', 'bool', 'int', 'bitField', 'float', 'double']);
  TYPES.forEach((type, code) => {
    assert.equal(type.code, code, type.name);
    assert.equal(type.width, type.array.BYTES_PER_ELEMENT, type.name);
    assert.equal(typeNamed(type.name), type);
    assert.equal(typeOfCode(code), type);
    assert.equal(typeOf(type.name), type);
    assert.equal(typeOf(code), type);
    const view = new DataView(new ArrayBuffer(16));
    for (const value of SAMPLES[type.name]) {
      type.write(view, 3, value);
      assert.ok(Object.is(type.read(view, 3), value), `${type.name} ${value}`);
      // The typed array sees the same element (bool: its byte).
      const element = new type.array(view.buffer.slice(3, 3 + type.width))[0];
      assert.ok(Object.is(type.name === 'bool' ? element !== 0 : element, value), `${type.name} ${value} in a ${type.array.name}`);
    }
  });
  assert.deepEqual({ ...UNKNOWN_TYPE, read: null, write: null }, { code: 6, name: 'unknown', width: 0, array: null, read: null, write: null });
  assert.equal(UNKNOWN_TYPE.read(new DataView(new ArrayBuffer(8)), 0), null);
});

test('names from outside find no type: an object\'s own names, other cases, other values', () => {
  const names = ['toString', '__proto__', 'constructor', 'hasOwnProperty', 'valueOf', 'prototype', '', 'Float', 'INT', ' int'];
  const values = [undefined, null, 4, {}, ['int'], Symbol.iterator];
  for (const name of [...names, ...values]) {
    const what = typeof name === 'symbol' ? name.toString() : JSON.stringify(name) ?? String(name);
    assert.equal(typeNamed(name), undefined, what);
    if (typeof name !== 'number') assert.throws(() => typeOf(name), TypeError, what);
  }
  for (const name of names) {
    // The block layout refuses to publish it, the frame decoder reads
    // nothing for it, a recording's catalogue refuses it.
    assert.throws(() => planBlock({ variables: [{ name: 'A', type: name }] }), TypeError, name);
    const layout = { bufferLength: 8, variables: [{ name: 'A', type: name, count: 1, offset: 0 }, { name: 'B', type: name, count: 2, offset: 0 }] };
    assert.deepEqual({ ...decodeFrame(layout, new Uint8Array(8)) }, { A: null, B: [null, null] }, name);
    const catalogue = { variables: [{ name: 'A', description: '', unit: '', count: 1, type: name }] };
    assert.throws(() => checkCatalogue('file', 2, catalogue), new RegExp(`line 2: catalogue entry 0 has an unknown type ${JSON.stringify(name).replace(/[[\]\\^$.|?*+()]/g, '\\$&')}`), name);
  }
});

test('codes outside the table are the unknown type', () => {
  for (const code of [-1, 6, 7, 2 ** 31, -(2 ** 31), 1.5, NaN, Infinity, '2', null]) {
    assert.equal(typeOfCode(code), UNKNOWN_TYPE, String(code));
  }
  assert.equal(typeNamed('unknown'), UNKNOWN_TYPE);
});

test('the table agrees with the native module: names, widths and values', async () => {
  // One variable of every code, laid out one after another by the table's
  // widths, each with a value its type holds.
  const codes = [0, 1, 2, 3, 4, 5, 6, 9, -1];
  const value = (code) => [-7, true, -123456, 0x80000001, 2.5, 1e-300][code];
  const variables = codes.map((code) => ({ name: `V${code}`, type: code, count: 1, value: value(code) }));
  variables.push({ name: 'After', type: 'int', count: 2, value: 77 });
  await withBlock({ variables }, (block) => {
    const named = codes.map((code) => typeOfCode(code).name);
    assert.deepEqual(irsdk.getAllVariables().map((entry) => entry.type), [...named, 'int']);
    const layout = irsdk.getLayout();
    assert.deepEqual(layout.variables.map((v) => v.type), [...named, 'int']);
    let offset = 0;
    layout.variables.forEach((v, i) => {
      assert.equal(v.offset, offset, v.name);
      offset += typeOfCode(block.plan.variables[i].type).width * v.count;
    });
    const { values } = irsdk.getTelemetry();
    const expected = { V0: -7, V1: true, V2: -123456, V3: 0x80000001, V4: 2.5, V5: 1e-300, V6: null, V9: null, 'V-1': null, After: [77, 77] };
    assert.deepEqual({ ...values }, expected);
  });
});
