'use strict';
// getTelemetry, readFrame, getLayout and getSessionInfoVersion against
// published blocks; decodeFrame and the frame reader over what readFrame
// copies must give exactly what getTelemetry gives.
const test = require('node:test');
const assert = require('node:assert/strict');
const { irsdk, publisher, withBlock, runIsolated } = require('./helpers');
const { HEADER, RECORD, LIMITS, recordOffset, layoutOf } = publisher;
const { decodeFrame, createFrameReader } = require('../../lib/frame');

const INT_MAX = 0x7fffffff;
const NEWEST = 1;
const TICKS = [11, 14, 12, 13];

// [name, type, count, what the newest buffer holds, what the value must be]
// The other buffers hold zeros, so a read from the wrong one shows.
const TYPED = [
  ['CharScalar', 'char', 1, -5, -5],
  ['CharArray', 'char', 3, [-128, 127, 0], [-128, 127, 0]],
  ['BoolScalar', 'bool', 1, 2, true],
  ['BoolArray', 'bool', 3, [0, 1, 2], [false, true, true]],
  ['IntScalar', 'int', 1, -0x80000000, -0x80000000],
  ['IntArray', 'int', 2, [7, -1], [7, -1]],
  ['BitScalar', 'bitField', 1, 0x80000000 | 0, 0x80000000],
  ['BitArray', 'bitField', 2, [-1, 5], [0xffffffff, 5]],
  ['FloatScalar', 'float', 1, 0.1, Math.fround(0.1)],
  ['FloatArray', 'float', 2, [1.5, -0.1], [1.5, Math.fround(-0.1)]],
  ['DoubleScalar', 'double', 1, 0.1, 0.1],
  ['DoubleArray', 'double', 2, [-0, 1e300], [-0, 1e300]],
  ['FutureScalar', 9, 1, 3, null],
  ['FutureArray', -1, 3, [1, 2, 3], [null, null, null]],
];
const zeros = (count) => (count === 1 ? 0 : Array(count).fill(0));

function typedBlock(extra = []) {
  return {
    tickCounts: TICKS,
    sessionInfo: 'WeekendInfo:\n',
    variables: [
      ...TYPED.map(([name, type, count, raw]) => ({
        name, type, count, values: TICKS.map((_, b) => (b === NEWEST ? raw : zeros(count))),
      })),
      ...extra,
    ],
  };
}
const typedValues = () => Object.fromEntries(TYPED.map(([name, , , , value]) => [name, value]));

// Everything the module and the decoders give for the block as it stands.
function readAllWays() {
  const target = new Uint8Array(64 * 1024);
  const frame = irsdk.readFrame(target);
  const layout = irsdk.getLayout();
  const reader = createFrameReader({ binding: irsdk });
  reader.read();
  return {
    telemetry: irsdk.getTelemetry(),
    frame,
    bytes: target.subarray(0, frame.length),
    layout,
    decoded: decodeFrame(layout, target.subarray(0, frame.length)),
    reader,
  };
}

test('without a block: no tick, no values, no frame, no layout, no counter', () => {
  irsdk.stop();
  assert.deepEqual(irsdk.getTelemetry(), { tick: null, values: {} });
  assert.deepEqual(irsdk.getTelemetry(['Speed']), { tick: null, values: {} });
  assert.equal(irsdk.readFrame(new Uint8Array(16)), null);
  assert.equal(irsdk.getLayout(), null);
  assert.equal(irsdk.getSessionInfoVersion(), null);
});

test('every type, scalar and array, from the newest buffer, all three ways', async () => {
  await withBlock(typedBlock(), (block) => {
    const { telemetry, frame, bytes, layout, decoded, reader } = readAllWays();
    assert.deepEqual(Object.keys(telemetry), ['tick', 'values']);
    assert.equal(telemetry.tick, TICKS[NEWEST]);
    assert.deepStrictEqual(telemetry.values, typedValues());
    assert.deepStrictEqual(decoded, telemetry.values);
    for (const [name, , , , value] of TYPED) assert.deepStrictEqual(reader.get(name), value, name);
    assert.deepEqual(reader.values(), telemetry.values);

    assert.deepEqual(Object.keys(frame), ['tick', 'length', 'layoutId']);
    assert.equal(frame.tick, TICKS[NEWEST]);
    assert.equal(frame.length, block.plan.bufferSize);
    const start = block.plan.bufferOffsets[NEWEST];
    assert.deepEqual(Buffer.from(bytes), block.bytes.subarray(start, start + block.plan.bufferSize));
    assert.equal(frame.layoutId, layout.layoutId);
  });
});

test('getLayout describes the table as layoutOf does for the plan', async () => {
  await withBlock(typedBlock([{ name: 'CharScalar', type: 'double' }]), (block) => {
    const layout = irsdk.getLayout();
    assert.ok(Number.isInteger(layout.layoutId) && layout.layoutId > 0);
    assert.deepEqual(layout, layoutOf(block.plan, layout.layoutId));
    assert.equal(layout.variables.at(-1).name, 'CharScalar');  // every record, duplicates too
    // ... but the first record of a name is the one that gives its value.
    assert.equal(irsdk.getTelemetry().values.CharScalar, -5);
  });
});

test('names choose the values and their order; names not in the table are left out', async () => {
  await withBlock(typedBlock(), () => {
    const cases = [
      [['FloatArray', 'NotThere', 'CharScalar'], { FloatArray: [1.5, Math.fround(-0.1)], CharScalar: -5 }],
      [[], {}],
      [['BitScalar', 'BitScalar'], { BitScalar: 0x80000000 }],
      [['charscalar', 'CharScalar '], {}],
    ];
    for (const [names, values] of cases) {
      const result = irsdk.getTelemetry(names);
      assert.equal(result.tick, TICKS[NEWEST]);
      assert.deepStrictEqual(result.values, values, JSON.stringify(names));
      assert.deepEqual(Object.keys(result.values), Object.keys(values));
      assert.deepStrictEqual(decodeFrame(irsdk.getLayout(), readAllWays().bytes, names), values);
    }
    assert.deepEqual(irsdk.getTelemetry(undefined).values, typedValues());
  });
});

test('a name of 32 bytes is found whole; a longer one is not found by its prefix', async () => {
  const full = 'N'.repeat(32);
  await withBlock({ variables: [{ name: full, type: 'int', value: 3 }] }, () => {
    assert.deepEqual(irsdk.getTelemetry([full]).values, { [full]: 3 });
    for (const other of [`${full}N`, `${full}${'é'.repeat(8)}`, 'N'.repeat(31)]) {
      assert.deepEqual(irsdk.getTelemetry([other]).values, {}, other);
    }
  });
});

test('wrong arguments are TypeErrors, with or without a block', async () => {
  const badNames = ['Speed', null, 5, {}, [1], ['Speed', 2], [undefined], new Set(['Speed'])];
  const badTargets = [undefined, [], {}, new Int8Array(64), new Uint8ClampedArray(64), new Uint16Array(64),
    new DataView(new ArrayBuffer(64)), new ArrayBuffer(64)];
  const check = () => {
    for (const names of badNames) assert.throws(() => irsdk.getTelemetry(names), TypeError, String(names));
    for (const target of badTargets) {
      assert.throws(() => (target === undefined ? irsdk.readFrame() : irsdk.readFrame(target)), TypeError,
        Object.prototype.toString.call(target));
    }
  };
  irsdk.stop();
  check();
  await withBlock(typedBlock(), () => {
    check();
    assert.equal(irsdk.readFrame(Buffer.alloc(4096)).tick, TICKS[NEWEST]);  // a Buffer is a Uint8Array
  });
});

test('a target too small is a RangeError that names the size needed', async () => {
  await withBlock(typedBlock(), (block) => {
    const needed = block.plan.bufferSize;
    for (const size of [0, 1, needed - 1]) {
      assert.throws(() => irsdk.readFrame(new Uint8Array(size)), (error) => {
        assert.ok(error instanceof RangeError);
        assert.equal(error.needed, needed);
        assert.match(error.message, new RegExp(`\\b${needed}\\b`));
        return true;
      });
    }
    assert.equal(irsdk.readFrame(new Uint8Array(needed)).length, needed);
    assert.equal(irsdk.readFrame(new Uint8Array(new ArrayBuffer(needed + 8), 8)).length, needed);
  });
});

test('records the frame cannot hold are left out, the same way on both sides', async () => {
  const extra = [
    { name: 'NoElements', type: 'int', count: 1 },
    { name: 'Negative', type: 'int', count: 1 },
    { name: 'TooMany', type: 'bool', count: 1 },
    { name: 'PastTheEnd', type: 'double', count: 1 },
    { name: 'Straddling', type: 'int', count: 1 },
    { name: 'Before', type: 'int', count: 1 },
    { name: 'NullsStayNulls', type: 77, count: 2 },
  ];
  await withBlock(typedBlock(extra), (block) => {
    const { plan, bytes } = block;
    const at = (name, field) => recordOffset(plan, plan.variables.findIndex((v) => v.name === name)) + RECORD[field];
    bytes.writeInt32LE(0, at('NoElements', 'count'));
    bytes.writeInt32LE(-1, at('Negative', 'count'));
    bytes.writeInt32LE(LIMITS.elementCount + 1, at('TooMany', 'count'));
    bytes.writeInt32LE(plan.bufferSize, at('PastTheEnd', 'dataOffset'));
    bytes.writeInt32LE(plan.bufferSize - 2, at('Straddling', 'dataOffset'));
    bytes.writeInt32LE(-4, at('Before', 'dataOffset'));
    bytes.writeInt32LE(INT_MAX, at('NullsStayNulls', 'dataOffset'));  // no byte is read
    const { telemetry, decoded, reader } = readAllWays();
    assert.deepStrictEqual(telemetry.values, { ...typedValues(), NullsStayNulls: [null, null] });
    assert.deepStrictEqual(decoded, telemetry.values);
    for (const { name } of extra.slice(0, -1)) assert.equal(reader.get(name), undefined, name);
  });
});

test('the frame is bufferLength long, or the span of the records when that is unusable', async () => {
  // A block of whole pages, so that the view ends where the block does on
  // Windows too.
  const size = 4096;
  await withBlock(typedBlock(), (block) => {
    const { plan, bytes } = block;
    // DoubleArray ends the elements that are read; the unknown types after
    // it read no byte.
    const doubles = plan.variables.find((v) => v.name === 'DoubleArray');
    const spanOfValues = doubles.dataOffset + 16;
    assert.ok(spanOfValues < plan.bufferSize - 8);
    assert.ok(plan.size + 80 < size);
    const cases = [
      [plan.bufferSize, plan.bufferSize],
      [24, 24],
      [0, spanOfValues], [-1, spanOfValues], [INT_MAX, spanOfValues], [LIMITS.bufferLength + 1, spanOfValues],
    ];
    for (const [bufferLength, length] of cases) {
      bytes.writeInt32LE(bufferLength, HEADER.bufferLength);
      const target = new Uint8Array(LIMITS.bufferLength);
      assert.equal(irsdk.readFrame(target).length, length, `bufferLength ${bufferLength}`);
      assert.equal(irsdk.getLayout().bufferLength, length);
      const values = irsdk.getTelemetry().values;
      assert.deepStrictEqual(decodeFrame(irsdk.getLayout(), target.subarray(0, length)), values);
      // BitScalar ends at byte 24, BitArray would end at 32.
      if (length === 24) assert.deepEqual(Object.keys(values), ['CharScalar', 'CharArray', 'BoolScalar',
        'BoolArray', 'IntScalar', 'IntArray', 'BitScalar', 'FutureScalar', 'FutureArray']);
    }
    // A buffer that runs past the end of the block with its bufferLength:
    // the span of the records, then only what lies inside the block.
    bytes.writeInt32LE(plan.bufferSize, HEADER.bufferLength);
    for (const [start, length] of [[size - 80, 80], [size - 72, spanOfValues], [size - 10, 10], [size, 0]]) {
      bytes.writeInt32LE(start, 48 + 16 * NEWEST + 4);
      const target = new Uint8Array(4096);
      assert.equal(irsdk.readFrame(target).length, length, `buffer at ${start}`);
      assert.deepStrictEqual(decodeFrame(irsdk.getLayout(), target.subarray(0, length)), irsdk.getTelemetry().values);
    }
  }, { size });
});

test('layoutId stays while only values move, and changes with the table', async () => {
  const edits = [
    ['variableCount', (block) => block.bytes.writeInt32LE(block.plan.variables.length - 1, HEADER.variableCount)],
    ['an offset', (block) => block.bytes.writeInt32LE(1, recordOffset(block.plan, 3) + RECORD.dataOffset)],
    ['a type', (block) => block.bytes.writeInt32LE(2, recordOffset(block.plan, 8) + RECORD.type)],
    ['a count', (block) => block.bytes.writeInt32LE(1, recordOffset(block.plan, 13) + RECORD.count)],
    ['a name', (block) => block.bytes.write('Renamed\0', recordOffset(block.plan, 0) + RECORD.name, 'latin1')],
  ];
  for (const [what, edit] of edits) {
    await withBlock(typedBlock(), (block) => {
      const target = new Uint8Array(4096);
      const { layoutId } = irsdk.readFrame(target);
      for (let tick = 20; tick < 30; tick++) {
        publisher.writeVariable(block.bytes, block.plan, tick % 4, 4, tick);
        block.bytes.writeInt32LE(tick, 48 + 16 * (tick % 4));
        const frame = irsdk.readFrame(target);
        assert.equal(frame.tick, tick);
        assert.equal(frame.layoutId, layoutId);
      }
      assert.equal(irsdk.getLayout().layoutId, layoutId);
      edit(block);
      // The table has 14 records: one slice of a call covers it all.
      assert.notEqual(irsdk.readFrame(target).layoutId, layoutId, what);
      assert.notEqual(irsdk.getLayout().layoutId, layoutId, what);
    });
  }
});

test('getLayout and getTelemetry see a changed table at once, and the reader follows it', async () => {
  await withBlock(typedBlock(), (block) => {
    const reader = createFrameReader({ binding: irsdk });
    reader.read();
    assert.equal(reader.get('IntScalar'), -0x80000000);
    const record = recordOffset(block.plan, 4);
    block.bytes.write('Renamed\0', record + RECORD.name, 'latin1');
    assert.equal(irsdk.getTelemetry().values.Renamed, -0x80000000);
    assert.equal(irsdk.getTelemetry(['Renamed']).values.Renamed, -0x80000000);
    reader.read();
    assert.equal(reader.get('IntScalar'), undefined);
    assert.equal(reader.get('Renamed'), -0x80000000);
  });
});

test('the same names asked call after call follow a change of the table at the next call', async () => {
  await withBlock(typedBlock(), (block) => {
    const names = ['IntScalar', 'Moved', 'DoubleScalar'];
    const before = { IntScalar: -0x80000000, DoubleScalar: 0.1 };
    for (let i = 0; i < 3; i++) assert.deepStrictEqual(irsdk.getTelemetry(names).values, before);
    // IntScalar now reads CharScalar's bytes, and FloatScalar is renamed to
    // a name that was asked for but absent. 14 records: one call's slice
    // covers them all.
    const charOffset = block.plan.variables[0].dataOffset;
    block.bytes.writeInt32LE(charOffset, recordOffset(block.plan, 4) + RECORD.dataOffset);
    block.bytes.writeInt32LE(0, recordOffset(block.plan, 4) + RECORD.type);
    block.bytes.write('Moved\0', recordOffset(block.plan, 8) + RECORD.name, 'latin1');
    assert.deepStrictEqual(irsdk.getTelemetry(names).values,
      { IntScalar: -5, Moved: Math.fround(0.1), DoubleScalar: 0.1 });
  });
});

test('getSessionInfoVersion is the counter the writer raises with each new text', async () => {
  await withBlock({ ...typedBlock(), sessionInfoUpdate: 7, sessionCapacity: 256 }, (block) => {
    assert.equal(irsdk.getSessionInfoVersion(), 7);
    publisher.writeSessionInfo(block.bytes, block.plan, 'WeekendInfo:\n TrackID: 1\n');
    assert.equal(irsdk.getSessionInfoVersion(), 8);
    block.bytes.writeInt32LE(-3, HEADER.sessionInfoUpdate);
    assert.equal(irsdk.getSessionInfoVersion(), -3);
  });
});

test('one result holds at most the result limit of elements; later variables are left out', async () => {
  // Records that all claim the same bytes (an unknown type reads none), so
  // that a small block asks for more elements than any result may hold.
  // Small's one element and 15 arrays of the element limit fit; the 16th
  // array would go one element past the result limit.
  const wide = LIMITS.resultElements / LIMITS.elementCount + 1;
  const variables = [{ name: 'Small', type: 'int', value: 4 },
    ...Array.from({ length: wide }, (_, i) => ({ name: `Wide${i}`, type: 8, count: 1 }))];
  await withBlock({ variables }, (block) => {
    for (let i = 1; i <= wide; i++) {
      block.bytes.writeInt32LE(LIMITS.elementCount, recordOffset(block.plan, i) + RECORD.count);
    }
    const { values } = irsdk.getTelemetry();
    assert.deepEqual(Object.keys(values), variables.slice(0, wide - 1).map((v) => v.name));
    assert.equal(values.Wide0.length, LIMITS.elementCount);
    const target = new Uint8Array(4096);
    const frame = irsdk.readFrame(target);
    const decoded = decodeFrame(irsdk.getLayout(), target.subarray(0, frame.length));
    assert.deepEqual(Object.keys(decoded), Object.keys(values));
    assert.deepEqual(Object.keys(irsdk.getTelemetry(['Small', 'Wide0']).values), ['Small', 'Wide0']);
  });
});

test('a call with millions of names gives back the native memory it grew', () => {
  // In a process of its own, whose resident memory is this call's alone.
  // Before, 4,000,000 names kept 295 MiB until the module let go of the
  // block; a later call with fewer names kept them too.
  const result = runIsolated(`
    require('node:v8').setFlagsFromString('--expose-gc');
    const gc = require('node:vm').runInNewContext('gc');
    const resident = () => { gc(); gc(); return process.memoryUsage().rss / 1048576; };
    const block = publisher.publish({ variables: [{ name: 'Speed', type: 'float', value: 1 }, { name: 'Gear', type: 'int', value: 3 }] }, { replace: true });
    irsdk.getTelemetry(['Speed', 'Gear']);
    const before = resident();
    // Made and passed inside a function, so that no slot of this frame
    // keeps the 32 MB array alive.
    const values = (() => {
      const names = Array.from({ length: 4e6 }, (_, i) => ['Speed', 'Gear', 'Absent'][i % 3]);
      return irsdk.getTelemetry(names).values;
    })();
    const after = resident();
    const again = irsdk.getTelemetry(['Speed', 'Gear']).values;
    block.remove();
    console.log(JSON.stringify({ held: after - before, values, again }));
  `, { timeout: 60000 });
  assert.deepEqual(result.values, { Speed: 1, Gear: 3 });
  assert.deepEqual(result.again, { Speed: 1, Gear: 3 });
  // Some 3 MiB stay after a collection with or without the call (the
  // runtime's own); the margin is wide of that and far below what was kept.
  assert.ok(result.held < 30, `${result.held.toFixed(0)} MiB held after the call`);
});
