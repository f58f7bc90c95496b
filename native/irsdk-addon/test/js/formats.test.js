'use strict';
// The formats as plug-ins of one shape: the registry's choice by a file's
// name, and each format's writer and reader giving back the same frames,
// layout and session text in the same records.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { FORMATS, formatOf } = require('../../lib/formats');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk formats-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));

test('the registry picks the telemetry file for .ibt in any case, and the recording for every other name', () => {
  const cases = [
    ['session.ibt', 'ibt'], ['SESSION.IBT', 'ibt'], ['a folder/with spaces/x.Ibt', 'ibt'], ['.ibt', 'ibt'],
    ['race.ndjson.gz', 'recording'], ['race.ndjson', 'recording'], ['race.gz', 'recording'], ['race', 'recording'],
    ['race.ibt.gz', 'recording'], ['session.ibt/recording', 'recording'], ['session.ibtx', 'recording'],
  ];
  for (const [file, name] of cases) assert.equal(formatOf(file), FORMATS[name], file);
  for (const [name, format] of Object.entries(FORMATS)) {
    assert.equal(format.name, name);
    for (const member of ['scan', 'read', 'createWriter', 'player']) assert.equal(typeof format[member], 'function', `${name}.${member}`);
  }
});

// A layout with a gap, an array and an unknown type, as the recorder gets
// it (getLayout with getAllVariables' descriptions and units).
const LAYOUT = {
  layoutId: 3, bufferLength: 40, tickRate: 30,
  variables: [
    { name: 'SessionTime', description: 'Seconds since the session began', unit: 's', count: 1, type: 'double', offset: 0 },
    { name: 'Lap', description: 'Lap', unit: '', count: 1, type: 'int', offset: 12 },
    { name: 'CarIdxRPM', description: 'RPM by car', unit: 'revs/min', count: 3, type: 'float', offset: 16 },
    { name: 'Odd', description: 'a type no reader knows', unit: '', count: 2, type: 'unknown', offset: 28 },
    { name: 'Flag', description: '', unit: '', count: 1, type: 'bool', offset: 36 },
  ],
};
const frameBytes = (i) => {
  const bytes = Buffer.alloc(LAYOUT.bufferLength);
  for (let k = 0; k < bytes.length; k++) bytes[k] = (i * 37 + k * 11) & 0xff;
  bytes.writeDoubleLE(100 + i / 30, 0);
  return bytes;
};

test('what each format\'s writer writes, its reader gives back: the layout, the frames with their ticks, the session text', async () => {
  for (const [name, format] of Object.entries(FORMATS)) {
    const file = path.join(directory, name === 'ibt' ? 'same.ibt' : 'same.ndjson.gz');
    const writer = format.createWriter(file, { layout: LAYOUT, session: { text: 'WeekendInfo:\n TrackName: one\n', version: 4 } });
    const frames = Array.from({ length: 75 }, (_, i) => frameBytes(i));
    frames.forEach((bytes, i) => writer.frame(i * 33.3, 500 + i, bytes));
    writer.session(2500, 'WeekendInfo:\n TrackName: two\n', 5);
    await writer.flush();
    assert.equal(writer.frames, frames.length, name);
    // A recording goes on with a changed table; a telemetry file holds one.
    assert.equal(writer.layout(2500, { ...LAYOUT, layoutId: 4 }), name === 'recording', name);
    assert.deepEqual(await writer.close(2600), { frames: frames.length }, name);

    const records = [];
    for await (const record of format.read(file)) records.push(record);
    assert.equal(records[0].type, 'header', name);
    const [catalogue] = records.filter((r) => r.type === 'catalogue');
    assert.deepEqual({ ...catalogue, layoutId: undefined }, { type: 'catalogue', ...LAYOUT, layoutId: undefined }, name);
    const read = records.filter((r) => r.type === 'frame');
    assert.equal(read.length, frames.length, name);
    read.forEach((frame, i) => {
      assert.deepEqual(Buffer.from(frame.bytes), frames[i], `${name}: frame ${i}`);
      // A telemetry file keeps no ticks: its samples count from 1.
      assert.equal(frame.tick, name === 'ibt' ? i + 1 : 500 + i, `${name}: tick of frame ${i}`);
    });
    const sessions = records.filter((r) => r.type === 'session').map((r) => r.text);
    assert.equal(sessions.at(-1), 'WeekendInfo:\n TrackName: two\n', name);
    assert.equal(records.at(-1).type, 'end', name);
    const summary = await format.scan(file, { blockSize: () => 0 });
    assert.equal(summary.frames, frames.length, name);
    assert.equal(summary.cut, null, name);
  }
});
