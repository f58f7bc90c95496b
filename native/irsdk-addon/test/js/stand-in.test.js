'use strict';
// The stand-in's race and the session text it writes about it, in process.
const test = require('node:test');
const assert = require('node:assert/strict');

const { createRace, stepRace, STATE } = require('../../lib/sim/race');
const { sessionText, CAMERA_GROUPS } = require('../../lib/sim/session-text');
const { parseSessionInfo } = require('../../lib/session-info');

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
