'use strict';
// select(names) and its read(target) against published blocks and the
// stand-in: the numbers must be those getTelemetry gives for the same
// tick, laid out as the selection describes; and the selection reader of
// lib/frame.js over it must give getTelemetry's very values.
const test = require('node:test');
const assert = require('node:assert/strict');
const { irsdk, publisher, withBlock, runIsolated } = require('./helpers');
const { RECORD, HEADER, recordOffset } = publisher;
const { createSelectionReader, createFrameReader } = require('../../lib/frame');
const { startSimulator } = require('../../lib/sim/simulator');
const { waitFor } = require('./processes');

const NEWEST = 2;
const TICKS = [5, 6, 9, 8];
// [name, type, count, what the newest buffer holds]; the others hold zeros.
const VARIABLES = [
  ['Gear', 'int', 1, -1],
  ['Speed', 'float', 1, 41.5],
  ['OnPitRoad', 'bool', 1, 2],
  ['Flags', 'bitField', 1, 0x80000001 | 0],
  ['Initial', 'char', 1, -7],
  ['SessionTime', 'double', 1, 812.25],
  ['CarIdxLapDistPct', 'float', 4, [0.5, -1, 0.25, 1.5]],
  ['CarIdxOnPitRoad', 'bool', 3, [0, 1, 7]],
  ['Future', 12, 2, [1, 2]],
];
const zeros = (count) => (count === 1 ? 0 : Array(count).fill(0));
const block = () => ({
  tickCounts: TICKS,
  variables: VARIABLES.map(([name, type, count, raw]) => ({
    name, type, count, values: TICKS.map((_, b) => (b === NEWEST ? raw : zeros(count))),
  })),
});

// The numbers a selection gives for getTelemetry's value of a variable.
const asNumbers = (value) => [value].flat().map((v) => (v === null ? NaN : Number(v)));

// What the selection must hold for `names`, from getTelemetry(names) of
// the same block: offsets, counts, types, the missing names and numbers.
function expectedFor(names) {
  const { values } = irsdk.getTelemetry(names);
  const layout = irsdk.getLayout();
  const typeOf = new Map([...layout.variables].reverse().map((v) => [v.name, v.type]));
  const expected = { offsets: [], counts: [], types: [], missing: [], numbers: [] };
  for (const name of names) {
    const numbers = Object.hasOwn(values, name) ? asNumbers(values[name]) : [NaN];
    expected.offsets.push(expected.numbers.length);
    expected.counts.push(numbers.length);
    expected.types.push(Object.hasOwn(values, name) ? typeOf.get(name) : null);
    if (!Object.hasOwn(values, name)) expected.missing.push(name);
    expected.numbers.push(...numbers);
  }
  return expected;
}

function described(selection) {
  const { offsets, counts, types, missing } = selection;
  return { offsets: [...offsets], counts: [...counts], types: [...types], missing: [...missing] };
}

test('without a block every name is missing, and read is null and leaves the target as it was', () => {
  irsdk.stop();
  const selection = irsdk.select(['Speed', 'CarIdxLapDistPct']);
  assert.deepEqual(Object.keys(selection), ['names', 'read', 'layoutId', 'length', 'offsets', 'counts', 'types', 'missing']);
  assert.deepEqual({ ...selection, read: undefined }, {
    names: ['Speed', 'CarIdxLapDistPct'], read: undefined, layoutId: null, length: 2,
    offsets: [0, 1], counts: [1, 1], types: [null, null], missing: ['Speed', 'CarIdxLapDistPct'],
  });
  const target = new Float64Array([3, 4]);
  assert.equal(selection.read(target), null);
  assert.deepEqual([...target], [3, 4]);
  assert.equal(irsdk.select([]).read(new Float64Array(0)), null);
});

test('wrong arguments are TypeErrors, with or without a block', async () => {
  const badNames = [undefined, 'Speed', null, {}, [1], ['Speed', 2], new Set(['Speed'])];
  const badTargets = [undefined, [0, 0], new Float32Array(4), new Uint8Array(32), new BigInt64Array(4),
    new DataView(new ArrayBuffer(32)), new ArrayBuffer(32)];
  const check = () => {
    for (const names of badNames) {
      assert.throws(() => (names === undefined ? irsdk.select() : irsdk.select(names)), TypeError, String(names));
    }
    const selection = irsdk.select(['Gear']);
    for (const target of badTargets) {
      assert.throws(() => (target === undefined ? selection.read() : selection.read(target)), TypeError,
        Object.prototype.toString.call(target));
    }
  };
  irsdk.stop();
  check();
  await withBlock(block(), check);
});

test('each name\'s elements as numbers, in the order asked, as getTelemetry gives them', async () => {
  await withBlock(block(), () => {
    const names = ['CarIdxLapDistPct', 'Gear', 'NotThere', 'OnPitRoad', 'Flags', 'Initial', 'Future',
      'SessionTime', 'Speed', 'CarIdxOnPitRoad', 'Gear', 'gear'];
    const selection = irsdk.select(names);
    const expected = expectedFor(names);
    assert.deepEqual(described(selection), { offsets: expected.offsets, counts: expected.counts,
      types: expected.types, missing: expected.missing });
    assert.equal(selection.length, expected.numbers.length);
    const target = new Float64Array(selection.length + 3).fill(-5);
    const tick = selection.read(target);
    const frame = irsdk.readFrame(new Uint8Array(4096));
    assert.equal(tick, TICKS[NEWEST]);
    assert.equal(tick, frame.tick);
    assert.equal(selection.layoutId, frame.layoutId);
    assert.deepEqual([...target], [...expected.numbers, -5, -5, -5]);
    // Spelled out, the conversions: bool 1 or 0, bitField unsigned, unknown NaN.
    const at = (name) => [...target.subarray(selection.offsets[names.indexOf(name)],
      selection.offsets[names.indexOf(name)] + selection.counts[names.indexOf(name)])];
    assert.deepEqual(at('OnPitRoad'), [1]);
    assert.deepEqual(at('CarIdxOnPitRoad'), [0, 1, 1]);
    assert.deepEqual(at('Flags'), [0x80000001]);
    assert.deepEqual(at('Future'), [NaN, NaN]);
    assert.deepEqual(at('NotThere'), [NaN]);
  });
});

test('a target too small is a RangeError naming the size needed; a view into a larger buffer is filled in place', async () => {
  await withBlock(block(), () => {
    const selection = irsdk.select(['CarIdxLapDistPct', 'Gear']);
    for (const size of [0, 1, 4]) {
      assert.throws(() => selection.read(new Float64Array(size)), (error) => {
        assert.ok(error instanceof RangeError);
        assert.equal(error.needed, 5);
        assert.match(error.message, /\b5 elements\b/);
        return true;
      });
    }
    const buffer = new Float64Array(9).fill(7);
    assert.equal(selection.read(buffer.subarray(2, 7)), TICKS[NEWEST]);
    assert.deepEqual([...buffer], [7, 7, 0.5, -1, 0.25, 1.5, -1, 7, 7]);
  });
});

test('the description follows a changed table; a name asked for is found once a record takes it', async () => {
  await withBlock(block(), (published) => {
    const names = ['Renamed', 'Gear', 'CarIdxLapDistPct'];
    const selection = irsdk.select(names);
    const before = { layoutId: selection.layoutId, offsets: selection.offsets };
    assert.deepEqual(selection.missing, ['Renamed']);
    const target = new Float64Array(16);
    selection.read(target);
    assert.equal(selection.offsets, before.offsets, 'unchanged while the table is');
    // Speed takes the name; the table has 9 records, within one call's slice.
    published.bytes.write('Renamed\0', recordOffset(published.plan, 1) + RECORD.name, 'latin1');
    selection.read(target);
    assert.notEqual(selection.layoutId, before.layoutId);
    assert.deepEqual(described(selection),
      { offsets: [0, 1, 2], counts: [1, 1, 4], types: ['float', 'int', 'float'], missing: [] });
    assert.deepEqual([...target.subarray(0, 6)], [41.5, -1, 0.5, -1, 0.25, 1.5]);
    // A header change: the variable count drops to 2, CarIdxLapDistPct leaves.
    published.bytes.writeInt32LE(2, HEADER.variableCount);
    assert.equal(selection.read(target), TICKS[NEWEST]);
    assert.deepEqual(selection.missing, ['CarIdxLapDistPct']);
    assert.equal(selection.length, 3);
  });
});

test('the description cannot be written over, and the names are those that were read', async () => {
  await withBlock(block(), () => {
    const asked = ['Gear', 'Speed'];
    let reads = 0;
    // A getter that gives another name each time it is read: the selection
    // keeps the one it read.
    Object.defineProperty(asked, 1, { get: () => (reads++ === 0 ? 'Speed' : 'Changed'), enumerable: true });
    const selection = irsdk.select(asked);
    assert.deepEqual(selection.names, ['Gear', 'Speed']);
    assert.ok(Object.isFrozen(selection.names));
    for (const key of ['names', 'offsets', 'counts', 'types', 'missing']) assert.ok(Object.isFrozen(selection[key]), key);
    for (const key of ['layoutId', 'length', 'offsets', 'read', 'names']) {
      assert.throws(() => { selection[key] = 1; }, TypeError, key);
    }
    assert.equal(selection.read(new Float64Array(2)), TICKS[NEWEST]);
  });
});

test('read goes on working once its selection object is collected', () => {
  const result = runIsolated(`
    require('node:v8').setFlagsFromString('--expose-gc');
    const gc = require('node:vm').runInNewContext('gc');
    const block = publisher.publish({ variables: [{ name: 'Gear', type: 'int', value: 4 }] }, { replace: true });
    let collected = false;
    const registry = new FinalizationRegistry(() => { collected = true; });
    const { read } = (() => {
      const selection = irsdk.select(['Gear', 'Absent']);
      registry.register(selection, 'selection');
      return selection;
    })();
    const selections = Array.from({ length: 1000 }, () => irsdk.select(['Gear']));
    selections.length = 0;
    setImmediate(() => {
      gc(); gc();
      setImmediate(() => {
        // A new table: the read resolves again and has no object to describe.
        block.bytes.write('Absent\\0', publisher.recordOffset(block.plan, 0) + publisher.RECORD.name, 'latin1');
        const target = new Float64Array(2);
        const tick = read(target);
        const copied = irsdk.readFrame(new Uint8Array(4096)).tick;
        block.remove();
        console.log(JSON.stringify({ collected, read: tick === copied, gear: String(target[0]), absent: target[1] }));
      });
    });
  `);
  assert.deepEqual(result, { collected: true, read: true, gear: 'NaN', absent: 4 });
});

test('beside the stand-in a selection gives every tick it reads of the running race', async () => {
  const simulator = startSimulator({ hz: 60, cars: 6, replace: true });
  try {
    irsdk.stop();
    const names = ['SessionTime', 'CarIdxLapDistPct', 'Gear', 'OnPitRoad', 'PlayerCarIdx'];
    await waitFor(() => irsdk.getTelemetry(['SessionTime']).values.SessionTime > 0, { what: 'the first frame' });
    const selection = irsdk.select(names);
    assert.deepEqual(selection.missing, []);
    assert.deepEqual([...selection.counts], [1, 64, 1, 1, 1]);
    const target = new Float64Array(selection.length);
    const seen = [];
    await waitFor(() => {
      const tick = selection.read(target);
      if (tick !== null && tick !== seen.at(-1)?.tick) seen.push({ tick, time: target[0] });
      return seen.length >= 5;
    }, { what: 'five ticks', every: 5 });
    for (let i = 1; i < seen.length; i++) {
      assert.ok(seen[i].tick > seen[i - 1].tick && seen[i].time > seen[i - 1].time, JSON.stringify(seen));
    }
    // The same tick read both ways gives the same numbers.
    await waitFor(() => {
      const tick = selection.read(target);
      const telemetry = irsdk.getTelemetry(names);
      if (telemetry.tick !== tick) return false;
      assert.deepEqual([...target], names.flatMap((name) => asNumbers(telemetry.values[name])));
      return true;
    }, { what: 'one tick read by both' });
  } finally {
    simulator.stop();
    await simulator.done;
    irsdk.stop();
  }
});

test('the selection reader gives getTelemetry\'s values, and the frame reader with names is one', async () => {
  await withBlock(block(), (published) => {
    const names = ['CarIdxOnPitRoad', 'Speed', 'Absent', 'Future', 'OnPitRoad', 'Flags', 'Speed'];
    const reader = createSelectionReader({ binding: irsdk, names });
    assert.equal(reader.frame, null);
    assert.deepEqual(reader.values(), {});
    assert.equal(reader.get('Speed'), undefined);
    const frame = reader.read();
    assert.deepEqual(frame, { tick: TICKS[NEWEST], layoutId: irsdk.getLayout().layoutId });
    const { values } = irsdk.getTelemetry(names);
    assert.deepStrictEqual(reader.values(), values);
    assert.deepEqual(Object.keys(reader.values()), Object.keys(values));
    assert.deepStrictEqual(reader.values(['Flags', 'Gear', 'Absent']), { Flags: 0x80000001 });
    assert.deepStrictEqual(reader.get('CarIdxOnPitRoad'), [false, true, true]);
    assert.equal(reader.get('Gear'), undefined, 'not selected');
    assert.equal(reader.bytes, null);
    assert.equal(reader.numbers.length, reader.selection.length);

    // The table grows an array past the reader's numbers: they grow with it.
    const speed = recordOffset(published.plan, 1);
    published.bytes.writeInt32LE(published.plan.variables[6].dataOffset, speed + RECORD.dataOffset);
    published.bytes.writeInt32LE(4, speed + RECORD.count);
    reader.read();
    assert.deepStrictEqual(reader.values(), irsdk.getTelemetry(names).values);
    assert.deepStrictEqual(reader.get('Speed'), [0.5, -1, 0.25, 1.5]);
    assert.ok(reader.numbers.length >= reader.selection.length);

    const framed = createFrameReader({ binding: irsdk, names: ['Gear'] });
    assert.deepEqual(framed.read(), { tick: TICKS[NEWEST], layoutId: reader.frame.layoutId });
    assert.equal(framed.get('Gear'), -1);
  });
  irsdk.stop();
  const reader = createSelectionReader({ binding: irsdk, names: ['Gear'] });
  assert.equal(reader.read(), null);
  assert.deepEqual(reader.values(), {});
  assert.throws(() => createSelectionReader({ binding: irsdk, names: 'Gear' }), TypeError);
  assert.throws(() => reader.values('Gear'), TypeError);
});

test('values named __proto__, constructor and toString are own data properties of the reader\'s values', async () => {
  const names = ['__proto__', 'constructor', 'toString'];
  await withBlock({ variables: names.map((name, i) => ({ name, type: 'int', value: i + 1 })) }, () => {
    const reader = createSelectionReader({ binding: irsdk, names });
    reader.read();
    const values = reader.values();
    assert.equal(Object.getPrototypeOf(values), Object.prototype);
    assert.deepEqual(Object.getOwnPropertyNames(values), names);
    assert.deepStrictEqual(values, irsdk.getTelemetry(names).values);
  });
});
