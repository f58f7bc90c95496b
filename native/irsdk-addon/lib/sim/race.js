'use strict';
// The stand-in's race: a field lapping the track, the player's car with its
// engine, gears and fuel, the session's clock and state, race control's
// flags, the timing and the weather. stepRace advances it by one frame.

const { TRACK, speedAt, turnAt, inPitLane, pitStall } = require('./track');
const { buildField, createRandom, classLapTime } = require('./field');
const { STATE } = require('./states');
const { startControl, stepControl, speedLimit, updateFlags } = require('./race-control');
const { startTiming, recordMarks, timeBehind, completeLap, lapDeltas, createReferences, raceDistance } = require('./timing');
const { stepTraffic } = require('./traffic');

const GRID_SECONDS = 4;
const GRID_ROW = 8; // metres from one row of two to the next
const GRID_STAGGER = 1.5; // metres the right-hand car of a row stands back
const GRID_LANE = 2; // metres either side of the middle of the road
const COOL_DOWN_SECONDS = 45;
const GEAR_RATIOS = [0, 270, 200, 162, 136, 118, 106]; // rpm per m/s
const IDLE_RPM = 1100;
const SHIFT_UP_RPM = 7900;
const SHIFT_DOWN_RPM = 4600;
const TANK_LITRES = 100;

function createRace({ cars = 24, laps = 15, seed = 1, classes = 1, startTime = new Date() } = {}) {
  const random = createRandom(seed);
  const field = buildField(cars, random, classes);
  const race = {
    random,
    field,
    laps,
    playerIdx: Math.min(cars - 1, 3),
    sessionNum: 2,
    sessionUniqueId: 1,
    sessionTime: 0,
    tick: 0,
    state: STATE.gridding,
    stateSince: 0,
    finishOrder: [],
    startDate: startTime,
    lapEvents: 0,
    weather: {
      airTemp: 19 + random() * 6,
      trackTempOffset: 8 + random() * 5,
      windVel: 1 + random() * 4,
      windDir: random() * 2 * Math.PI,
      skies: Math.floor(random() * 3),
      humidity: 0.45 + random() * 0.2,
      pressure: 100500 + random() * 1500,
      trackTemp: 0,
    },
    player: {
      throttle: 0, brake: 0, clutch: 1, steering: 0, gear: 0, rpm: IDLE_RPM,
      fuel: 0, fuelUsePerHour: 0, accelLong: 0, accelLat: 0, deltas: null,
      tireWear: [1, 1, 1, 1], tireTemp: [40, 40, 40, 40], brakeTemp: [120, 120, 120, 120],
      waterTemp: 78, oilTemp: 82, incidents: 0,
    },
  };
  race.weather.trackTemp = race.weather.airTemp + race.weather.trackTempOffset;
  resetGrid(race);
  return race;
}

// Puts the field on the grid in a new order, two abreast with pole on the
// left, and sets the clock to zero.
function resetGrid(race) {
  const order = race.field.map((entry) => entry.idx)
    .sort((a, b) => race.field[b].pace - race.field[a].pace + (race.random() - 0.5) * 0.02);
  race.cars = race.field.map((entry) => ({
    idx: entry.idx,
    pace: entry.pace,
    classLapTime: classLapTime(entry.carClass),
    stall: pitStall(entry.idx, race.field.length),
    p: 0, v: 0, lapPace: 1, lap: 0, lapsCompleted: -1, lapStart: 0,
    lastLap: -1, bestLap: -1, bestLapNum: -1, onPitRoad: false, pitting: false,
    stopUntil: 0, pitStops: 0, finished: false, finishedAt: 0, finishLaps: 0, position: 0, classPosition: 0,
    pitLap: 0, gear: 0, rpm: IDLE_RPM, offTrack: false, f2Time: 0, flags: 0,
    lateral: 0, line: 0, passing: -1, passSide: 1, push: 1, follow: Infinity,
  }));
  order.forEach((idx, gridPosition) => {
    const car = race.cars[idx];
    const right = gridPosition % 2;
    car.p = 1 - (14 + Math.floor(gridPosition / 2) * GRID_ROW + right * GRID_STAGGER) / TRACK.length;
    car.lateral = right ? -GRID_LANE : GRID_LANE;
    car.pitLap = Math.max(2, Math.round(race.laps * (0.25 + race.random() * 0.5)));
    car.line = (race.random() - 0.5) * 2.4;
    startTiming(car);
  });
  race.gridOrder = order;
  race.sessionTime = 0;
  race.state = STATE.gridding;
  race.stateSince = 0;
  race.finishOrder = [];
  race.references = createReferences();
  race.player.fuel = Math.min(TANK_LITRES, 2.9 * race.laps * 0.6 + 3);
  startControl(race);
  updatePositions(race);
  updateTiming(race);
  updateFlags(race);
}

function setState(race, state) {
  race.state = state;
  race.stateSince = race.sessionTime;
}

function targetSpeed(race, car) {
  if (race.state === STATE.gridding) return 0;
  // Traffic: a car pushes past the car ahead or follows it.
  let target = Math.min(speedAt(car.p) * car.pace * car.lapPace * car.push, car.follow, speedLimit(race, car));
  if (car.finished) target = Math.min(target, 30);
  if (car.pitting && inPitLane(car.p)) target = Math.min(target, TRACK.pitSpeedLimit);
  if (car.stopUntil > race.sessionTime) target = 0;
  return target;
}

// Gear and engine speed follow the road speed, for every car alike.
function shift(race, car) {
  if (race.state === STATE.gridding) {
    car.gear = 0;
  } else if (car.v < 1) {
    car.gear = car.v === 0 && car.stopUntil ? 0 : 1;
  } else {
    if (car.gear < 1) car.gear = 1;
    while (car.gear < 6 && GEAR_RATIOS[car.gear] * car.v > SHIFT_UP_RPM) car.gear += 1;
    while (car.gear > 1 && GEAR_RATIOS[car.gear] * car.v < SHIFT_DOWN_RPM) car.gear -= 1;
  }
  car.rpm = car.gear === 0 ? IDLE_RPM : Math.max(GEAR_RATIOS[car.gear] * car.v, car.v < 8 ? 3200 : IDLE_RPM);
}

function moveCar(race, car, dt) {
  const before = car.v;
  const target = targetSpeed(race, car);
  if (target > car.v) car.v = Math.min(target, car.v + Math.max(0.4, 9.5 * (1 - car.v / 82)) * dt);
  else car.v = Math.max(target, car.v - 18 * dt);
  const fraction = (car.v * dt) / TRACK.length;
  const previous = car.p;
  const from = raceDistance(car);
  car.p += fraction;

  // Stopping in the pit stall.
  if (car.pitting && previous < car.stall && car.p >= car.stall && car.stopUntil === 0) {
    car.p = car.stall;
    car.v = 0;
    car.stopUntil = race.sessionTime + 18 + race.random() * 10;
    car.pitStops += 1;
  }
  if (car.stopUntil && car.stopUntil <= race.sessionTime && car.p >= car.stall) {
    car.stopUntil = 0;
    car.pitting = false;
    car.pitDone = true;
  }
  // The frame ran from sessionTime - dt to sessionTime.
  recordMarks(car, from, raceDistance(car), race.sessionTime - dt, race.sessionTime);
  if (car.p >= 1) {
    car.p -= 1;
    crossLine(race, car, fraction > 0 ? car.p / fraction : 0, dt);
  }
  car.onPitRoad = inPitLane(car.p) && (car.pitting || car.pitDone === true);
  if (!inPitLane(car.p)) car.pitDone = false;
  // Crossing into the pit lane on the planned lap.
  if (!car.pitting && !car.finished && car.lap === car.pitLap && car.p >= TRACK.pitEntry && previous < TRACK.pitEntry) {
    car.pitting = true;
  }
  car.accel = (car.v - before) / dt;
  shift(race, car);
}

// The car crossed the line `overshoot` of a frame before the frame's end.
function crossLine(race, car, overshoot, dt) {
  const crossedAt = race.sessionTime - dt * overshoot;
  car.lap += 1;
  car.lapsCompleted += 1;
  if (car.lapsCompleted > 0) {
    car.lastLap = crossedAt - car.lapStart;
    if (car.bestLap < 0 || car.lastLap < car.bestLap) {
      car.bestLap = car.lastLap;
      car.bestLapNum = car.lapsCompleted;
    }
    race.lapEvents += 1;
    completeLap(race, car);
  }
  car.lapStart = crossedAt;
  car.lapPace = 0.994 + race.random() * 0.012;
  if (race.state === STATE.racing && car.lapsCompleted >= race.laps) {
    setState(race, STATE.checkered);
  }
  if (race.state >= STATE.checkered && !car.finished && car.lapsCompleted >= 1) {
    // The time behind the winner stops where the car takes the flag.
    const winner = race.cars[race.finishOrder[0] ?? car.idx];
    car.f2Time = winner === car ? 0 : timeBehind(winner, car.lapsCompleted, crossedAt, winner.classLapTime);
    car.finished = true;
    car.finishedAt = crossedAt;
    car.finishLaps = car.lapsCompleted;
    race.finishOrder.push(car.idx);
  }
}

// Race order: by distance, a car that has taken the flag at the laps it
// finished with, and of those on equal laps the first across the line.
function updatePositions(race) {
  const distance = (car) => (car.finished ? car.finishLaps : raceDistance(car));
  let order;
  if (race.state === STATE.gridding) {
    order = race.gridOrder.map((idx) => race.cars[idx]);
  } else {
    order = [...race.cars].sort((a, b) => distance(b) - distance(a) || a.finishedAt - b.finishedAt);
    if (race.order && race.order[0] !== order[0] && race.state === STATE.racing) race.leadChanges += 1;
  }
  const classCounts = new Map();
  order.forEach((car, i) => {
    car.position = i + 1;
    const classId = race.field[car.idx].carClass.id;
    const n = (classCounts.get(classId) ?? 0) + 1;
    classCounts.set(classId, n);
    car.classPosition = n;
  });
  race.order = order;
}

function stepPlayer(race, dt) {
  const car = race.cars[race.playerIdx];
  const player = race.player;
  const accel = car.accel ?? 0;
  if (race.state === STATE.gridding) {
    player.throttle = 0.05; player.brake = 0.3; player.clutch = 0;
  } else if (car.v === 0) {
    player.throttle = 0; player.brake = 1; player.clutch = 0;
  } else if (accel > 0.5) {
    player.throttle = 1; player.brake = 0; player.clutch = 1;
  } else if (accel < -1) {
    player.throttle = 0; player.brake = Math.min(1, -accel / 18); player.clutch = 1;
  } else {
    player.throttle = 0.55 + 0.1 * Math.sin(race.sessionTime); player.brake = 0; player.clutch = 1;
  }
  player.gear = car.gear;
  player.rpm = player.gear === 0 ? IDLE_RPM + player.throttle * 2500 : car.rpm;
  car.rpm = player.rpm;

  const burn = 0.0015 + 0.058 * player.throttle * (player.rpm / 8000); // litres per second
  player.fuelUsePerHour = burn * 3600 * 0.75; // kg per hour
  player.fuel = Math.max(0, player.fuel - burn * dt);
  if (car.stopUntil > race.sessionTime) {
    const needed = (race.laps - car.lapsCompleted + 1) * 2.9 + 3;
    const fill = Math.min(TANK_LITRES, needed);
    if (player.fuel < fill) player.fuel = Math.min(fill, player.fuel + 2.5 * dt);
  }
  // Stop for fuel when it will not last two more laps.
  if (!car.pitting && !car.finished && player.fuel < 6 && race.state === STATE.racing) car.pitLap = car.lap;

  // The wheel turns left (positive) where the track does.
  player.steering = (0 - turnAt(car.p)) * 1.6; // 0 - t: a straight gives 0, not -0
  player.accelLong = accel;
  player.accelLat = car.v * car.v * turnAt(car.p) / 160;
  const load = Math.min(1, Math.abs(player.accelLat) / 15 + player.brake * 0.6);
  for (let i = 0; i < 4; i++) {
    const target = 55 + car.v * 0.45 + load * 25;
    player.tireTemp[i] += (target - player.tireTemp[i]) * dt * 0.05;
    player.tireWear[i] = Math.max(0.2, player.tireWear[i] - car.v * dt * (i < 2 ? 2.1e-7 : 1.7e-7));
    const brakeTarget = 180 + player.brake * 700;
    player.brakeTemp[i] += (brakeTarget - player.brakeTemp[i]) * dt * (player.brake > 0 ? 0.8 : 0.08);
  }
  player.waterTemp += (82 + player.throttle * 12 - player.waterTemp) * dt * 0.01;
  player.oilTemp += (88 + player.throttle * 18 - player.oilTemp) * dt * 0.008;
}

// Times behind the leader, and the player's deltas. On the grid nobody is
// behind yet; a car that has taken the flag keeps its time from the line.
function updateTiming(race) {
  const leader = race.order[0];
  for (const car of race.cars) {
    if (race.state === STATE.gridding || car === leader) car.f2Time = 0;
    else if (!car.finished) car.f2Time = timeBehind(leader, raceDistance(car), race.sessionTime, leader.classLapTime);
  }
  race.player.deltas = lapDeltas(race, race.cars[race.playerIdx]);
}

// Weather drifts slowly back towards where it started, a step a second
// (the simulator's weather does not jitter from frame to frame).
function stepWeather(race, frameDt) {
  const w = race.weather;
  w.sinceStep = (w.sinceStep ?? 0) + frameDt;
  if (w.sinceStep < 1) return;
  const dt = w.sinceStep;
  w.sinceStep = 0;
  const r = race.random;
  w.airTemp += ((r() - 0.5) * 0.02 - (w.airTemp - 22) * 0.0005) * dt * 6;
  w.trackTempOffset += ((r() - 0.5) * 0.03 - (w.trackTempOffset - 10) * 0.0005) * dt * 6;
  w.trackTemp = w.airTemp + w.trackTempOffset;
  w.windVel = Math.max(0, w.windVel + ((r() - 0.5) * 0.06 - (w.windVel - 3) * 0.001) * dt * 6);
  w.windDir = (w.windDir + (r() - 0.5) * 0.004 * dt * 6 + 2 * Math.PI) % (2 * Math.PI);
  w.humidity = Math.min(0.95, Math.max(0.2, w.humidity + (r() - 0.5) * 0.0004 * dt * 6));
  if (r() < dt / 240) w.skies = Math.max(0, Math.min(3, w.skies + (r() < 0.5 ? -1 : 1)));
}

function stepRace(race, dt) {
  race.tick += 1;
  race.sessionTime += dt;
  const elapsed = () => race.sessionTime - race.stateSince;
  if (race.state === STATE.gridding && elapsed() >= GRID_SECONDS) setState(race, STATE.racing);
  if (race.state === STATE.checkered && (race.finishOrder.length === race.cars.length || elapsed() > 150)) {
    setState(race, STATE.coolDown);
  }
  if (race.state === STATE.coolDown && elapsed() > COOL_DOWN_SECONDS) {
    race.sessionNum += 1;
    race.sessionUniqueId += 1;
    resetGrid(race);
    return;
  }
  stepControl(race);
  for (const car of race.cars) moveCar(race, car, dt);
  stepPlayer(race, dt);
  stepTraffic(race, dt);
  stepWeather(race, dt);
  updatePositions(race);
  updateTiming(race);
  updateFlags(race);
}

module.exports = { createRace, stepRace, STATE, GEAR_RATIOS, TANK_LITRES, IDLE_RPM, SHIFT_UP_RPM };
