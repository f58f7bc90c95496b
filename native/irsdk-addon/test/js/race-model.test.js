'use strict';
// The race model fed frame by frame, without a clock, from a recording of
// the stand-in's two-class race (a pit stop for every car, a yellow, a
// caution, cars laps down), and checked against what the race itself did
// and against the simulator's variables it read.
const test = require('node:test');
const assert = require('node:assert/strict');

const { recordRace } = require('./fixtures/race-recording');
const { readRecording } = require('../../lib/recording/reader');
const { decodeFrame } = require('../../lib/frame');
const { parseSessionInfo } = require('../../lib/session-info');
const { createRaceModel, RACE_VARIABLES } = require('../../lib/race');
const { ESTIMATE_FROM_LAPS } = require('../../lib/race/stint');
const { STATE } = require('../../lib/sim/race');

const SAMPLE_EVERY = 15; // frames between looks at the model's state: half a second

// Reads the recording back and feeds the model every frame; keeps every
// event with the SessionTime of its frame, and every SAMPLE_EVERY frames
// the frame's values with what the model made of them.
async function replay(file) {
  const model = createRaceModel();
  const events = [];
  const samples = [];
  let layout = null;
  let info = null;
  let frames = 0;
  for await (const record of readRecording(file)) {
    if (record.type === 'catalogue') layout = record;
    else if (record.type === 'session') info = parseSessionInfo(record.text);
    else if (record.type === 'frame') {
      const values = decodeFrame(layout, record.bytes, RACE_VARIABLES);
      for (const event of model.update({ tick: record.tick, values }, info)) events.push({ ...event, at: values.SessionTime });
      frames += 1;
      if (frames % SAMPLE_EVERY === 0) {
        samples.push({ values, info, standings: model.standings(), relative: model.relative(), stint: model.stint(), session: model.session() });
      }
    }
  }
  return { model, events, samples, info, frames };
}

let recorded;
let fed;
test.before(async () => {
  recorded = await recordRace();
  fed = await replay(recorded.file);
});
test.after(() => recorded?.remove());

const eventsOf = (type) => fed.events.filter((event) => event.type === type);
const carsOf = () => recorded.race.cars.map((car) => car.idx);
const distanceOf = (values, car) => values.CarIdxLapCompleted[car] + values.CarIdxLapDistPct[car];
const racing = (sample) => sample.values.SessionState === STATE.racing;

test('the recording holds the whole race, frame by frame', () => {
  assert.equal(fed.frames, recorded.log.frames);
  assert.equal(fed.model.session().type, 'Race');
  assert.equal(fed.model.session().playerCarIdx, recorded.race.playerIdx);
});

test('a lap event for every lap the race made, timed by CarIdxLastLapTime', () => {
  // The race's laps from the first completed on (0 is the crossing that starts lap 1).
  const made = recorded.log.laps.filter((lap) => lap.lap >= 1);
  const laps = eventsOf('lap');
  assert.deepEqual(laps.map(({ carIdx, lap }) => [carIdx, lap]), made.map(({ carIdx, lap }) => [carIdx, lap]));
  laps.forEach((event, i) => {
    // The block holds the time as a float.
    assert.equal(event.time, Math.fround(made[i].lastLap), `car ${event.carIdx} lap ${event.lap}`);
    assert.equal(event.at, made[i].time, 'the stand-in times a lap in the frame of its crossing');
    assert.equal(event.player, event.carIdx === recorded.race.playerIdx);
  });
  for (const car of recorded.race.cars) {
    assert.deepEqual(laps.filter((e) => e.carIdx === car.idx).map((e) => e.lap), Array.from({ length: car.lapsCompleted }, (_, i) => i + 1));
  }
});

test('pit events as cars enter and leave pit road, with the time spent there and the stops counted', () => {
  const pits = eventsOf('pit');
  const edges = recorded.log.pitRoad;
  assert.deepEqual(pits.map(({ carIdx, event, lap }) => [carIdx, event, lap]),
    edges.map(({ carIdx, onPitRoad, lap }) => [carIdx, onPitRoad ? 'in' : 'out', lap]));
  let checked = 0;
  pits.forEach((event, i) => {
    assert.equal(event.at, edges[i].time);
    if (event.event === 'in') return assert.equal(event.duration, null);
    const entry = edges.findLast((edge, k) => k < i && edge.carIdx === event.carIdx && edge.onPitRoad);
    assert.ok(Math.abs(event.duration - (edges[i].time - entry.time)) < 1e-9, `car ${event.carIdx}`);
    // The race's own stop in the stall lies within the visit.
    const stop = recorded.log.stops.find((s) => s.carIdx === event.carIdx && s.from >= entry.time && s.from < edges[i].time);
    assert.ok(stop, `car ${event.carIdx} stopped in its stall`);
    assert.ok(event.duration >= stop.until - stop.from, `a ${event.duration} s visit for a ${stop.until - stop.from} s stop`);
    checked++;
  });
  assert.ok(checked >= recorded.options.cars, `${checked} stops`);
  for (const row of fed.model.standings()) assert.equal(row.pitStops, recorded.race.cars[row.carIdx].pitStops, `car ${row.carIdx}`);
  assert.ok(recorded.race.cars[recorded.race.playerIdx].pitStops >= 1, 'the player stopped');
});

test('flags events through the start, a local yellow, the caution, white and checkered', () => {
  const flags = eventsOf('flags');
  assert.deepEqual(flags.map((event) => event.raw), recorded.log.flags.map((change) => change.flags >>> 0));
  assert.deepEqual(flags.map(({ added, removed }) => ({ added, removed })), [
    { added: ['startReady'], removed: [] },
    { added: ['green', 'startGo'], removed: ['startReady'] },
    { added: [], removed: ['startGo'] },
    { added: ['yellow', 'yellowWaving'], removed: [] },
    { added: ['caution', 'cautionWaving'], removed: ['green', 'yellow', 'yellowWaving'] },
    { added: ['oneLapToGreen'], removed: ['cautionWaving'] },
    { added: ['green'], removed: ['oneLapToGreen', 'caution'] },
    { added: ['white'], removed: [] },
    { added: ['checkered'], removed: ['white', 'green'] },
  ]);
  // Each event's flags are those before it, with its changes.
  let shown = [];
  for (const { flags: now, added, removed } of flags) {
    assert.deepEqual([...now].sort(), [...shown.filter((name) => !removed.includes(name)), ...added].sort());
    shown = now;
  }
});

test('standings in CarIdxPosition order, gaps from CarIdxF2Time, classes in their own order', () => {
  let checked = 0;
  for (const { values, standings } of fed.samples) {
    const { CarIdxPosition: position, CarIdxF2Time: f2, CarIdxClass: carClass } = values;
    const order = carsOf().sort((a, b) => position[a] - position[b]);
    assert.deepEqual(standings.map((row) => row.carIdx), order);
    const classLeader = new Map();
    for (const car of order) if (!classLeader.has(carClass[car])) classLeader.set(carClass[car], car);
    const inClass = new Map();
    standings.forEach((row, i) => {
      const car = row.carIdx;
      assert.equal(row.position, position[car]);
      assert.equal(row.gap.seconds, f2[car] - f2[order[0]]);
      assert.equal(row.interval?.seconds ?? null, i === 0 ? null : f2[car] - f2[order[i - 1]]);
      assert.equal(row.classGap.seconds, f2[car] - f2[classLeader.get(carClass[car])]);
      // Within a class, the class positions count up in race order.
      const n = (inClass.get(carClass[car]) ?? 0) + 1;
      inClass.set(carClass[car], n);
      assert.equal(row.classPosition, n, `car ${car}`);
    });
    checked++;
  }
  assert.ok(checked > 1000, `${checked} looks`);
  assert.equal(new Set(recorded.race.field.map((entry) => entry.carClass.id)).size, 2, 'two classes');
});

test('each row names the car as the session text does', () => {
  for (const row of fed.model.standings()) {
    const entry = recorded.race.field[row.carIdx];
    assert.deepEqual([row.name, row.carNumber, row.className, row.classColor],
      [entry.name, entry.number, entry.carClass.shortName, entry.carClass.color.replace('0x', '#')]);
    assert.equal(row.player, row.carIdx === recorded.race.playerIdx);
  }
});

test('a car a lap or more behind in time shows the whole laps it trails by', () => {
  let lapped = 0;
  let mostLaps = 0;
  for (const { values, standings } of fed.samples.filter(racing)) {
    const leader = standings[0].carIdx;
    const lapTime = values.CarIdxBestLapTime[leader];
    for (const row of standings) {
      const behind = Math.floor(distanceOf(values, leader) - distanceOf(values, row.carIdx));
      const at = `car ${row.carIdx} at ${values.SessionTime.toFixed(1)} s`;
      if (row.gap.laps >= 1) {
        assert.equal(row.gap.laps, behind, at);
        assert.ok(row.gap.seconds >= lapTime, `${at}: ${row.gap.laps} L at ${row.gap.seconds} s`);
        lapped++;
        mostLaps = Math.max(mostLaps, row.gap.laps);
      } else {
        assert.ok(behind === 0 || !(lapTime > 0) || row.gap.seconds < lapTime, `${at}: ${behind} laps behind, ${row.gap.seconds} s`);
      }
    }
  }
  assert.ok(lapped > 100, `${lapped} looks at a lapped car`);
  assert.ok(mostLaps >= 2, `at most ${mostLaps} laps down`);
});

// A class's reference lap as the frame gives it: its best lap, else its
// last, else the session text's estimate.
function classLap(values, info, carIdx) {
  const id = values.CarIdxClass[carIdx];
  const members = carsOf().filter((car) => values.CarIdxClass[car] === id);
  const lowest = (name) => Math.min(...members.map((car) => values[name][car]).filter((time) => time > 0));
  const best = lowest('CarIdxBestLapTime');
  if (Number.isFinite(best)) return best;
  const last = lowest('CarIdxLastLapTime');
  if (Number.isFinite(last)) return last;
  return info.DriverInfo.Drivers.find((driver) => driver.CarIdx === carIdx).CarClassEstLapTime;
}

test('the relative: CarIdxEstTime differences wrapped by the class lap, across the line too', () => {
  const wraps = { behind: 0, ahead: 0 };
  for (const { values, info, relative } of fed.samples.filter(racing)) {
    const me = values.PlayerCarIdx;
    const pct = values.CarIdxLapDistPct;
    const inWorld = carsOf().filter((car) => values.CarIdxTrackSurface[car] !== -1);
    assert.deepEqual(relative.map((row) => row.carIdx).sort((a, b) => a - b), inWorld);
    relative.forEach((row, i) => {
      if (i > 0) assert.ok(row.seconds <= relative[i - 1].seconds, 'from ahead to behind');
      if (row.carIdx === me) return assert.equal(row.seconds, 0);
      const lap = classLap(values, info, row.carIdx);
      const raw = values.CarIdxEstTime[row.carIdx] - values.CarIdxEstTime[me];
      const turns = (row.seconds - raw) / lap;
      assert.ok(Math.abs(turns - Math.round(turns)) < 1e-9, `car ${row.carIdx}: ${row.seconds} s for ${raw} s, lap ${lap} s`);
      assert.ok(Math.abs(row.seconds) <= lap / 2 + 1e-9);
      // Just across the line from the player, either way.
      if (pct[me] < 0.1 && pct[row.carIdx] > 0.9 && row.seconds < 0) wraps.behind++;
      if (pct[me] > 0.9 && pct[row.carIdx] < 0.1 && row.seconds > 0) wraps.ahead++;
    });
  }
  assert.ok(wraps.behind > 0 && wraps.ahead > 0, `wrapped across the line: ${JSON.stringify(wraps)}`);
});

test('the stint: the fuel each lap used as the race burnt it, laps since leaving pit road, fuel to the finish', () => {
  const { log, race } = recorded;
  const me = race.playerIdx;
  const { history } = fed.model.stint();
  const atLine = log.fuelAtLine.filter((line) => line.lap >= 0);
  assert.deepEqual(history.map((lap) => lap.lap), atLine.slice(1).map((line) => line.lap));
  const visits = log.pitRoad.filter((edge) => edge.carIdx === me);
  const pitted = (from, to) => visits.some((edge, i) => edge.onPitRoad && edge.time < to && (visits[i + 1]?.time ?? Infinity) > from);
  history.forEach((lap, i) => {
    const [start, end] = [atLine[i], atLine[i + 1]];
    assert.ok(Math.abs(lap.fuelLevel - end.fuel) < 1e-4);
    if (pitted(start.time, end.time)) assert.equal(lap.fuelUsed, null, `lap ${lap.lap} had a stop`);
    else assert.ok(Math.abs(lap.fuelUsed - (start.fuel - end.fuel)) < 1e-4, `lap ${lap.lap}: ${lap.fuelUsed} l, the race burnt ${start.fuel - end.fuel}`);
  });
  const clean = history.filter((lap) => lap.fuelUsed !== null);
  assert.ok(clean.length >= 3 && clean.length < history.length, 'laps with and without a stop');

  for (const { values, stint } of fed.samples.filter((s) => s.values.CarIdxLapCompleted[me] >= 1)) {
    const completed = values.CarIdxLapCompleted[me];
    const left = visits.findLast((edge) => !edge.onPitRoad && edge.time <= values.SessionTime);
    assert.equal(stint.lapsInStint, completed - (left?.lap ?? 0), `at ${values.SessionTime}`);
    const done = clean.filter((lap) => lap.time <= values.SessionTime).map((lap) => lap.fuelUsed);
    const perLap = done.reduce((sum, used) => sum + used, 0) / done.length;
    if (done.length === 0) continue;
    assert.ok(Math.abs(stint.fuelPerLap - perLap) < 1e-9 && !stint.estimated);
    assert.ok(Math.abs(stint.lapsOfFuel - values.FuelLevel / perLap) < 1e-9);
    assert.equal(stint.lapsRemaining, values.SessionLapsRemain);
    assert.ok(Math.abs(stint.fuelToFinish - values.SessionLapsRemain * perLap) < 1e-9);
    assert.ok(Math.abs(stint.fuelToAdd - Math.max(0, values.SessionLapsRemain * perLap - values.FuelLevel)) < 1e-9);
  }
});

test('the stint is not blank during the first lap: fuel used over the distance covered', () => {
  const me = recorded.race.playerIdx;
  const [start, end] = recorded.log.fuelAtLine.filter((line) => line.lap >= 0);
  const firstLap = start.fuel - end.fuel;
  // From the grid, a twentieth of a lap on.
  const during = fed.samples.filter(({ values }) => values.CarIdxLapCompleted[me] === 0 && values.CarIdxLapDistPct[me] >= ESTIMATE_FROM_LAPS);
  assert.ok(during.length > 100);
  const misses = during.map(({ values, stint }) => {
    assert.equal(stint.estimated, true);
    assert.ok(stint.lapsOfFuel > 0 && stint.fuelToFinish > 0);
    const miss = Math.abs(stint.fuelPerLap - firstLap) / firstLap;
    // The standing start burns more than the rest of the lap.
    const part = values.CarIdxLapDistPct[me];
    assert.ok(miss < (part < 0.5 ? 1 : 0.1), `${stint.fuelPerLap} l a lap at ${part.toFixed(2)} of the first lap, which took ${firstLap} l`);
    return miss;
  });
  assert.ok(misses.at(-1) < 0.03 && misses.at(-1) < misses[0] / 5, `misses from ${misses[0]} to ${misses.at(-1)}`);
  const after = fed.samples.find(({ values }) => values.CarIdxLapCompleted[me] === 1);
  assert.equal(after.stint.estimated, false);
});
