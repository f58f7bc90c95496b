'use strict';
// Hostile blocks for the whole-frame functions, in the form of
// hostile-cases.js: getTelemetry, readFrame, getLayout,
// getSessionInfoVersion and a selection's read must keep their shapes, read
// nothing outside the view, and agree with decodeFrame over the frame that
// readFrame copied and with getTelemetry over the numbers of the selection.
const assert = require('node:assert/strict');
const irsdk = require('../..');
const { HEADER, LIMITS, RECORD, recordOffset, descriptorOffset, DESCRIPTOR } = require('../../lib/block-layout');
const { decodeFrame } = require('../../lib/frame');
const { soundPlan, expectedData, SNAPSHOT_NAMES } = require('./fixture');

const INT_MAX = 0x7fffffff;
const INT_MIN = -0x80000000;
const NEWEST = 1;
const plan = soundPlan();
const ordinal = (name) => plan.variables.findIndex((v) => v.name === name);
const header = (field, value) => (bytes) => bytes.writeInt32LE(value, HEADER[field]);
const record = (name, field, value) => (bytes) =>
  bytes.writeInt32LE(value, recordOffset(plan, ordinal(name)) + RECORD[field]);
const newestDataOffset = (value) => (bytes) =>
  bytes.writeInt32LE(value, descriptorOffset(NEWEST) + DESCRIPTOR.dataOffset);
const all = (...edits) => (bytes) => edits.forEach((edit) => edit(bytes));

// getTelemetry's values for the sound block, in table order.
function soundValues(buffer = NEWEST) {
  return { ...expectedData(buffer), Flags: 0x80000000, Shift: [-5, -5, -5, -5] };
}
const without = (values, ...names) => {
  const out = { ...values };
  for (const name of names) delete out[name];
  return out;
};
// The span the sound block's records cover: Shift, the last, ends it.
const shift = plan.variables[ordinal('Shift')];
const SPAN = shift.dataOffset + shift.count;

// Everything the four functions give, with their shapes checked and the
// frame decoded.
function readFrames() {
  const target = new Uint8Array(LIMITS.bufferLength);
  const telemetry = irsdk.getTelemetry();
  const selected = irsdk.getTelemetry(SNAPSHOT_NAMES);
  const frame = irsdk.readFrame(target);
  const layout = irsdk.getLayout();
  const version = irsdk.getSessionInfoVersion();
  for (const result of [telemetry, selected]) {
    assert.deepEqual(Object.keys(result), ['tick', 'values']);
    assert.ok(result.tick === null || Number.isInteger(result.tick));
    assert.equal(typeof result.values, 'object');
  }
  assert.ok(version === null || Number.isInteger(version));
  if (frame !== null) {
    assert.deepEqual(Object.keys(frame), ['tick', 'length', 'layoutId']);
    assert.ok(frame.length >= 0 && frame.length <= LIMITS.bufferLength, `length ${frame.length}`);
    assert.ok(layout !== null && layout.layoutId === frame.layoutId);
    // The block holds still here, so the frame and the values agree.
    assert.deepStrictEqual(decodeFrame(layout, target.subarray(0, frame.length)), telemetry.values);
    assert.equal(frame.tick, telemetry.tick);
  }
  if (layout !== null) {
    assert.deepEqual(Object.keys(layout), ['layoutId', 'bufferLength', 'tickRate', 'variables']);
    assert.ok(layout.bufferLength >= 0 && layout.bufferLength <= LIMITS.bufferLength);
  }
  checkSelection([...new Set([...Object.keys(telemetry.values), ...SNAPSHOT_NAMES, 'NotInTheBlock'])]);
  return { telemetry, selected, frame, layout, version };
}

// A selection of `names` read while the block holds still: of the tick
// getTelemetry gives, each name's numbers those of its value, and NaN for a
// name it leaves out (missing, or past the end of a buffer cut short).
function checkSelection(names) {
  const selection = irsdk.select(names);
  const numbers = new Float64Array(selection.length);
  const tick = selection.read(numbers);
  const { tick: expectedTick, values } = irsdk.getTelemetry(names);
  assert.equal(tick, expectedTick);
  assert.equal(selection.length, selection.counts.reduce((sum, count) => sum + count, 0));
  names.forEach((name, i) => {
    const place = numbers.subarray(selection.offsets[i], selection.offsets[i] + selection.counts[i]);
    if (tick === null) return;
    const expected = Object.hasOwn(values, name)
      ? [values[name]].flat().map((v) => (v === null ? NaN : Number(v)))
      : Array(place.length).fill(NaN);
    assert.deepEqual([...place], expected, name);
    if (selection.types[i] === null) assert.ok(selection.missing.includes(name), name);
  });
}

const expectFrames = (check) => () => check(readFrames());
const valuesAre = (values, length) => expectFrames((f) => {
  assert.deepStrictEqual(f.telemetry.values, values);
  if (length !== undefined) assert.equal(f.frame.length, length);
});

const cases = [];
const add = (name, definition) => cases.push({ name: `frames: ${name}`, ...definition });

add('the sound block', { edit: () => {}, expect: valuesAre(soundValues(), plan.bufferSize) });
for (const length of [INT_MAX, INT_MIN, -1, 0, LIMITS.bufferLength + 1]) {
  add(`bufferLength ${length}: the span of the records`, {
    edit: header('bufferLength', length), expect: valuesAre(soundValues(), SPAN),
  });
}
add('bufferLength at the limit, running past the block: the span', {
  edit: header('bufferLength', LIMITS.bufferLength), expect: valuesAre(soundValues(), SPAN),
});
add('bufferLength shorter than the records: those past it left out', {
  edit: header('bufferLength', plan.variables[ordinal('CarIdxOnPitRoad')].dataOffset),
  expect: expectFrames((f) => {
    assert.deepEqual(Object.keys(f.telemetry.values), SNAPSHOT_NAMES.slice(0, 13));
  }),
});
for (const offset of [INT_MAX, INT_MIN, plan.size, plan.bufferSize - 2, -1]) {
  add(`records claiming offset ${offset}`, {
    edit: all(record('Speed', 'dataOffset', offset), record('CarIdxPosition', 'dataOffset', offset),
      record('Shift', 'dataOffset', offset)),
    expect: valuesAre(without(soundValues(), 'Speed', 'CarIdxPosition', 'Shift'), plan.bufferSize),
  });
}
for (const count of [INT_MAX, LIMITS.elementCount + 1, LIMITS.elementCount, 0, INT_MIN]) {
  add(`CarIdxPosition count ${count}`, {
    edit: record('CarIdxPosition', 'count', count),
    expect: valuesAre(without(soundValues(), 'CarIdxPosition')),
  });
}
for (const type of [INT_MAX, -1, 6]) {
  add(`unknown type ${type}: nulls, whatever its offset`, {
    edit: all(record('Speed', 'type', type), record('Speed', 'dataOffset', INT_MAX),
      record('CarIdxLapCompleted', 'type', type)),
    expect: valuesAre({ ...soundValues(), Speed: null, CarIdxLapCompleted: Array(64).fill(null) }),
  });
}
for (const count of [INT_MAX, 1e9]) {
  add(`variableCount ${count}: the records that lie in the view`, {
    edit: header('variableCount', count),
    expect: expectFrames((f) => {
      assert.equal(f.layout.variables.length, Math.floor((plan.size - plan.variableTableOffset) / 144));
      for (const name of SNAPSHOT_NAMES) assert.deepStrictEqual(f.telemetry.values[name], soundValues()[name], name);
    }),
  });
}
for (const offset of [INT_MAX, INT_MIN, -144, plan.size]) {
  add(`variableTableOffset ${offset}: no variables, still a tick`, {
    edit: header('variableTableOffset', offset),
    expect: expectFrames((f) => {
      assert.deepEqual(f.layout.variables, []);
      assert.deepEqual(f.telemetry.values, {});
      assert.equal(f.telemetry.tick, 14);
      assert.equal(f.frame.length, plan.bufferSize);
    }),
  });
}
for (const [offset, length] of [[INT_MIN, 0], [INT_MAX, 0], [plan.size - 2, 2], [-1, 0]]) {
  add(`newest buffer at ${offset}: ${length} bytes of frame`, {
    edit: newestDataOffset(offset),
    expect: expectFrames((f) => {
      assert.equal(f.frame.length, length);
      assert.deepEqual(f.telemetry.values, {});
    }),
  });
}
for (const count of [INT_MAX, INT_MIN]) {
  add(`bufferCount ${count}`, { edit: header('bufferCount', count), expect: expectFrames(() => {}) });
}

// Blocks too small for their own header: no frame, and the counter only
// once the view reaches it.
for (const size of [1, 5, 15, 16, 47, 55, 56]) {
  add(`block of ${size} bytes`, {
    raw: { size, fill(bytes) { soundBytes().copy(bytes, 0, 0, size); } },
    expect: expectFrames((f) => {
      assert.equal(f.version, size >= 16 ? 1 : null);
      assert.deepEqual(f.layout.variables, []);
      if (size < 56) {
        assert.equal(f.frame, null);
        assert.deepEqual(f.telemetry, { tick: null, values: {} });
      }
    }),
  });
}

let soundCache;
function soundBytes() {
  if (!soundCache) {
    const { buildBlock } = require('../../lib/block-layout');
    const { soundDescription } = require('./fixture');
    soundCache = buildBlock(soundDescription()).bytes;
  }
  return soundCache;
}

module.exports = { cases };
