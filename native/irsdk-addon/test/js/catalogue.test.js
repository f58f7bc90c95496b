'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { irsdk, publisher, withBlock } = require('./helpers');

test('without a block the catalogue is empty and the text is empty', () => {
  irsdk.stop();
  assert.deepEqual(irsdk.getAllVariables(), []);
  assert.equal(irsdk.getSessionInfo(), '');
  assert.equal(irsdk.getStatus().available, false);
});

test('each record is listed with its five fields in table order', async () => {
  const variables = [
    { name: 'Speed', description: 'GPS vehicle speed', unit: 'm/s', type: 'float', count: 1 },
    { name: 'CarIdxLap', description: 'Laps started by car index', unit: '', type: 'int', count: 64 },
    { name: 'EngineWarnings', description: 'Bitfield for warning lights', unit: 'irsdk_EngineWarnings', type: 'bitField', count: 1 },
    { name: 'Speed', description: 'a second record of the same name', unit: 'km/h', type: 'double', count: 0 },
    { name: 'Odd', description: '', unit: '', type: 6, count: -2 },
    { name: 'Odder', description: 'Ünïcödé ✓', unit: '°C', type: -1, count: 1 },
    { name: 'Flag', type: 'bool', count: 1 }, { name: 'Letters', type: 'char', count: 8 },
  ];
  await withBlock({ variables }, () => {
    const catalogue = irsdk.getAllVariables();
    assert.equal(catalogue.length, variables.length);
    for (const entry of catalogue) assert.deepEqual(Object.keys(entry), ['name', 'description', 'unit', 'count', 'type']);
    assert.deepEqual(catalogue[0], { name: 'Speed', description: 'GPS vehicle speed', unit: 'm/s', count: 1, type: 'float' });
    assert.deepEqual(catalogue.map((e) => e.type), ['float', 'int', 'bitField', 'double', 'unknown', 'unknown', 'bool', 'char']);
    assert.deepEqual(catalogue.map((e) => e.count), [1, 64, 1, 0, -2, 1, 1, 8]);
    assert.equal(catalogue[3].name, 'Speed');
    assert.equal(catalogue[5].description, 'Ünïcödé ✓');
    assert.equal(catalogue[5].unit, '°C');
  });
});

test('text fields end at their zero byte, or at their width without one', async () => {
  await withBlock({ variables: [{ name: 'Gear', type: 'int' }] }, (block) => {
    const record = block.plan.variableTableOffset;
    Buffer.from('ten bytes!\0tail').copy(block.bytes, record + 48);   // description
    block.bytes.fill(0x41, record + 16, record + 48);                 // name: 32 × 'A', no zero
    block.bytes[record + 112] = 0;                                     // unit starts with zero
    Buffer.from('junk').copy(block.bytes, record + 113);
    const [entry] = irsdk.getAllVariables();
    assert.equal(entry.description, 'ten bytes!');
    assert.equal(entry.name, 'A'.repeat(32));
    assert.equal(entry.unit, '');
  });
});

test('the catalogue follows the live count from a fixed table start', async () => {
  const variables = ['A', 'B', 'C'].map((name) => ({ name, type: 'int' }));
  await withBlock({ variables }, (block) => {
    block.bytes.writeInt32LE(0, publisher.HEADER.variableCount);
    assert.deepEqual(irsdk.getAllVariables(), []);
    block.bytes.writeInt32LE(-1, publisher.HEADER.variableCount);
    assert.deepEqual(irsdk.getAllVariables(), []);
    block.bytes.writeInt32LE(2, publisher.HEADER.variableCount);
    assert.deepEqual(irsdk.getAllVariables().map((e) => e.name), ['A', 'B']);
  });
});

test('the catalogue leaves the index alone', async () => {
  const variables = [{ name: 'Speed', type: 'float', value: 3 }];
  await withBlock({ variables }, (block) => {
    assert.equal(irsdk.getSnapshot().data.Speed, 3);
    // Renamed in place with the count unchanged: the index keeps the old
    // name until the count changes, the catalogue shows the new one.
    Buffer.from('Velocity\0').copy(block.bytes, block.plan.variableTableOffset + 16);
    assert.equal(irsdk.getAllVariables()[0].name, 'Velocity');
    assert.equal(irsdk.getSnapshot().data.Speed, 3);
  });
});

test('the first call may be the catalogue', async () => {
  await withBlock({ variables: [{ name: 'Lap', type: 'int' }] }, () => {
    assert.equal(irsdk.getAllVariables().length, 1);
    assert.equal(irsdk.getStatus().available, true);
  });
});

test('the session text is the region taken whole', async () => {
  const text = 'WeekendInfo:\n TrackName: spa\n DriverName: Zoë #7 ✓\n';
  await withBlock({ sessionInfo: text, sessionCapacity: 4096 }, (block) => {
    assert.equal(irsdk.getSessionInfo(), text);

    // 60 bytes of text and a length of 100: the rest comes as U+0000.
    const sixty = 'x'.repeat(60);
    publisher.writeSessionInfo(block.bytes, block.plan, sixty);
    block.bytes.writeInt32LE(100, publisher.HEADER.sessionInfoLength);
    const whole = irsdk.getSessionInfo();
    assert.equal(whole.length, 100);
    assert.equal(whole, sixty + '\0'.repeat(40));

    for (const length of [0, -1]) {
      block.bytes.writeInt32LE(length, publisher.HEADER.sessionInfoLength);
      assert.equal(irsdk.getSessionInfo(), '', `length ${length}`);
    }
  });
});

test('a session region outside the block gives the empty text', async () => {
  await withBlock({ sessionInfo: 'abc' }, (block) => {
    block.bytes.writeInt32LE(block.bytes.length, publisher.HEADER.sessionInfoLength);
    assert.equal(irsdk.getSessionInfo(), '');
    block.bytes.writeInt32LE(3, publisher.HEADER.sessionInfoLength);
    block.bytes.writeInt32LE(-8, publisher.HEADER.sessionInfoOffset);
    assert.equal(irsdk.getSessionInfo(), '');
  });
});
