'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { irsdk, publisher, withBlock, SNAPSHOT_NAMES, PER_CAR_ARRAYS } = require('./helpers');

const CAR = ['Speed', 'Lap', 'RPM', 'Gear', 'FuelLevel'];

// Every snapshot variable, present and readable, with the per-car arrays
// of four elements.
function fullCatalogue() {
  const types = {
    Speed: 'float', Lap: 'int', RPM: 'float', Gear: 'int', FuelLevel: 'float',
    SessionTime: 'double', SessionLapsTotal: 'int', SessionState: 'int',
    AirTemp: 'float', TrackTemp: 'float', WindVel: 'float', WindDir: 'float', Skies: 'int',
    CarIdxOnPitRoad: 'bool', CarIdxBestLapTime: 'float', CarIdxLastLapTime: 'float',
    CarIdxLapCompleted: 'int', CarIdxPosition: 'int', CarIdxClassPosition: 'int',
  };
  return SNAPSHOT_NAMES.map((name, i) => PER_CAR_ARRAYS.includes(name)
    ? { name, type: types[name], count: 4, value: name === 'CarIdxOnPitRoad' ? [0, 1, 2, 0] : [i, i + 1, i + 2, i + 3] }
    : { name, type: types[name], value: i + 0.5 });
}

test('without a block the snapshot is a timestamp and empty data', () => {
  irsdk.stop();
  const snapshot = irsdk.getSnapshot();
  assert.deepEqual(Object.keys(snapshot), ['timestamp', 'data']);
  assert.deepEqual(snapshot.data, {});
  assert.equal(irsdk.getStatus().available, false);
});

test('the timestamp is whole seconds of the clock in milliseconds', () => {
  const before = Math.floor(Date.now() / 1000) * 1000;
  const { timestamp } = irsdk.getSnapshot();
  const after = Math.floor(Date.now() / 1000) * 1000;
  assert.equal(timestamp % 1000, 0);
  assert.ok(timestamp >= before && timestamp <= after, `${timestamp} in [${before}, ${after}]`);
});

test('a full block gives all nineteen values in order', async () => {
  await withBlock({ variables: fullCatalogue() }, () => {
    const { data } = irsdk.getSnapshot();
    assert.deepEqual(Object.keys(data), SNAPSHOT_NAMES);
    assert.equal(data.Speed, 0.5);
    assert.equal(data.Lap, 1);  // an int: 1.5 was truncated when written
    assert.equal(data.SessionTime, 5.5);
    assert.deepEqual(data.CarIdxOnPitRoad, [false, true, true, false]);
    assert.deepEqual(data.CarIdxPosition, [17, 18, 19, 20]);
    assert.ok(Array.isArray(data.CarIdxBestLapTime));
  });
});

test('the first call attaches and leaves the module attached', async () => {
  await withBlock({ variables: fullCatalogue() }, () => {
    assert.equal(irsdk.getSnapshot().data.RPM, 2.5);
    assert.deepEqual(irsdk.getStatus(), { available: true, connected: true });
  });
});

test('an empty table gives the five car values as null', async () => {
  await withBlock({ variables: [] }, () => {
    const { data } = irsdk.getSnapshot();
    assert.deepEqual(Object.keys(data), CAR);
    for (const name of CAR) assert.equal(data[name], null);
  });
});

test('each group has its own rule for what cannot be read', async () => {
  // Unreadable by absence, by an unknown type code, or (per car) by a
  // count of one; the names after it keep their order.
  const cases = [
    { name: 'Gear', change: 'missing', expect: 'null' },
    { name: 'Speed', change: 'type6', expect: 'null' },
    { name: 'FuelLevel', change: 'typeMinus1', expect: 'null' },
    { name: 'SessionLapsTotal', change: 'missing', expect: 'absent' },
    { name: 'AirTemp', change: 'type6', expect: 'absent' },
    { name: 'Skies', change: 'typeMinus1', expect: 'absent' },
    { name: 'CarIdxPosition', change: 'missing', expect: 'absent' },
    { name: 'CarIdxLastLapTime', change: 'count1', expect: 'absent' },
    { name: 'CarIdxOnPitRoad', change: 'count0', expect: 'absent' },
  ];
  for (const { name, change, expect } of cases) {
    const variables = fullCatalogue()
      .filter((v) => !(v.name === name && change === 'missing'))
      .map((v) => {
        if (v.name !== name) return v;
        if (change === 'type6') return { ...v, type: 6 };
        if (change === 'typeMinus1') return { ...v, type: -1 };
        return { ...v, count: change === 'count1' ? 1 : 0, value: 3 };
      });
    await withBlock({ variables }, () => {
      const { data } = irsdk.getSnapshot();
      const label = `${name} ${change}`;
      if (expect === 'null') {
        assert.deepEqual(Object.keys(data), SNAPSHOT_NAMES, label);
        assert.equal(data[name], null, label);
      } else {
        assert.deepEqual(Object.keys(data), SNAPSHOT_NAMES.filter((n) => n !== name), label);
      }
    });
  }
});

test('a per-car Char array is an array of nulls', async () => {
  const variables = fullCatalogue().map((v) =>
    v.name === 'CarIdxClassPosition' ? { ...v, type: 'char', count: 3, value: 7 } : v);
  await withBlock({ variables }, () => {
    assert.deepEqual(irsdk.getSnapshot().data.CarIdxClassPosition, [null, null, null]);
  });
});

test('NaN and infinities pass through as numbers', async () => {
  const variables = [
    { name: 'Speed', type: 'float', value: NaN },
    { name: 'RPM', type: 'double', value: Infinity },
    { name: 'AirTemp', type: 'double', value: -Infinity },
    { name: 'CarIdxBestLapTime', type: 'float', count: 3, value: [NaN, Infinity, -1] },
  ];
  await withBlock({ variables }, () => {
    const { data } = irsdk.getSnapshot();
    assert.ok(Number.isNaN(data.Speed));
    assert.equal(data.RPM, Infinity);
    assert.equal(data.AirTemp, -Infinity);
    assert.deepEqual(data.CarIdxBestLapTime, [NaN, Infinity, -1]);
  });
});

test('a block that says it is not connected still gives its values', async () => {
  await withBlock({ status: 0, variables: fullCatalogue() }, () => {
    assert.equal(irsdk.getStatus().connected, false);
    assert.equal(irsdk.getSnapshot().data.Speed, 0.5);
  });
});

test('each value comes from the buffer newest at its read', async () => {
  const variables = [
    { name: 'Speed', type: 'float', values: [1, 2, 3, 4] },
    { name: 'CarIdxPosition', type: 'int', count: 2, values: [[1, 1], [2, 2], [3, 3], [4, 4]] },
  ];
  await withBlock({ variables, tickCounts: [10, 40, 30, 20] }, (block) => {
    assert.equal(irsdk.getSnapshot().data.Speed, 2);
    assert.deepEqual(irsdk.getSnapshot().data.CarIdxPosition, [2, 2]);
    block.bytes.writeInt32LE(50, publisher.HEADER_SIZE + 3 * publisher.DESCRIPTOR_SIZE);
    assert.equal(irsdk.getSnapshot().data.Speed, 4);
    assert.deepEqual(irsdk.getSnapshot().data.CarIdxPosition, [4, 4]);
  });
});

test('the index follows a change of the variable count', async () => {
  const variables = [
    { name: 'Speed', type: 'float', value: 1 },
    { name: 'Gear', type: 'int', value: 4 },
  ];
  await withBlock({ variables }, (block) => {
    block.bytes.writeInt32LE(1, publisher.HEADER.variableCount);
    assert.equal(irsdk.getSnapshot().data.Gear, null);
    block.bytes.writeInt32LE(2, publisher.HEADER.variableCount);
    assert.equal(irsdk.getSnapshot().data.Gear, 4);
  });
});
