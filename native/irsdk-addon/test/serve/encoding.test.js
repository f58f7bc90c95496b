'use strict';
// The server's own small parts: the per-client frame rate in ticks, and
// the JSON the frames carry, which must be what JSON.stringify makes.

const test = require('node:test');
const assert = require('node:assert/strict');

const { createFrameRate } = require('../../lib/serve/frame-rate');
const { createValuesEncoder } = require('../../lib/serve/frame-json');
const { decodeFrame, createFrameReader } = require('../../lib/frame');
const { fakeBinding, LAYOUT } = require('../js/fixtures/fake-binding');
const { buildBlock, layoutOf } = require('../../lib/block-layout');

// The ticks a rate lets through, of `ticks` offered one by one at 60 a
// second; `blocked` ticks find the client backed up.
function sentTicks(hz, ticks, blocked = new Set()) {
  const rate = createFrameRate(hz);
  const sent = [];
  for (const tick of ticks) {
    if (!rate.due(tick) || blocked.has(tick)) continue;
    rate.sent(tick, 60);
    sent.push(tick);
  }
  return sent;
}

const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

test('frame rates, counted in ticks', () => {
  const cases = [
    { why: 'no rate: every frame', hz: null, ticks: range(1, 6), sent: range(1, 6) },
    { why: '30 Hz: every second tick', hz: 30, ticks: range(1, 9), sent: [1, 3, 5, 7, 9] },
    { why: '25 Hz: five in twelve ticks', hz: 25, ticks: range(1, 13), sent: [1, 4, 6, 9, 11, 13] },
    { why: 'above the simulator: every frame', hz: 500, ticks: range(1, 4), sent: range(1, 4) },
    { why: 'ticks the poll never saw: the rate goes on from the next', hz: 20, ticks: [1, 2, 3, 9, 10, 11, 12, 13], sent: [1, 9, 12] },
    { why: 'a new block counts from 1 again', hz: 30, ticks: [100, 101, 102, 1, 2, 3], sent: [100, 102, 1, 3] },
  ];
  for (const { why, hz, ticks, sent } of cases) assert.deepEqual(sentTicks(hz, ticks), sent, why);
  // A client backed up on its due frame gets the first one it can take,
  // and the schedule holds.
  assert.deepEqual(sentTicks(10, range(1, 20), new Set([7, 8])), [1, 9, 13, 19]);
});

test('frame values as JSON: the same text as JSON.stringify of the decoded values', () => {
  const { plan, bytes } = buildBlock({
    variables: [
      { name: 'Speed', type: 'float', value: 41.25 },
      { name: 'Gear', type: 'int', value: -1 },
      { name: 'OnPitRoad', type: 'bool', value: true },
      { name: 'Nan', type: 'double', value: NaN },
      { name: 'Inf', type: 'double', value: -Infinity },
      { name: 'MinusZero', type: 'double', value: -0 },
      { name: 'Flags', type: 'bitField', value: -1 },
      { name: 'CarIdxOnPitRoad', type: 'bool', count: 3, value: [true, false, true] },
      { name: 'CarIdxLapDistPct', type: 'float', count: 3, value: [0.1, NaN, -1] },
      { name: 'Weird', type: 9, value: 0 },
      { name: 'Quote"Name', type: 'int', value: 3 },
    ],
  });
  const layout = layoutOf(plan);
  const frame = bytes.subarray(plan.bufferOffsets[0], plan.bufferOffsets[0] + plan.bufferSize);
  const reader = {
    layout,
    frame: {},
    values: (names) => decodeFrame(layout, frame, names),
    get: (name) => decodeFrame(layout, frame, [name])[name],
  };
  const selections = [
    null,
    ['Speed', 'Gear'],
    ['Nan', 'Inf', 'MinusZero', 'Flags', 'Weird'],
    ['CarIdxOnPitRoad', 'CarIdxLapDistPct', 'OnPitRoad', 'Quote"Name'],
    ['Missing', 'Speed', 'AlsoMissing'],
    ['Missing'],
  ];
  for (const names of selections) {
    const text = createValuesEncoder(names)(reader);
    assert.equal(text, JSON.stringify(reader.values(names ?? undefined)), JSON.stringify(names));
    JSON.parse(text);
  }
});

// The texts are kept from frame to frame and shared by selections: each
// frame's text must still be that frame's, for every selection, through
// frames that change nothing, frames that change a value, and a new
// layout that has a name the one before lacked.
test('frame values as JSON over the frames of one reader, one after another', () => {
  const fake = fakeBinding();
  const reader = createFrameReader({ binding: fake.binding });
  const selections = [['SessionTime', 'Speed'], ['Speed'], ['Lap', 'Speed'], null];
  const encoders = selections.map(createValuesEncoder);
  const check = (why) => selections.forEach((names, i) => {
    assert.equal(encoders[i](reader), JSON.stringify(reader.values(names ?? undefined)), `${why}: ${JSON.stringify(names)}`);
  });
  for (let frame = 0; frame < 6; frame++) {
    reader.read();
    check(`frame ${frame}`);
    if (frame % 2 === 1) fake.advance();
  }
  const speed = reader.getter('Speed');
  assert.equal(speed(), reader.get('Speed'));
  assert.equal(reader.getter('Lap')(), undefined);
  fake.block.layout = { ...structuredClone(LAYOUT), layoutId: 2, variables: [...LAYOUT.variables, { name: 'Lap', type: 'int', count: 1, offset: 12 }] };
  fake.advance();
  reader.read();
  assert.equal(reader.get('Lap'), 0);
  assert.equal(speed(), undefined, 'a getter of the layout before gives nothing');
  check('a new layout');
});
