'use strict';
// Hostile blocks, one field (or the block itself) out of range per case.
// `edit` damages the sound block before anything attaches; `raw` makes a
// block of the given bytes instead; `description` and `size` publish another
// layout, or the sound one in a larger object (every byte written);
// `change` acts on the published block after the module has attached and
// read it soundly. `expect` checks what the six functions gave beyond the
// shapes that every case checks.
const assert = require('node:assert/strict');
const {
  HEADER, DESCRIPTOR, RECORD, RECORD_SIZE, LIMITS, recordOffset, valueOffset, descriptorOffset,
} = require('../../lib/block-layout');
const {
  CAR_VALUES, PER_CAR_ARRAYS, SESSION_TEXT, soundDescription, soundPlan, expectedData, expectedCatalogue,
  readAll, assertShapes,
} = require('./fixture');

const INT_MAX = 0x7fffffff;
const INT_MIN = -0x80000000;
const NOT_AVAILABLE = 'IRSDK shared memory not available. Start iRacing.';

const plan = soundPlan();
const ordinal = (name) => plan.variables.findIndex((v) => v.name === name);
const NEWEST = 1;  // by the fixture's tick counts

// Edits of the sound block.
const header = (field, value) => (bytes) => bytes.writeInt32LE(value, HEADER[field]);
const descriptor = (index, field, value) => (bytes) =>
  bytes.writeInt32LE(value, descriptorOffset(index) + DESCRIPTOR[field]);
const record = (name, field, value) => (bytes) =>
  bytes.writeInt32LE(value, recordOffset(plan, ordinal(name)) + RECORD[field]);
const recordText = (name, field, text) => (bytes) =>
  Buffer.from(text).copy(bytes, recordOffset(plan, ordinal(name)) + RECORD[field]);

// Expectations.
const noValues = { Speed: null, Lap: null, RPM: null, Gear: null, FuelLevel: null };
function soundExcept(changes, buffer) {
  const data = { ...expectedData(buffer), ...changes };
  for (const [name, value] of Object.entries(changes)) if (value === undefined) delete data[name];
  return data;
}
const catalogueWith = (name, changes) =>
  expectedCatalogue().map((entry) => (entry.name === name ? { ...entry, ...changes } : entry));

const expectValues = (data) => (r) => assert.deepEqual(r.snapshot.data, data);
const expectCatalogue = (catalogue) => (r) => assert.deepEqual(r.variables, catalogue);
const expectSession = (text) => (r) => assert.equal(r.session, text);
const all = (...checks) => (r, bytes) => checks.forEach((check) => check(r, bytes));
const soundCatalogueAndSession = all(expectCatalogue(expectedCatalogue()), expectSession(SESSION_TEXT));
const nothingFound = all(expectValues(noValues), expectCatalogue([]));

// Records that lie wholly in a block of `size` bytes from the table start.
const recordsInView = (size) => Math.floor((size - plan.variableTableOffset) / RECORD_SIZE);

const cases = [];
const add = (name, definition) => cases.push({ name, ...definition });

// Header counts and offsets.
for (const count of [1e9, INT_MAX]) {
  add(`variableCount ${count}`, {
    edit: header('variableCount', count),
    expect: all(expectValues(expectedData()), expectSession(SESSION_TEXT), (r) => {
      assert.equal(r.variables.length, recordsInView(plan.size));
      assert.deepEqual(r.variables.slice(0, plan.variables.length), expectedCatalogue());
    }),
  });
}
for (const count of [0, -1, INT_MIN]) {
  add(`variableCount ${count}`, {
    edit: header('variableCount', count),
    expect: all(nothingFound, expectSession(SESSION_TEXT)),
  });
}
for (const offset of [-RECORD_SIZE, -1, INT_MIN, INT_MAX, plan.size - 100, plan.size]) {
  add(`variableTableOffset ${offset}`, {
    edit: header('variableTableOffset', offset),
    expect: all(nothingFound, expectSession(SESSION_TEXT)),
  });
}
for (const count of [1e9, INT_MAX]) {
  // Descriptors past the real ones are whatever bytes follow; the values
  // read through them cannot be foretold, only their forms.
  add(`bufferCount ${count}`, { edit: header('bufferCount', count), expect: soundCatalogueAndSession });
}
for (const count of [0, -1, INT_MIN, 1]) {
  add(`bufferCount ${count} reads buffer 0`, {
    edit: header('bufferCount', count),
    expect: all(expectValues(expectedData(0)), soundCatalogueAndSession),
  });
}
for (const length of [INT_MAX, 0, -1, INT_MIN, plan.size - plan.sessionInfoOffset + 1]) {
  add(`sessionInfoLength ${length}`, {
    edit: header('sessionInfoLength', length),
    expect: all(expectValues(expectedData()), expectCatalogue(expectedCatalogue()), expectSession('')),
  });
}
for (const offset of [-1, INT_MIN, INT_MAX, plan.size]) {
  add(`sessionInfoOffset ${offset}`, {
    edit: header('sessionInfoOffset', offset),
    expect: all(expectValues(expectedData()), expectSession('')),
  });
}
add('session region ending exactly at the end of the block', {
  // The last bytes belong to buffer 3, which is not the newest.
  edit: (bytes) => {
    bytes.write('ENDOFBLOCK', plan.size - 10, 'latin1');
    header('sessionInfoOffset', plan.size - 10)(bytes);
    header('sessionInfoLength', 10)(bytes);
  },
  expect: all(expectValues(expectedData()), expectSession('ENDOFBLOCK')),
});

// Buffer descriptors.
// Arrays whose elements all lie outside the view come back empty.
const emptyArrays = Object.fromEntries(PER_CAR_ARRAYS.map((name) => [name, []]));
for (const offset of [INT_MIN, INT_MAX, plan.size - 2]) {
  add(`newest buffer's dataOffset ${offset}`, {
    edit: descriptor(NEWEST, 'dataOffset', offset),
    expect: all(expectValues({ ...noValues, ...emptyArrays }), soundCatalogueAndSession),
  });
}
add("newest buffer's dataOffset -1 (values read from misplaced bytes)", {
  edit: descriptor(NEWEST, 'dataOffset', -1),
  expect: soundCatalogueAndSession,
});
add('every tick count -1 reads buffer 0', {
  edit: (bytes) => [0, 1, 2, 3].forEach((i) => descriptor(i, 'tickCount', -1)(bytes)),
  expect: expectValues(expectedData(0)),
});
add('tick counts INT_MIN except buffer 2 at 0', {
  edit: (bytes) => [0, 1, 2, 3].forEach((i) => descriptor(i, 'tickCount', i === 2 ? 0 : INT_MIN)(bytes)),
  expect: expectValues(expectedData(2)),
});

// Variable records.
for (const offset of [INT_MIN, INT_MAX, -100000]) {
  add(`a value's dataOffset ${offset}`, {
    edit: (bytes) => {
      record('Speed', 'dataOffset', offset)(bytes);
      record('SessionTime', 'dataOffset', offset)(bytes);
      record('CarIdxPosition', 'dataOffset', offset)(bytes);
    },
    // CarIdxPosition's elements all lie outside: an empty array.
    expect: expectValues(soundExcept({ Speed: null, SessionTime: undefined, CarIdxPosition: [] })),
  });
}
for (const [name, count, width] of [['CarIdxPosition', LIMITS.elementCount, 4], ['CarIdxOnPitRoad', LIMITS.elementCount, 1]]) {
  add(`${name} count ${count} (the limit)`, {
    edit: record(name, 'count', count),
    expect: (r) => {
      const start = valueOffset(plan, NEWEST, ordinal(name));
      const array = r.snapshot.data[name];
      // As many elements as the view holds from element 0, no more.
      assert.equal(array.length, Math.floor((plan.size - start) / width));
      assert.deepEqual(array.slice(0, 64), expectedData()[name]);
      assert.deepEqual(r.variables, catalogueWith(name, { count }));
    },
  });
}
// Above the element limit a variable is no array at all, as the frame
// decoder leaves it out; the catalogue still lists its count.
for (const [name, count] of [['CarIdxPosition', 1e9], ['CarIdxOnPitRoad', INT_MAX], ['CarIdxLapCompleted', LIMITS.elementCount + 1]]) {
  add(`${name} count ${count} (above the limit)`, {
    edit: record(name, 'count', count),
    expect: all(expectValues(soundExcept({ [name]: undefined })),
      expectCatalogue(catalogueWith(name, { count }))),
  });
}
for (const count of [1, 0, -5, INT_MIN]) {
  add(`CarIdxPosition count ${count}`, {
    edit: record('CarIdxPosition', 'count', count),
    expect: all(expectValues(soundExcept({ CarIdxPosition: undefined })),
      expectCatalogue(catalogueWith('CarIdxPosition', { count }))),
  });
}
for (const type of [INT_MAX, -1, 6]) {
  add(`array and scalars of type ${type}`, {
    edit: (bytes) => ['CarIdxLapCompleted', 'Speed', 'SessionTime'].forEach((name) => record(name, 'type', type)(bytes)),
    expect: all(
      expectValues(soundExcept({ CarIdxLapCompleted: Array(64).fill(null), Speed: null, SessionTime: undefined })),
      (r) => r.variables.filter((v) => ['CarIdxLapCompleted', 'Speed', 'SessionTime'].includes(v.name))
        .forEach((v) => assert.equal(v.type, 'unknown'))),
  });
}
add('texts without a zero byte', {
  edit: (bytes) => {
    recordText('Flags', 'name', 'X'.repeat(32))(bytes);
    recordText('Speed', 'description', 'D'.repeat(64))(bytes);
    recordText('Speed', 'unit', 'U'.repeat(32))(bytes);
  },
  expect: all(expectValues(expectedData()), (r) => {
    assert.equal(r.variables.find((v) => v.name.startsWith('X')).name, 'X'.repeat(32));
    const speed = r.variables.find((v) => v.name === 'Speed');
    assert.equal(speed.description, 'D'.repeat(64));
    assert.equal(speed.unit, 'U'.repeat(32));
  }),
});
add('texts that are not UTF-8', {
  edit: recordText('Shift', 'name', Buffer.from([0xff, 0xfe, 0xc3, 0])),
  expect: (r) => assert.equal(r.variables.at(-1).name, Buffer.from([0xff, 0xfe, 0xc3]).toString('utf8')),
});

// A record whose type field lies before the first byte of the block while
// its data offset, count and name do not: the array must not promise
// elements that the walk cannot read (it used to come back as 16 holes).
add('array record straddling the start of the block', {
  raw: {
    size: 4096,
    fill(bytes) {
      const at = -4;                               // the record starts 4 bytes before the block
      bytes.writeInt32LE(100, at + RECORD.dataOffset);
      bytes.writeInt32LE(16, at + RECORD.count);   // status byte 16: not connected
      bytes.write('CarIdxPosition\0', at + RECORD.name, 'latin1'); // over the session fields
      bytes[HEADER.variableCount + 3] = 0;         // variableCount 0x6e6f
      bytes.writeInt32LE(at, HEADER.variableTableOffset);
      bytes.writeInt32LE(1, HEADER.bufferCount);
      descriptor(0, 'tickCount', 1)(bytes);
      descriptor(0, 'dataOffset', 200)(bytes);
    },
  },
  expect: (r) => {
    assert.deepEqual(r.status, { available: true, connected: false, message: 'iRacing not connected.' });
    assert.deepEqual(r.snapshot.data, { ...noValues, CarIdxPosition: [] });
    assert.deepEqual(r.variables, []);
  },
});

// Limits that only a large object can reach. The sound block fills the start
// of the object; the rest is written with zeros, so the records beyond the
// sound ones are empty (name '', count 0, type 'char').
const LARGE = 256 * 1024 * 1024;
const emptyRecord = { name: '', description: '', unit: '', count: 0, type: 'char' };
add(`object of ${LARGE >> 20} MiB, array count INT_MAX`, {
  size: LARGE,
  edit: record('CarIdxOnPitRoad', 'count', INT_MAX),
  expect: all(expectValues(soundExcept({ CarIdxOnPitRoad: undefined })), (r) => {
    assert.equal(r.variables.length, plan.variables.length);
  }),
});
add(`object of ${LARGE >> 20} MiB, variableCount INT_MAX`, {
  size: LARGE,
  edit: header('variableCount', INT_MAX),
  expect: all(expectValues(expectedData()), expectSession(SESSION_TEXT), (r) => {
    // The records in view run to over a million; the catalogue stops at the limit.
    assert.ok(recordsInView(LARGE) > LIMITS.variableCount);
    assert.equal(r.variables.length, LIMITS.variableCount);
    assert.deepEqual(r.variables.slice(0, plan.variables.length), expectedCatalogue());
    assert.deepEqual(r.variables.at(-1), emptyRecord);
  }),
});
// Sixty-four descriptors, the sound four first and the rest zero; past them
// lie the variable table's bytes, whose names read as huge tick counts. A
// scan beyond the limit picks one of those and reads values from nowhere.
add('bufferCount INT_MAX over sixty-four descriptors', {
  description: () => ({
    ...soundDescription(),
    buffers: LIMITS.bufferCount,
    tickCounts: [...soundDescription().tickCounts, ...Array(LIMITS.bufferCount - 4).fill(0)],
  }),
  edit: header('bufferCount', INT_MAX),
  expect: all(expectValues(expectedData()), (r) => assert.equal(r.session, SESSION_TEXT)),
});

// Blocks too small for their own header, and an empty one.
add('empty block (size 0)', {
  raw: { size: 0, fill() {} },
  expect: (r) => {
    assert.deepEqual(r.status, { available: false, connected: false, message: NOT_AVAILABLE });
    assert.deepEqual(r.started, { success: false, message: NOT_AVAILABLE });
    assert.deepEqual(r.snapshot.data, {});
    assert.deepEqual(r.variables, []);
    assert.equal(r.session, '');
  },
});
for (const size of [1, 4, 5, 47, 48, 55, 56]) {
  add(`block of ${size} bytes`, {
    raw: { size, fill(bytes) { soundBytes().copy(bytes, 0, 0, size); } },
    expect: all(nothingFound, expectSession(''), (r) => {
      assert.equal(r.status.available, true);
      assert.equal(r.status.connected, size >= 5);  // the status byte is byte 4
    }),
  });
}

// Changes while attached. A resize moves the name to a new block holding
// the old bytes that fit, as on Windows, where a section never changes its
// size: the attached view keeps reading the old block, and after stop the
// module attaches to the new one and reads it within its bounds.
const attachedViewUnchanged = all(expectValues(expectedData()), soundCatalogueAndSession);
function resizedWhileAttached(name, sizes, expectAfterStop) {
  add(name, {
    change: (block) => { for (const size of sizes) block.resize(size); },
    expect: attachedViewUnchanged,
    afterStop: (irsdk) => {
      const results = readAll(irsdk);
      assertShapes(results);
      expectAfterStop(results);
    },
  });
}
resizedWhileAttached('resized to 0 bytes while attached', [0], (r) => {
  // An object of no bytes cannot be mapped: there is nothing to attach to.
  assert.deepEqual(r.status, { available: false, connected: false, message: NOT_AVAILABLE });
  assert.deepEqual(r.snapshot.data, {});
  assert.deepEqual(r.variables, []);
  assert.equal(r.session, '');
});
for (const size of [5, 48, 100]) {
  resizedWhileAttached(`resized to ${size} bytes while attached`, [size],
    all(nothingFound, expectSession(''), (r) => assert.equal(r.status.connected, true)));
}
resizedWhileAttached('resized into the variable table while attached',
  [plan.variableTableOffset + 10 * 144 + 50],
  all(expectSession(''), expectCatalogue(expectedCatalogue().slice(0, 10)), (r) => {
    for (const name of CAR_VALUES) assert.equal(r.snapshot.data[name], null);
  }));
resizedWhileAttached('resized into the data buffers while attached',
  [plan.bufferOffsets[NEWEST] + 40],
  all(soundCatalogueAndSession, (r) => {
    const sound = expectedData();
    for (const [name, value] of Object.entries(r.snapshot.data)) {
      if (value !== null && !Array.isArray(value)) assert.equal(value, sound[name], name);
    }
    assert.ok(r.snapshot.data.CarIdxPosition === undefined || r.snapshot.data.CarIdxPosition.length === 0);
  }));
resizedWhileAttached('resized to 0 and back while attached (all zero bytes)', [0, plan.size],
  all(nothingFound, expectSession(''), (r) => assert.equal(r.status.connected, false)));
resizedWhileAttached('grown while attached', [plan.size * 2],
  all(expectValues(expectedData()), soundCatalogueAndSession));
add('removed while attached (the mapping keeps the old bytes)', {
  change: (block) => block.remove(),
  expect: all(expectValues(expectedData()), soundCatalogueAndSession),
  afterStop: (irsdk) => assert.deepEqual(irsdk.getStatus(), { available: false, connected: false, message: NOT_AVAILABLE }),
});
add('removed and published anew while attached', {
  change: (block, publish) => {
    block.remove();
    return publish({ ...soundDescription(), tickCounts: [1, 2, 3, 9] });
  },
  expect: expectValues(expectedData()),  // still the old mapping until stop
  afterStop: (irsdk) => assert.deepEqual(irsdk.getSnapshot().data, expectedData(3)),
});

let soundCache;
function soundBytes() {
  if (!soundCache) {
    const { buildBlock } = require('../../lib/block-layout');
    soundCache = buildBlock(soundDescription()).bytes;
  }
  return soundCache;
}

// The same kinds of damage, read through the whole-frame functions.
cases.push(...require('./hostile-frame-cases').cases);

module.exports = { cases };
