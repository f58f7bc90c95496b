'use strict';
// The recording's frame encoding: whatever the bytes, however the frames
// are batched, the decoder gives back exactly the frames the encoder got.
const test = require('node:test');
const assert = require('node:assert/strict');

const { createFrameEncoder, createFrameDecoder, wordOffsets } = require('../../lib/frame-codec');

// A layout with the awkward cases: values at odd offsets, records that
// overlap, an unknown type, bytes no record covers, and a double that runs
// past the end of the buffer.
const layout = {
  bufferLength: 48,
  variables: [
    { name: 'Ints', type: 'int', count: 2, offset: 0 },
    { name: 'Overlap', type: 'float', count: 1, offset: 2 },
    { name: 'OddFloat', type: 'float', count: 1, offset: 9 },
    { name: 'OddDouble', type: 'double', count: 1, offset: 13 },
    { name: 'Bools', type: 'bool', count: 3, offset: 21 },
    { name: 'Char', type: 'char', count: 1, offset: 24 },
    { name: 'Flags', type: 'bitField', count: 1, offset: 25 },
    { name: 'Odd', type: 'unknown', count: 2, offset: 29 },
    { name: 'Tail', type: 'double', count: 1, offset: 44 },
  ],
};

function frameOf(fill) {
  const bytes = new Uint8Array(layout.bufferLength);
  fill(new DataView(bytes.buffer), bytes);
  return bytes;
}

let seed = 7;
const random = () => {
  seed = (seed * 1103515245 + 12345) >>> 0;
  return seed >>> 24;
};

// Frames that move smoothly, jump, wrap, repeat and carry NaN payloads.
const frames = [
  frameOf(() => {}),
  ...Array.from({ length: 5 }, (_, i) => frameOf((view) => {
    view.setInt32(0, 1000 * i, true);
    view.setFloat32(9, 0.25 + i / 60, true);
    view.setFloat64(13, 100 + i / 60, true);
    view.setUint32(25, 1 << i, true);
  })),
  frameOf((view) => {
    view.setInt32(0, -2147483648, true);
    view.setInt32(4, 2147483647, true);
    view.setFloat64(13, -0, true);
    view.setFloat32(9, NaN, true);
  }),
  frameOf((view) => {
    view.setInt32(0, 2147483647, true);
    view.setInt32(4, -2147483648, true);
    view.setUint32(13, 0x7ff80001, true); // a NaN with a payload
    view.setUint32(17, 0xfff00000, true);
    view.setFloat32(9, -Infinity, true);
  }),
  frameOf((view, bytes) => bytes.forEach((_, i) => { bytes[i] = random(); })),
  frameOf((view, bytes) => bytes.forEach((_, i) => { bytes[i] = random(); })),
  frameOf((view, bytes) => bytes.fill(0xff)),
  frameOf((view, bytes) => bytes.fill(0xff)),
  frameOf(() => {}),
];

function roundTrip(batchSizes, options) {
  const encoder = createFrameEncoder(layout);
  const decoder = createFrameDecoder(layout, options);
  const out = [];
  let next = 0;
  for (const size of batchSizes) {
    for (const frame of frames.slice(next, next + size)) encoder.add(frame);
    next += size;
    const { count, data } = encoder.take();
    out.push(...decoder.decode(count, data));
  }
  return out;
}

test('frames come back byte for byte, whatever the batches', () => {
  const n = frames.length;
  const splits = [[n], Array(n).fill(1), [1, 2, 3, 4, n - 10], [n - 1, 1]];
  for (const sizes of splits) {
    const decoded = roundTrip(sizes);
    assert.equal(decoded.length, n, `${sizes}`);
    decoded.forEach((frame, i) => assert.deepEqual(Buffer.from(frame), Buffer.from(frames[i]), `frame ${i}, batches ${sizes}`));
  }
});

test('a decoder of some variables gives their bytes (and the words they share) as they were and zeros elsewhere, whatever the batches', () => {
  const n = frames.length;
  const cases = [
    { names: ['OddFloat'], bytes: [[9, 13]] },
    // Overlap's bytes lie in the words of Ints, which come whole.
    { names: ['Overlap', 'Bools'], bytes: [[0, 8], [21, 24]] },
    { names: ['Char', 'Odd', 'Tail'], bytes: [[24, 25], [44, 48]] },
    { names: ['Nothing'], bytes: [] },
  ];
  for (const { names, bytes } of cases) {
    for (const sizes of [[n], Array(n).fill(1), [n - 1, 1]]) {
      roundTrip(sizes, { names }).forEach((frame, i) => {
        const expected = new Uint8Array(layout.bufferLength);
        for (const [from, to] of bytes) expected.set(frames[i].subarray(from, to), from);
        assert.deepEqual(Buffer.from(frame), Buffer.from(expected), `${names}, frame ${i}, batches ${sizes}`);
      });
    }
  }
});

test('the encoder takes only frames of its layout, and the decoder only batches that fit', () => {
  const encoder = createFrameEncoder(layout);
  assert.throws(() => encoder.add(new Uint8Array(layout.bufferLength - 1)), RangeError);
  for (const frame of frames.slice(0, 3)) encoder.add(frame);
  const { count, data } = encoder.take();
  const cases = [
    ['one frame too many', count + 1, data],
    ['one frame too few', count - 1, data],
    ['not compressed data', count, Buffer.from('not compressed at all')],
    ['cut short', count, data.subarray(0, data.length - 4)],
  ];
  for (const [name, claimed, bytes] of cases) {
    assert.throws(() => createFrameDecoder(layout).decode(claimed, bytes), RangeError, name);
  }
});

// The word walk as it was first written, one word of one record at a time:
// the encoding of every recording made since rests on its answer.
function plainWordOffsets({ bufferLength, variables }) {
  const widths = { int: 4, bitField: 4, float: 4, double: 8 };
  const claimed = new Uint8Array(bufferLength);
  const words = [];
  for (const { type, count, offset } of variables) {
    if (!Object.hasOwn(widths, type)) continue;
    for (let at = offset; at + 4 <= offset + widths[type] * count && at + 4 <= bufferLength; at += 4) {
      if (claimed.subarray(at, at + 4).some((byte) => byte)) continue;
      claimed.fill(1, at, at + 4);
      words.push(at);
    }
  }
  return words;
}

test('the predicted words are those of the plain walk, for records that overlap at every alignment', () => {
  const types = ['char', 'bool', 'int', 'bitField', 'float', 'double', 'unknown'];
  const pick = (n) => random() % n;
  for (let i = 0; i < 5000; i++) {
    const bufferLength = 1 + pick(96);
    const variables = Array.from({ length: pick(10) }, () => ({ type: types[pick(types.length)], count: pick(16), offset: pick(bufferLength + 8) }));
    const candidate = { bufferLength, variables };
    assert.deepEqual([...wordOffsets(candidate)], plainWordOffsets(candidate), JSON.stringify(candidate));
  }
  assert.deepEqual([...wordOffsets(layout)], plainWordOffsets(layout));
});
