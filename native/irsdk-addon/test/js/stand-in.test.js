'use strict';
// The stand-in in process: its race, the session text it writes about it,
// and the block writer that publishes its frames.
const test = require('node:test');
const assert = require('node:assert/strict');

const { irsdk } = require('./helpers');
const { createRace, stepRace, STATE, GEAR_RATIOS } = require('../../lib/sim/race');
const { catalogue, catalogueValues } = require('../../lib/sim/catalogue');
const { sessionText, CAMERA_GROUPS } = require('../../lib/sim/session-text');
const { openLiveBlock } = require('../../lib/sim/block-writer');
const { parseSessionInfo } = require('../../lib/session-info');
const { HEADER_SIZE, DESCRIPTOR_SIZE } = require('../../lib/block-layout');

function assertPositions(positions, cars) {
  const taken = positions.filter((position) => position > 0).sort((a, b) => a - b);
  assert.deepEqual(taken, Array.from({ length: cars }, (_, i) => i + 1));
}

// A race run until `until(race)` holds, one frame at a time.
function raceUntil(options, until) {
  const race = createRace(options);
  for (let frame = 0; !until(race); frame++) {
    if (frame > 60 * 3600) assert.fail('the race never got there');
    stepRace(race, 1 / 60);
  }
  return race;
}

const racing = (race) => race.state === STATE.racing && race.cars.every((car) => car.lapsCompleted >= 2);

test('the session text is one document of two-space block style', () => {
  const text = sessionText(raceUntil({ cars: 12 }, racing));
  const lines = text.split('\n');
  assert.equal(lines[0], '---');
  assert.deepEqual(lines.slice(-2), ['...', '']);
  for (const [i, line] of lines.slice(1, -2).entries()) {
    const indent = line.length - line.trimStart().length;
    assert.equal(indent % 2, 0, `line ${i + 2} is indented by ${indent}: ${line}`);
    assert.match(line.trimStart(), /^(- )?[A-Za-z][A-Za-z0-9]*:( |$)/, `line ${i + 2}`);
  }
  // List items sit at their key's indentation.
  assert.match(text, /\n {2}Drivers:\n {2}- CarIdx: 0\n {4}UserName: /);
  const info = parseSessionInfo(text);
  assert.deepEqual(Object.keys(info), [
    'WeekendInfo', 'SessionInfo', 'QualifyResultsInfo', 'CameraInfo', 'RadioInfo', 'DriverInfo', 'SplitTimeInfo', 'CarSetup',
  ]);
});

test('values with units and quoted or coloured values read as the simulator writes them', () => {
  const race = raceUntil({ cars: 24 }, racing);
  const info = parseSessionInfo(sessionText(race));
  const weekend = info.WeekendInfo;
  const cases = [
    [weekend.TrackLength, /^\d+\.\d\d km$/],
    [weekend.TrackPitSpeedLimit, /^\d+\.\d\d kph$/],
    [weekend.TrackAirTemp, /^-?\d+\.\d\d C$/],
    [weekend.TrackSurfaceTemp, /^-?\d+\.\d\d C$/],
    [weekend.TrackWindVel, /^\d+\.\d\d m\/s$/],
    [info.SessionInfo.Sessions[0].SessionTime, /^\d+\.\d{4} sec$/],
    [info.CarSetup.Tires.LeftFront.StartingPressure, /^\d+\.\d kPa$/],
    [info.CarSetup.Chassis.Front.FuelLevel, /^\d+\.\d L$/],
    ...info.DriverInfo.Drivers.flatMap((driver) => [
      [driver.CarNumber, /^\d+$/],
      [driver.CarClassColor, /^0x[0-9a-f]{6}$/],
      [driver.LicString, /^[A-DR] \d\.\d\d$/],
    ]),
  ];
  for (const [value, pattern] of cases) {
    assert.equal(typeof value, 'string', `${value} stays a string`);
    assert.match(value, pattern);
  }
  assert.equal(weekend.TelemetryOptions.TelemetryDiskFile, '');
  assert.equal(weekend.WeekendOptions.NumStarters, 24);
  // Car numbers keep their leading zeros.
  const numbers = new Map(race.field.map((entry) => [entry.idx, entry.number]));
  for (const driver of info.DriverInfo.Drivers.filter((d) => d.CarIsPaceCar === 0)) {
    assert.equal(driver.CarNumber, numbers.get(driver.CarIdx));
  }
  assert.ok([...numbers.values()].some((number) => number.startsWith('0')), 'a car number with a leading zero');
});

test('the drivers are the field, the player and a pace car where a slot is free', () => {
  for (const cars of [1, 24, 63, 64]) {
    const race = createRace({ cars });
    const { DriverInfo } = parseSessionInfo(sessionText(race));
    const racers = DriverInfo.Drivers.filter((driver) => driver.CarIsPaceCar === 0);
    assert.deepEqual(racers.map((driver) => driver.CarIdx), race.field.map((entry) => entry.idx), `${cars} cars`);
    assert.deepEqual(racers.map((driver) => driver.UserName), race.field.map((entry) => entry.name));
    assert.equal(DriverInfo.DriverCarIdx, race.playerIdx);
    const pace = DriverInfo.Drivers.filter((driver) => driver.CarIsPaceCar === 1);
    assert.deepEqual(pace.map((driver) => driver.CarIdx), cars < 64 ? [cars] : [], `${cars} cars`);
    assert.equal(DriverInfo.PaceCarIdx, cars < 64 ? cars : -1);
  }
});

test('sessions carry their results: earlier ones whole, the race once it runs', () => {
  const grid = parseSessionInfo(sessionText(createRace({ cars: 10 }))).SessionInfo.Sessions;
  assert.deepEqual(grid.map((s) => s.SessionType), ['Practice', 'Lone Qualify', 'Race']);
  assert.deepEqual(grid.map((s) => s.SessionLaps), ['unlimited', 'unlimited', 15]);
  assert.equal(grid[2].SessionTime, 'unlimited');
  assert.equal(grid[2].ResultsPositions, '', 'no race results on the grid');

  const race = raceUntil({ cars: 10 }, racing);
  const info = parseSessionInfo(sessionText(race));
  const results = info.SessionInfo.Sessions[2].ResultsPositions;
  assert.deepEqual(results.map((r) => r.CarIdx), race.order.map((car) => car.idx));
  assert.deepEqual(results.map((r) => r.Position), race.order.map((_, i) => i + 1));
  for (const r of results) {
    assert.deepEqual(Object.keys(r), [
      'Position', 'ClassPosition', 'CarIdx', 'Lap', 'Time', 'FastestLap', 'FastestTime', 'LastTime',
      'LapsLed', 'LapsComplete', 'LapsDriven', 'Incidents', 'ReasonOutId', 'ReasonOutStr',
    ]);
    assert.equal(r.FastestTime, race.cars[r.CarIdx].bestLap > 0 ? Number(race.cars[r.CarIdx].bestLap.toFixed(4)) : -1);
  }
  const [fastest] = info.SessionInfo.Sessions[2].ResultsFastestLap;
  assert.equal(fastest.FastestTime, Math.min(...results.map((r) => r.FastestTime).filter((t) => t > 0)));
  const qualifying = info.QualifyResultsInfo.Results;
  assert.deepEqual(qualifying.map((r) => r.CarIdx), race.gridOrder);
});

test('camera groups and cameras are numbered from 1, as camera switches name them', () => {
  const { CameraInfo } = parseSessionInfo(sessionText(createRace({ cars: 2 })));
  assert.deepEqual(CameraInfo.Groups.map((g) => g.GroupNum), CAMERA_GROUPS.map((_, i) => i + 1));
  for (const name of ['Nose', 'Cockpit', 'TV1', 'TV2', 'Chase', 'Far Chase', 'Blimp', 'Chopper', 'Pit Lane']) {
    assert.ok(CameraInfo.Groups.some((g) => g.GroupName === name), name);
  }
  for (const group of CameraInfo.Groups) {
    assert.ok(group.Cameras.length >= 1, group.GroupName);
    assert.deepEqual(group.Cameras.map((c) => c.CameraNum), group.Cameras.map((_, i) => i + 1));
    assert.equal(new Set(group.Cameras.map((c) => c.CameraName)).size, group.Cameras.length);
  }
});

test('the text keeps its size through a race and changes as results do', () => {
  const race = createRace({ cars: 24, laps: 4 });
  const sizes = [];
  let previous = sessionText(race);
  let changes = 0;
  while (race.sessionNum === 2) {
    for (let i = 0; i < 600; i++) stepRace(race, 1 / 60);
    const text = sessionText(race);
    sizes.push(Buffer.byteLength(text));
    if (text !== previous) changes++;
    previous = text;
  }
  assert.ok(Math.min(...sizes) >= 30000 && Math.max(...sizes) <= 90000, `from ${Math.min(...sizes)} to ${Math.max(...sizes)} bytes`);
  assert.ok(changes >= sizes.length / 2, `${changes} changes in ${sizes.length} looks`);
});

test('the stand-in race moves plausibly', () => {
  const race = createRace({ cars: 24, laps: 6, seed: 7 });
  const index = new Map(catalogue.map((entry, i) => [entry.name, i]));
  const states = [race.state];
  const firstText = sessionText(race);
  let previous = null;
  let pitSeen = false;
  let textChanged = false;
  let fuelFell = false;
  for (let frame = 1; race.sessionNum === 2; frame++) {
    stepRace(race, 1 / 60);
    if (states.at(-1) !== race.state) states.push(race.state);
    if (frame % 60 !== 0) continue;
    const values = catalogueValues(race);
    const value = (name) => values[index.get(name)];
    const [speed, rpm, gear] = [value('Speed'), value('RPM'), value('Gear')];
    if (gear >= 1 && speed > 10) {
      assert.ok(Math.abs(rpm - GEAR_RATIOS[gear] * speed) < 0.01 * rpm, `rpm ${rpm} in gear ${gear} at ${speed} m/s`);
    }
    assert.ok(rpm > 900 && rpm < 8300, `rpm ${rpm}`);
    assertPositions(value('CarIdxPosition'), 24);
    pitSeen ||= value('CarIdxOnPitRoad').some(Boolean);
    if (previous) {
      if (!value('PlayerCarInPitStall')) assert.ok(value('FuelLevel') <= previous.fuel, 'fuel only falls on track');
      fuelFell ||= value('FuelLevel') < previous.fuel;
      assert.ok(Math.abs(value('AirTemp') - previous.air) < 0.2, 'air temperature drifts slowly');
      assert.ok(value('SessionTime') > previous.time);
    }
    textChanged ||= sessionText(race) !== firstText;
    previous = { fuel: value('FuelLevel'), air: value('AirTemp'), time: value('SessionTime') };
    if (frame > 60 * 3600) assert.fail('the race never ended');
  }
  // The race ran through its states and the next session began from zero.
  assert.deepEqual(states, [STATE.gridding, STATE.racing, STATE.checkered, STATE.coolDown, STATE.gridding]);
  assert.equal(race.sessionNum, 3);
  assert.equal(race.sessionTime, 0);
  assert.ok(pitSeen, 'cars visited the pit lane');
  assert.ok(fuelFell, 'fuel fell');
  assert.ok(textChanged, 'the session text changed');
});

test('the stand-in race completes laps with plausible times and pit stops', () => {
  const race = createRace({ cars: 24, laps: 6, seed: 3 });
  while (race.state !== STATE.coolDown) stepRace(race, 1 / 60);
  for (const car of race.cars) {
    assert.ok(car.lapsCompleted >= 6, `car ${car.idx} completed ${car.lapsCompleted}`);
    assert.ok(car.bestLap > 70 && car.bestLap < 110, `best lap ${car.bestLap}`);
    assert.ok(car.lastLap >= car.bestLap && car.lastLap < 150, `last lap ${car.lastLap}`);
    assert.ok(car.pitStops >= 1, `car ${car.idx} made no stop`);
  }
  const bestLaps = new Set(race.cars.map((car) => car.bestLap.toFixed(3)));
  assert.ok(bestLaps.size > 20, 'lap times differ from car to car');
});

test('a live block writes each frame into the next buffer and then raises its tick count', () => {
  irsdk.stop();
  const block = openLiveBlock({
    variables: [{ name: 'SessionTime', type: 'double' }, { name: 'CarIdxPosition', type: 'int', count: 64 }],
    sessionInfo: 'first',
    sessionCapacity: 64,
  });
  try {
    const positions = (frame) => Array.from({ length: 64 }, (_, i) => i + frame);
    for (let frame = 1; frame <= 9; frame++) {
      block.writeFrame([frame, positions(frame)]);
      const data = irsdk.getSnapshot().data;
      assert.equal(data.SessionTime, frame);
      assert.deepEqual(data.CarIdxPosition, positions(frame));
    }
    // Tick n lives in buffer n % 4, each buffer holding its own frame.
    const { bytes, plan } = block;
    const ticks = [0, 1, 2, 3].map((i) => bytes.readInt32LE(HEADER_SIZE + DESCRIPTOR_SIZE * i));
    assert.deepEqual(ticks, [8, 9, 6, 7]);
    plan.bufferOffsets.forEach((offset, i) => assert.equal(bytes.readDoubleLE(offset), ticks[i]));

    block.setSessionInfo('second, longer text');
    assert.equal(irsdk.getSessionInfo(), 'second, longer text');
    block.setSessionInfo('3rd');
    assert.equal(irsdk.getSessionInfo(), '3rd');
    assert.throws(() => block.setSessionInfo('x'.repeat(65)), RangeError);
  } finally {
    block.close();
  }
  assert.equal(irsdk.getStatus().connected, false, 'closing clears the connected bit');
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false);
});
