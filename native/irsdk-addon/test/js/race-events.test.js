'use strict';
// The race model on small hand-made frame sequences: what a recording of
// the stand-in does not show (a lap time that comes after the line or
// never, incidents, a new session, practice, frames with values missing)
// and the session flag table it names flags by.
const test = require('node:test');
const assert = require('node:assert/strict');

const { createRaceModel, RACE_VARIABLES, SESSION_FLAGS, flagNames } = require('../../lib/race');
const { LAP_TIME_WAIT_SECONDS } = require('../../lib/race/laps');
const { FLAGS: STAND_IN_FLAGS } = require('../../lib/sim/race-control');
const { catalogue, STAND_IN_MARK } = require('../../lib/sim/catalogue');

// A frame at SessionTime `time` of `cars`, each { laps, last, best, position,
// classPosition, carClass, part, est, pit, surface, f2 }; a car left out
// reads as an empty slot. `values` adds or replaces variables.
function frameAt(time, cars, values = {}) {
  const column = (key, empty) => cars.map((car) => car[key] ?? empty);
  return {
    tick: Math.round(time * 60),
    values: {
      SessionTime: time, SessionNum: 0, SessionState: 4, SessionFlags: SESSION_FLAGS.green, PlayerCarIdx: 0, FuelLevel: 20,
      CarIdxLapCompleted: column('laps', -1), CarIdxLastLapTime: column('last', -1), CarIdxBestLapTime: column('best', -1),
      CarIdxPosition: column('position', 0), CarIdxClassPosition: column('classPosition', 0), CarIdxClass: column('carClass', 1),
      CarIdxLapDistPct: column('part', -1), CarIdxEstTime: column('est', 0), CarIdxOnPitRoad: column('pit', false),
      CarIdxTrackSurface: column('surface', 3), CarIdxF2Time: column('f2', 0),
      ...values,
    },
  };
}

// A parsed session text: `drivers` as { CarIdx, ... } entries, one session.
function sessionInfo({ type = 'Race', laps = 10, drivers = [], playerCarIdx = 0 } = {}) {
  return {
    SessionInfo: { Sessions: [{ SessionNum: 0, SessionType: type, SessionLaps: laps }] },
    DriverInfo: {
      DriverCarIdx: playerCarIdx,
      Drivers: drivers.map((driver) => ({
        UserName: `Driver ${driver.CarIdx}`, CarNumber: String(driver.CarIdx + 10), CarClassID: 1, CarClassShortName: 'GT3',
        CarClassColor: '0xffda59', CarClassEstLapTime: 90, CarIsPaceCar: 0, CurDriverIncidentCount: 0, ...driver,
      })),
    },
  };
}

// Feeds `frames` in turn; the events of each, with the frame's time.
function feed(model, frames, info) {
  return frames.flatMap((frame) => model.update(frame, info).map((event) => ({ ...event, at: frame.values.SessionTime })));
}

const lapsOf = (events) => events.filter((event) => event.type === 'lap').map(({ carIdx, lap, time, at }) => ({ carIdx, lap, time, at }));

test('the model reads only the simulator\'s variables, none of the stand-in\'s own', () => {
  const byName = new Map(catalogue.map((entry) => [entry.name, entry]));
  for (const name of RACE_VARIABLES) {
    assert.ok(byName.has(name), `${name} is published`);
    assert.ok(!byName.get(name).description.startsWith(STAND_IN_MARK), `${name} is the stand-in's own`);
  }
  assert.equal(new Set(RACE_VARIABLES).size, RACE_VARIABLES.length);
});

test('a lap waits for CarIdxLastLapTime to change after the line, and is timed null when it never does', () => {
  const model = createRaceModel();
  // Car 0's time comes half a second after the line; car 1's never; car 2's
  // in the frame of the crossing.
  const times = [9.5, 10, 10.5, 11, 14, 15, 15.25, 16];
  const events = feed(model, times.map((t) => frameAt(t, [
    { laps: t < 10 ? 3 : 4, last: t < 10.5 ? 91.25 : 90.5 },
    { laps: t < 10 ? 3 : 4, last: 92 },
    { laps: t < 10 ? 3 : 4, last: t < 10 ? 93 : 92.75 },
  ])));
  assert.deepEqual(lapsOf(events), [
    { carIdx: 2, lap: 4, time: 92.75, at: 10 },
    { carIdx: 0, lap: 4, time: 90.5, at: 10.5 },
    // Given up once more than LAP_TIME_WAIT_SECONDS have passed.
    { carIdx: 1, lap: 4, time: null, at: 15.25 },
  ]);
  assert.equal(LAP_TIME_WAIT_SECONDS, 5);
  assert.equal(events.find((event) => event.type === 'lap').player, false);
  assert.equal(feed(createRaceModel(), [frameAt(1, [{ laps: 0, last: 80 }]), frameAt(2, [{ laps: 1, last: 81 }])])[1].player, true);
});

test('laps: the crossing that starts lap 1 is none; a time of -1 is null; a lap still waiting gives way to the next', () => {
  const cases = [
    { what: 'from -1 to 0', before: { laps: -1, last: -1 }, after: [{ laps: 0, last: -1 }], laps: [] },
    { what: 'time reset to -1', before: { laps: 2, last: 90 }, after: [{ laps: 3, last: -1 }], laps: [{ lap: 3, time: null }] },
    {
      what: 'two laps, the first untimed',
      before: { laps: 2, last: 90 },
      after: [{ laps: 3, last: 90 }, { laps: 4, last: 89 }],
      laps: [{ lap: 3, time: null }, { lap: 4, time: 89 }],
    },
    { what: 'laps falling', before: { laps: 5, last: 90 }, after: [{ laps: 0, last: -1 }], laps: [] },
  ];
  for (const { what, before, after, laps } of cases) {
    const frames = [before, ...after].map((car, i) => frameAt(100 + i, [car]));
    assert.deepEqual(lapsOf(feed(createRaceModel(), frames)).map(({ lap, time }) => ({ lap, time })), laps, what);
  }
});

test('pit events: no entry for a car already on pit road, whose exit has no duration; stops counted by entries', () => {
  const model = createRaceModel();
  const visits = [[true, false], [true, true], [false, true], [false, true], [true, false], [false, false], [true, false]];
  const events = feed(model, visits.map(([a, b], i) => frameAt(i * 10, [{ laps: i, pit: a, position: 1 }, { laps: i, pit: b, position: 2 }])));
  assert.deepEqual(events.filter((e) => e.type === 'pit').map(({ carIdx, event, lap, duration, at }) => [carIdx, event, lap, duration, at]), [
    [1, 'in', 1, null, 10],
    [0, 'out', 2, null, 20],
    [0, 'in', 4, null, 40],
    [1, 'out', 4, 30, 40],
    [0, 'out', 5, 10, 50],
    [0, 'in', 6, null, 60],
  ]);
  assert.deepEqual(model.standings().map((row) => [row.carIdx, row.pitStops, row.onPitRoad]), [[0, 2, true], [1, 1, false]]);
});

test('incident events as the player\'s CurDriverIncidentCount in the session text rises', () => {
  const model = createRaceModel();
  const counts = [[0, 5], [2, 5], [2, 9], [4, 9], [1, 9], [3, 9]];
  const events = counts.flatMap(([player, other], i) => model.update(frameAt(i, [{}, {}]),
    sessionInfo({ drivers: [{ CarIdx: 0, CurDriverIncidentCount: player }, { CarIdx: 1, CurDriverIncidentCount: other }] })));
  assert.deepEqual(events.filter((e) => e.type === 'incident'), [
    { type: 'incident', count: 2, added: 2 },
    { type: 'incident', count: 4, added: 2 },
    // Down to 1 is a count started again.
    { type: 'incident', count: 3, added: 2 },
  ]);
  // The text is kept between frames, and another player's count starts again.
  assert.deepEqual(model.update(frameAt(10, [{}, {}])), []);
  assert.deepEqual(model.update(frameAt(11, [{}, {}], { PlayerCarIdx: 1 })), []);
});

test('flags events name the bits of SessionFlags, the first frame\'s as added', () => {
  const model = createRaceModel();
  const bits = [SESSION_FLAGS.startReady, SESSION_FLAGS.startReady, SESSION_FLAGS.green | SESSION_FLAGS.startGo, SESSION_FLAGS.green | 0x400000];
  const events = feed(model, bits.map((flags, i) => frameAt(i, [{}], { SessionFlags: flags })));
  assert.deepEqual(events.map(({ type, flags, added, removed, raw }) => ({ type, flags, added, removed, raw })), [
    { type: 'flags', flags: ['startReady'], added: ['startReady'], removed: [], raw: 0x20000000 },
    { type: 'flags', flags: ['green', 'startGo'], added: ['green', 'startGo'], removed: ['startReady'], raw: 0x80000004 },
    // A bit the table does not name changes raw alone.
    { type: 'flags', flags: ['green'], added: [], removed: ['startGo'], raw: 0x400004 },
  ]);
  assert.deepEqual(model.session().flags, ['green']);
});

test('the session flag table: one for the stand-in and the model, names both ways', () => {
  assert.equal(STAND_IN_FLAGS, SESSION_FLAGS);
  assert.equal(Object.keys(SESSION_FLAGS).length, 25);
  assert.equal(new Set(Object.values(SESSION_FLAGS)).size, 25, 'one bit each');
  for (const [name, bit] of Object.entries(SESSION_FLAGS)) {
    assert.equal(bit & (bit - 1), 0, `${name} is one bit`);
    assert.deepEqual(flagNames(bit), [name]);
  }
  const cases = [
    [0, []],
    [0xc008, ['yellow', 'caution', 'cautionWaving']],
    [0x80000000, ['startGo']],
    [-0x80000000, ['startGo']], // the same 32 bits, read as signed
    [0xffffffff, Object.keys(SESSION_FLAGS)],
    [0x200000, []], // no such flag
    [1.5, []],
    [2 ** 32, []],
    [NaN, []],
  ];
  for (const [bits, names] of cases) assert.deepEqual(flagNames(bits), names, `0x${bits.toString(16)}`);
});

test('a new session starts the counting again: another SessionNum, or SessionTime going back', () => {
  for (const change of [{ SessionNum: 1 }, { SessionTime: 5 }]) {
    const model = createRaceModel();
    feed(model, [frameAt(100, [{ laps: 7, pit: false, position: 1 }]), frameAt(101, [{ laps: 7, pit: true, position: 1 }])]);
    assert.equal(model.standings()[0].pitStops, 1);
    const next = frameAt(102, [{ laps: 0, pit: false, position: 1 }], change);
    assert.deepEqual(model.update(next).filter((e) => e.type !== 'flags'), [], JSON.stringify(change));
    assert.equal(model.standings()[0].pitStops, 0);
    assert.deepEqual(model.update(frameAt(change.SessionTime ?? 103, [{ laps: 1, last: 90, pit: false, position: 1 }], change))
      .map((e) => e.type), ['lap']);
  }
});

test('outside a race the gaps are those of the best laps; cars without a position follow the furthest round', () => {
  const model = createRaceModel();
  const drivers = [0, 1, 2, 3, 4, 5].map((CarIdx) => ({ CarIdx, CarClassID: CarIdx < 3 ? 1 : 2, CarClassShortName: CarIdx < 3 ? 'GT3' : 'GT4' }));
  drivers.push({ CarIdx: 6, CarIsPaceCar: 1, UserName: 'Pace Car' });
  model.update(frameAt(600, [
    { position: 2, best: 91.5, f2: 91.5, carClass: 1 },
    { position: 1, best: 90.25, f2: 90.25, carClass: 1 },
    { position: 0, laps: 2, part: 0.1, carClass: 1 },
    { position: 3, best: 96, f2: 96, carClass: 2 },
    { position: 0, laps: 2, part: 0.7, carClass: 2 },
    { position: 0, laps: 1, part: 0.2, carClass: 2 },
    { position: 0, laps: 5, part: 0.5, carClass: 11 },
  ]), sessionInfo({ type: 'Practice', laps: 'unlimited', drivers }));
  const rows = model.standings();
  const gaps = rows.map(({ carIdx, gap, interval, classGap }) => [carIdx, gap?.seconds ?? null, interval?.seconds ?? null, classGap?.seconds ?? null]);
  assert.deepEqual(gaps, [
    [1, 0, null, 0],
    [0, 1.25, 1.25, 1.25],
    [3, 5.75, 4.5, 0],
    [4, null, null, null],
    [2, null, null, null],
    [5, null, null, null],
  ]);
  assert.ok(rows.every((row) => row.gap === null || row.gap.laps === 0));
  assert.deepEqual(model.session().isRace, false);
  assert.equal(model.stint().lapsRemaining, null, 'an unlimited session');
});

test('the relative leaves out cars not in the world, and before any lap wraps with the session text\'s estimate', () => {
  const model = createRaceModel();
  const drivers = [0, 1, 2, 3].map((CarIdx) => ({ CarIdx, CarClassEstLapTime: 100 }));
  model.update(frameAt(50, [
    { est: 2, part: 0.02 },
    { est: 97, part: 0.97 },
    { est: 50, part: 0.5, surface: -1 },
    { est: 10, part: 0.1, surface: 1 },
  ]), sessionInfo({ drivers }));
  assert.deepEqual(model.relative().map(({ carIdx, seconds }) => [carIdx, seconds]), [[3, 8], [0, 0], [1, -5]]);
  // Without the text, from how far round the furthest car has got by its estimate.
  const untold = createRaceModel();
  untold.update(frameAt(50, [{ est: 2, part: 0.02, position: 1 }, { est: 78, part: 0.975, position: 2 }]));
  assert.deepEqual(untold.relative().map(({ carIdx, seconds }) => [carIdx, seconds]), [[0, 0], [1, -4]]);
  // No relative for a player not in the world.
  model.update(frameAt(51, [{ est: 2, part: 0.02, surface: -1 }, { est: 97, part: 0.97 }]));
  assert.deepEqual(model.relative(), []);
});

test('laps remaining from the session\'s laps when SessionLapsRemain is missing', () => {
  const model = createRaceModel();
  const { SessionLapsRemain, ...values } = frameAt(0, [{ position: 2, laps: 3 }, { position: 1, laps: 4 }]).values;
  assert.equal(SessionLapsRemain, undefined, 'frameAt leaves it out');
  model.update({ values }, sessionInfo({ laps: 10 }));
  assert.equal(model.stint().lapsRemaining, 6);
  model.update(frameAt(1, [{ position: 2, laps: 3 }, { position: 1, laps: 4 }], { SessionLapsRemain: 2 }));
  assert.equal(model.session().lapsRemaining, 2);
});

test('frames with variables missing or of other types give nulls, not errors', () => {
  const model = createRaceModel();
  const odd = [
    {},
    { SessionTime: 'soon', CarIdxPosition: 'first' },
    { SessionTime: 1, CarIdxPosition: [1, null, undefined, NaN], CarIdxLapCompleted: [2, 1], CarIdxOnPitRoad: [1, 0] },
    Object.fromEntries(RACE_VARIABLES.map((name) => [name, null])),
  ];
  for (const values of odd) assert.ok(Array.isArray(model.update({ values })), JSON.stringify(values));
  assert.deepEqual(model.update({ values: {} }), [], 'no SessionTime, no events');
  const rows = model.standings();
  assert.ok(Array.isArray(rows) && Array.isArray(model.relative()));
  assert.equal(model.stint().fuelPerLap, null);
  for (const bad of [null, 42, {}, { values: null }, { values: [] }]) assert.throws(() => model.update(bad), TypeError);
  assert.throws(() => model.update({ values: {} }, 'text'), TypeError);
  model.reset();
  assert.deepEqual(model.standings(), []);
});
