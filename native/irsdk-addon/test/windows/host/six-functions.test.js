'use strict';
// All six functions against a live block from the publisher. The Windows
// leg runs this inside node.exe under wine and again under a renamed copy
// of it, where only the delay-load hook can bind Node-API; it runs on any
// platform the publisher supports.
const { test } = require('node:test');
const assert = require('node:assert/strict');

const irsdk = require('../../../index.js');
const { publish, writeVariable, writeSessionInfo } = require('../../../lib/sim/publisher');

const NOT_AVAILABLE = 'IRSDK shared memory not available. Start iRacing.';

const car = [
  { name: 'Speed', type: 'float', unit: 'm/s', description: 'GPS vehicle speed', value: 42.5 },
  { name: 'Lap', type: 'int', value: 7 },
  { name: 'RPM', type: 'float', value: 6500 },
  { name: 'Gear', type: 'int', value: -1 },
  { name: 'FuelLevel', type: 'double', value: 12.25 },
  { name: 'AirTemp', type: 'float', value: 21.5 },
  { name: 'CarIdxPosition', type: 'int', count: 4, value: [3, 1, 2, 4] },
  { name: 'CarIdxOnPitRoad', type: 'bool', count: 3, value: [true, false, true] },
];
const session = '---\nWeekendInfo:\n TrackName: test oval\n...\n';

// Publishes, runs `body`, then detaches and removes the block. On Windows
// the named objects live while any handle is open, so the module's handles
// must be closed by stop() before the next test can publish again.
function withBlock(description, body, options) {
  const block = publish(description, options);
  try {
    return body(block);
  } finally {
    irsdk.stop();
    block.remove();
  }
}

test('without a block every function reports absence, none throws', () => {
  irsdk.stop();
  assert.deepEqual(irsdk.getStatus(),
    { available: false, connected: false, message: NOT_AVAILABLE });
  assert.deepEqual(irsdk.start(), { success: false, message: NOT_AVAILABLE });
  assert.deepEqual(irsdk.getSnapshot().data, {});
  assert.deepEqual(irsdk.getAllVariables(), []);
  assert.equal(irsdk.getSessionInfo(), '');
  assert.deepEqual(irsdk.stop(), { success: true, message: 'Stopped.' });
});

test('a live block: status, start, snapshot, catalogue, session text, stop', () => {
  withBlock({ status: 1, variables: car, sessionInfo: session }, () => {
    assert.deepEqual(irsdk.getStatus(), { available: true, connected: true });
    assert.deepEqual(irsdk.start(), { success: true });

    const before = Date.now();
    const snapshot = irsdk.getSnapshot();
    assert.ok(Math.abs(snapshot.timestamp - before) < 2000, `timestamp ${snapshot.timestamp}`);
    assert.deepEqual(snapshot.data, {
      Speed: 42.5, Lap: 7, RPM: 6500, Gear: -1, FuelLevel: 12.25,
      AirTemp: 21.5,
      CarIdxOnPitRoad: [true, false, true],
      CarIdxPosition: [3, 1, 2, 4],
    });

    assert.deepEqual(irsdk.getAllVariables()[0],
      { name: 'Speed', description: 'GPS vehicle speed', unit: 'm/s', count: 1, type: 'float' });
    assert.deepEqual(irsdk.getAllVariables().map((v) => `${v.name}:${v.type}:${v.count}`), [
      'Speed:float:1', 'Lap:int:1', 'RPM:float:1', 'Gear:int:1', 'FuelLevel:double:1',
      'AirTemp:float:1', 'CarIdxPosition:int:4', 'CarIdxOnPitRoad:bool:3',
    ]);
    assert.equal(irsdk.getSessionInfo(), session);

    assert.deepEqual(irsdk.stop(), { success: true, message: 'Stopped.' });
  });
});

test('the view shows the publisher\'s writes made after attaching', () => {
  withBlock({ status: 0, buffers: 1, variables: car, sessionInfo: 'old', sessionCapacity: 64 }, (block) => {
    assert.deepEqual(irsdk.getStatus(),
      { available: true, connected: false, message: 'iRacing not connected.' });
    assert.equal(irsdk.getSnapshot().data.Speed, 42.5);

    block.bytes[4] = 1;
    writeVariable(block.bytes, block.plan, 0, 0, 55.25);
    writeSessionInfo(block.bytes, block.plan, 'new text');

    assert.deepEqual(irsdk.getStatus(), { available: true, connected: true });
    assert.equal(irsdk.getSnapshot().data.Speed, 55.25);
    assert.equal(irsdk.getSessionInfo(), 'new text');
  });
});

test('a block without the data-valid event attaches all the same', () => {
  withBlock({ status: 1, variables: car.slice(0, 1) }, () => {
    assert.deepEqual(irsdk.start(), { success: true });
    assert.equal(irsdk.getSnapshot().data.Speed, 42.5);
  }, { event: false });
});

test('after stop a new block under the same name is seen, not the old one', () => {
  withBlock({ status: 1, variables: [{ name: 'Lap', type: 'int', value: 1 }] }, () => {
    assert.equal(irsdk.getSnapshot().data.Lap, 1);
  });
  // withBlock stopped and removed the first block; had stop() left a handle
  // open, the first object would still exist and publishing would fail.
  withBlock({ status: 1, variables: [{ name: 'Lap', type: 'int', value: 2 }] }, () => {
    assert.equal(irsdk.getSnapshot().data.Lap, 2);
    assert.deepEqual(irsdk.getAllVariables().map((v) => v.name), ['Lap']);
  });
});

test('a block of several pages is readable to its last buffer', () => {
  // The view's size comes from the platform (VirtualQuery on Windows); a
  // size that covered only the first page would cut off the text and the
  // data buffers behind it.
  const text = 'x'.repeat(10000);
  withBlock({ status: 1, variables: car.slice(0, 1), sessionInfo: text }, (block) => {
    assert.ok(block.plan.bufferOffsets[3] > 8192, `last buffer at ${block.plan.bufferOffsets[3]}`);
    assert.equal(irsdk.getSessionInfo(), text);
    assert.equal(irsdk.getSnapshot().data.Speed, 42.5);
  });
});
