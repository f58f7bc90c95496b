'use strict';
// The stand-in's race moves the simulator's timing variables as the
// simulator does: stepped frame by frame through a whole two-class race,
// without a clock, and checked against what the published values imply.
const test = require('node:test');
const assert = require('node:assert/strict');

const { createRace, stepRace, STATE } = require('../../lib/sim/race');
const { catalogue, catalogueValues } = require('../../lib/sim/catalogue');
const { sessionText } = require('../../lib/sim/session-text');
const { parseSessionInfo } = require('../../lib/session-info');
const { TRACK } = require('../../lib/sim/track');
const { CAR_LENGTH } = require('../../lib/sim/traffic');
const { CAUTION_SPEED } = require('../../lib/sim/race-control');

const FRAME = 1 / 60;
// A race with a pit stop for every car, a yellow that clears, a caution
// and laps down.
const RACE = { cars: 24, classes: 2, laps: 15, seed: 2 };

const FLAG = { checkered: 0x1, white: 0x2, green: 0x4, yellow: 0x8, blue: 0x20, yellowWaving: 0x100, oneLapToGreen: 0x200, caution: 0x4000, cautionWaving: 0x8000 };
const SURFACE = { notInWorld: -1, offTrack: 0, inPitStall: 1, approachingPits: 2, onTrack: 3 };
const LEFT_RIGHT = { off: 0, clear: 1, carLeft: 2, carRight: 3, carLeftRight: 4, twoCarsLeft: 5, twoCarsRight: 6 };

const getters = new Map(catalogue.map((entry) => [entry.name, entry.get]));

// Runs a race to its cool-down and hands `look` each frame's values of
// `names`, keyed by name, with the race.
function runRace(options, names, look) {
  const race = createRace(options);
  const read = names.map((name) => [name, getters.get(name)]);
  for (let frame = 1; race.state !== STATE.coolDown; frame++) {
    if (frame > 60 * 7200) assert.fail('the race never ended');
    stepRace(race, FRAME);
    look(Object.fromEntries(read.map(([name, get]) => [name, get(race)])), race, frame);
  }
  return race;
}

const has = (flags, bits) => (flags & bits) === bits;
const distanceOf = (values, car) => values.CarIdxLapCompleted[car] + values.CarIdxLapDistPct[car];
const carsIn = (race) => race.cars.map((car) => car.idx);
// Collapses runs of equal items: [a, a, b, a] gives [a, b, a].
const runs = (items) => items.filter((item, i) => i === 0 || item !== items[i - 1]);

// Race order from CarIdxPosition.
const byPosition = (values, cars) => [...cars].sort((a, b) => values.CarIdxPosition[a] - values.CarIdxPosition[b]);

test('CarIdxF2Time is the time behind the leader: 0 for the leader, growing with position, a lap time per lap down', () => {
  const names = ['SessionTime', 'SessionState', 'CarIdxPosition', 'CarIdxLapCompleted', 'CarIdxLapDistPct', 'CarIdxF2Time', 'CarIdxBestLapTime'];
  // Each car's furthest race distance at each frame, to tell when the
  // leader was where another car is now.
  const history = new Map();
  let lapped = 0;
  let checked = 0;
  runRace(RACE, names, (values, race, frame) => {
    const cars = carsIn(race);
    for (const car of cars) {
      const h = history.get(car) ?? history.set(car, { times: [], reach: [] }).get(car);
      h.times.push(values.SessionTime);
      h.reach.push(Math.max(h.reach.at(-1) ?? -Infinity, distanceOf(values, car)));
    }
    if (values.SessionState !== STATE.racing || frame % 60 !== 0) return;
    const order = byPosition(values, cars);
    const leader = order[0];
    const { times, reach } = history.get(leader);
    assert.equal(values.CarIdxF2Time[leader], 0, 'the leader is 0 behind');
    order.forEach((car, i) => {
      const behind = values.CarIdxF2Time[car];
      const at = `car ${car} in P${i + 1} at ${values.SessionTime.toFixed(2)} s`;
      if (i > 0) assert.ok(behind >= values.CarIdxF2Time[order[i - 1]] - 1e-9, `${at}: ${behind} s behind, less than the car ahead`);
      const lapsDown = Math.floor(distanceOf(values, leader) - distanceOf(values, car));
      const lap = values.CarIdxBestLapTime[leader];
      if (lapsDown >= 1 && lap > 0) {
        lapped++;
        assert.ok(behind >= lapsDown * lap * 0.99, `${at}: ${lapsDown} laps down but ${behind} s behind`);
      }
      // The moment the leader first reached this car's distance.
      const distance = distanceOf(values, car);
      const k = reach.findIndex((d) => d >= distance);
      // From the start the leader's speed was still far from even.
      if (i === 0 || k <= 0 || distance < 0.05) return;
      const reachedAt = times[k - 1] + (times[k] - times[k - 1]) * (distance - reach[k - 1]) / (reach[k] - reach[k - 1]);
      assert.ok(Math.abs(behind - (values.SessionTime - reachedAt)) < 0.05, `${at}: ${behind} s behind, the leader was here ${values.SessionTime - reachedAt} s ago`);
      checked++;
    });
  });
  assert.ok(lapped > 0, 'cars were lapped');
  assert.ok(checked > 10000, `${checked} times behind checked against the leader's passing`);
});

test('CarIdxEstTime is the time from the line to the car\'s place on the lap at its class\'s lap time', () => {
  const names = ['CarIdxLapDistPct', 'CarIdxEstTime', 'PlayerCarIdx', 'LapCurrentLapTime', 'LapDistPct', 'LapCompleted', 'OnPitRoad', 'SessionFlags', 'SessionState'];
  let classLap = null;
  let lap = null; // the player's lap in progress: whether it is a clean green lap
  let compared = 0;
  runRace(RACE, names, (values, race, frame) => {
    classLap ??= new Map(parseSessionInfo(sessionText(race)).DriverInfo.Drivers.map((d) => [d.CarIdx, d.CarClassEstLapTime]));
    const cars = carsIn(race);
    if (frame % 30 === 0) {
      // The share of its class's lap is one rising function of the lap fraction, for every car.
      const shares = cars.map((car) => [values.CarIdxLapDistPct[car], values.CarIdxEstTime[car] / classLap.get(car)]).sort((a, b) => a[0] - b[0]);
      shares.forEach(([p, share], i) => {
        assert.ok(share >= 0 && share < 1, `a share of ${share} at ${p}`);
        // (The session text gives lap times to 0.1 ms.)
        if (i > 0) assert.ok(share >= shares[i - 1][1] - 1e-5, `the share falls from ${shares[i - 1]} to ${[p, share]}`);
      });
    }
    // On a clean flying lap the player's estimate is the time it took to
    // get here, within its pace.
    const me = values.PlayerCarIdx;
    const clean = values.SessionState === STATE.racing && values.LapCompleted >= 1 && !values.OnPitRoad &&
      has(values.SessionFlags, FLAG.green) && !(values.SessionFlags & (FLAG.yellow | FLAG.caution));
    if (lap === null || values.LapDistPct < lap.p) lap = { p: values.LapDistPct, clean: true };
    lap.p = values.LapDistPct;
    lap.clean &&= clean;
    if (lap.clean && values.LapCurrentLapTime > 5) {
      const miss = Math.abs(values.CarIdxEstTime[me] - values.LapCurrentLapTime);
      assert.ok(miss < 0.03 * values.LapCurrentLapTime + 0.5, `estimate ${values.CarIdxEstTime[me]} s, on the lap ${values.LapCurrentLapTime} s`);
      compared++;
    }
  });
  assert.ok(compared > 60 * 300, `${compared} frames of clean laps`);
});

// The spotter's call for cars alongside on the left and on the right.
function leftRightCall(left, right) {
  if (left > 0 && right > 0) return LEFT_RIGHT.carLeftRight;
  if (left > 1) return LEFT_RIGHT.twoCarsLeft;
  if (right > 1) return LEFT_RIGHT.twoCarsRight;
  if (left === 1) return LEFT_RIGHT.carLeft;
  return right === 1 ? LEFT_RIGHT.carRight : LEFT_RIGHT.clear;
}

test('CarLeftRight calls the cars that overlap the player, by side', () => {
  const names = ['PlayerCarIdx', 'CarIdxLapDistPct', 'CarIdxTrackSurface', 'CarLeftRight'];
  const seen = new Set();
  runRace(RACE, names, (values, race) => {
    const me = values.PlayerCarIdx;
    const { CarIdxTrackSurface: surface, CarIdxLapDistPct: pct } = values;
    let expected = LEFT_RIGHT.off;
    if (surface[me] === SURFACE.onTrack) {
      // Cars on the road less than a car length ahead or behind, by the
      // side of the road the race keeps them on.
      const beside = carsIn(race).filter((car) => car !== me && surface[car] === SURFACE.onTrack &&
        Math.abs(((pct[car] - pct[me] + 1.5) % 1) - 0.5) * TRACK.length < CAR_LENGTH);
      const left = beside.filter((car) => race.cars[car].lateral > race.cars[me].lateral).length;
      expected = leftRightCall(left, beside.length - left);
    }
    assert.equal(values.CarLeftRight, expected, `at ${race.sessionTime.toFixed(2)} s`);
    seen.add(values.CarLeftRight);
  });
  for (const value of [LEFT_RIGHT.off, LEFT_RIGHT.clear, LEFT_RIGHT.carLeft, LEFT_RIGHT.carRight]) {
    assert.ok(seen.has(value), `CarLeftRight ${value} was never called`);
  }
});

// The flags of a race, frame by frame, as phases.
function phaseOf(flags) {
  if (has(flags, FLAG.checkered)) return 'checkered';
  if (has(flags, FLAG.caution | FLAG.cautionWaving)) return 'caution waving';
  if (has(flags, FLAG.caution | FLAG.oneLapToGreen)) return 'one lap to green';
  if (has(flags, FLAG.green | FLAG.yellow | FLAG.yellowWaving)) return 'local yellow';
  if (has(flags, FLAG.green | FLAG.white)) return 'white';
  return has(flags, FLAG.green) ? 'green' : 'start';
}

test('a car that stops brings out a local yellow; one that stays, a caution that slows the field until it is towed', () => {
  const names = ['SessionFlags', 'CarIdxSessionFlags', 'CarIdxTrackSurface', 'CarIdxSpeed', 'CarIdxOnPitRoad', 'CarIdxLapDistPct'];
  const phases = [];
  let stopped = null; // the car that brought out the current yellow
  let towed = false;
  let cautionSince = null;
  let zoneChecks = 0;
  runRace(RACE, names, (values, race) => {
    const phase = phaseOf(values.SessionFlags);
    if (phase !== phases.at(-1)) phases.push(phase);
    const cars = carsIn(race);
    const off = cars.filter((car) => values.CarIdxTrackSurface[car] === SURFACE.offTrack);
    if (phase === 'local yellow') {
      stopped ??= off[0];
      assert.ok(stopped !== undefined, 'a car is off the track under the yellow');
      // The yellow waves where the car stands, not half a lap away.
      assert.ok(has(values.CarIdxSessionFlags[stopped], FLAG.yellow | FLAG.yellowWaving));
      const far = cars.find((car) => Math.abs(((values.CarIdxLapDistPct[car] - values.CarIdxLapDistPct[stopped] + 1.5) % 1) - 0.5) > 0.3);
      if (far !== undefined) {
        assert.equal(values.CarIdxSessionFlags[far] & FLAG.yellow, 0, `car ${far} is shown the yellow half a lap away`);
        zoneChecks++;
      }
    } else if (phase === 'caution waving' || phase === 'one lap to green') {
      cautionSince ??= race.sessionTime;
      if (phase === 'caution waving') {
        assert.deepEqual(off, [stopped], 'the stopped car stays where it stopped');
        assert.equal(values.CarIdxSpeed[stopped], 0);
      } else if (!towed) {
        towed = true;
        assert.equal(values.CarIdxTrackSurface[stopped], SURFACE.inPitStall, 'towed to its stall');
        assert.equal(values.CarIdxOnPitRoad[stopped], true);
      }
      if (race.sessionTime - cautionSince > 20) {
        for (const car of cars.filter((c) => values.CarIdxTrackSurface[c] === SURFACE.onTrack)) {
          assert.ok(values.CarIdxSpeed[car] <= CAUTION_SPEED + 0.01, `car ${car} at ${values.CarIdxSpeed[car]} m/s under the caution`);
        }
      }
    } else {
      stopped = null;
      cautionSince = null;
    }
  });
  const afterStart = phases.slice(phases.indexOf('green'));
  const yellows = afterStart.flatMap((phase, i) => (phase === 'local yellow' ? [afterStart.slice(i, i + 4)] : []));
  assert.deepEqual(yellows, [
    ['local yellow', 'caution waving', 'one lap to green', 'green'],
    ['local yellow', 'green', 'white', 'checkered'],
  ], `phases ${phases.join(', ')}`);
  assert.ok(towed, 'the stopped car was towed');
  assert.ok(zoneChecks > 0);
});

test('white as the leader starts the last lap, then checkered, and the states in their order', () => {
  const names = ['SessionFlags', 'SessionState', 'CarIdxLapCompleted', 'SessionLapsTotal'];
  const phases = [];
  const states = [];
  runRace(RACE, names, (values, race) => {
    const phase = phaseOf(values.SessionFlags);
    const leadLaps = Math.max(...carsIn(race).map((car) => values.CarIdxLapCompleted[car]));
    if (phase !== phases.at(-1)) {
      phases.push(phase);
      if (phase === 'white') assert.equal(leadLaps, values.SessionLapsTotal - 1, 'white on the last lap');
      if (phase === 'checkered') assert.equal(leadLaps, values.SessionLapsTotal, 'checkered as the leader finishes');
    }
    if (values.SessionState !== states.at(-1)) states.push(values.SessionState);
    assert.equal(phase === 'checkered', values.SessionState >= STATE.checkered);
  });
  assert.deepEqual(phases.slice(-3), ['green', 'white', 'checkered']);
  assert.equal(phases.filter((phase) => phase === 'white').length, 1);
  assert.deepEqual(states, [STATE.gridding, STATE.racing, STATE.checkered, STATE.coolDown]);
});

test('the other cars pit: approaching the pits, in the stall, out again', () => {
  const names = ['PlayerCarIdx', 'CarIdxTrackSurface', 'CarIdxOnPitRoad', 'CarIdxSpeed'];
  const surfaces = new Map();
  const race = runRace(RACE, names, (values, race) => {
    for (const car of carsIn(race)) {
      const surface = values.CarIdxTrackSurface[car];
      if (surface === SURFACE.inPitStall) assert.equal(values.CarIdxSpeed[car], 0, `car ${car} moves in its stall`);
      if (surface === SURFACE.onTrack || surface === SURFACE.offTrack) assert.equal(values.CarIdxOnPitRoad[car], false);
      else assert.equal(values.CarIdxOnPitRoad[car], true, `car ${car} on surface ${surface} is on pit road`);
      (surfaces.get(car) ?? surfaces.set(car, []).get(car)).push(surface);
    }
  });
  const stop = [SURFACE.onTrack, SURFACE.approachingPits, SURFACE.inPitStall, SURFACE.approachingPits, SURFACE.onTrack].join();
  const pitted = [...surfaces].filter(([car, list]) => car !== race.playerIdx && runs(list).join().includes(stop)).map(([car]) => car);
  assert.ok(pitted.length >= RACE.cars / 2, `${pitted.length} cars made a stop`);
});

test('two classes: their own lap times, class positions and colours, and the faster one laps the slower', () => {
  const names = ['CarIdxClass', 'CarIdxPosition', 'CarIdxClassPosition', 'CarIdxBestLapTime', 'CarIdxLapCompleted',
    'CarIdxLapDistPct', 'CarIdxF2Time', 'CarIdxSessionFlags', 'SessionState'];
  let last = null;
  let blue = 0;
  const race = runRace(RACE, names, (values, race, frame) => {
    last = values;
    const cars = carsIn(race);
    // The blue flag: a car with a lap in hand is close behind.
    for (const car of cars.filter((c) => values.CarIdxSessionFlags[c] & FLAG.blue)) {
      const lapping = cars.filter((other) => distanceOf(values, other) - distanceOf(values, car) > 0.5 &&
        ((values.CarIdxLapDistPct[car] - values.CarIdxLapDistPct[other] + 1) % 1) < 0.02);
      assert.ok(lapping.length > 0, `car ${car} shown the blue flag with nobody about to lap it`);
      blue++;
    }
    if (frame % 60 !== 0 || values.SessionState !== STATE.racing) return;
    for (const car of cars) {
      const ahead = cars.filter((other) => values.CarIdxClass[other] === values.CarIdxClass[car] &&
        values.CarIdxPosition[other] < values.CarIdxPosition[car]);
      assert.equal(values.CarIdxClassPosition[car], ahead.length + 1, `car ${car}`);
    }
  });
  const drivers = parseSessionInfo(sessionText(race)).DriverInfo.Drivers.filter((d) => d.CarIsPaceCar === 0);
  for (const driver of drivers) assert.equal(last.CarIdxClass[driver.CarIdx], driver.CarClassID, `car ${driver.CarIdx}`);
  const classes = [...new Set(drivers.map((d) => d.CarClassID))].map((id) => {
    const members = drivers.filter((d) => d.CarClassID === id);
    const best = members.map((d) => last.CarIdxBestLapTime[d.CarIdx]);
    return { id, members, lap: members[0].CarClassEstLapTime, fastest: Math.min(...best), slowest: Math.max(...best) };
  }).sort((a, b) => a.lap - b.lap);
  assert.equal(classes.length, 2);
  for (const key of ['CarClassShortName', 'CarClassColor', 'CarClassEstLapTime']) {
    for (const { members } of classes) assert.equal(new Set(members.map((d) => d[key])).size, 1, `one ${key} a class`);
    assert.notEqual(classes[0].members[0][key], classes[1].members[0][key], key);
  }
  const [faster, slower] = classes;
  assert.ok(faster.slowest < slower.fastest, `best laps ${faster.fastest}-${faster.slowest} s and ${slower.fastest}-${slower.slowest} s`);
  const winnerLaps = Math.max(...last.CarIdxLapCompleted.slice(0, RACE.cars));
  const lapped = slower.members.filter((d) => last.CarIdxLapCompleted[d.CarIdx] < winnerLaps);
  assert.ok(lapped.length > 0, 'the slower class was lapped');
  for (const d of lapped) assert.ok(last.CarIdxF2Time[d.CarIdx] >= faster.fastest, `car ${d.CarIdx} a lap down`);
  assert.ok(blue > 0, 'blue flags for the cars being lapped');
});

test('a seed gives the same race every time, another seed another race', () => {
  // Every variable, every 10 s of the first ten minutes, yellow and caution included.
  const run = (seed) => {
    const race = createRace({ ...RACE, seed, startTime: new Date(0) });
    const looks = [];
    for (let frame = 1; frame <= 60 * 600; frame++) {
      stepRace(race, FRAME);
      if (frame % 600 === 0) looks.push(JSON.stringify(catalogueValues(race)));
    }
    return looks;
  };
  const first = run(RACE.seed);
  assert.deepEqual(run(RACE.seed), first);
  assert.ok(run(RACE.seed + 1).every((look, i) => look !== first[i]));
});

test('one class unless two are asked for', () => {
  const race = createRace({ cars: 24 });
  const info = parseSessionInfo(sessionText(race));
  assert.equal(info.WeekendInfo.NumCarClasses, 1);
  assert.equal(new Set(getters.get('CarIdxClass')(race).slice(0, 24)).size, 1);
});

test('the lap deltas compare the player\'s lap with its best and the session\'s, point by point', () => {
  const REFERENCES = ['BestLap', 'OptimalLap', 'SessionBestLap', 'SessionOptimalLap'];
  const names = ['LapDistPct', 'LapLastLapTime', 'LapBestLapTime', 'LapCompleted', 'OnPitRoad',
    ...REFERENCES.flatMap((r) => [`LapDeltaTo${r}`, `LapDeltaTo${r}_OK`, `LapDeltaTo${r}_DD`])];
  let before = null;
  let references = null; // the race's reference laps the frame before
  let wraps = 0;
  let rates = 0;
  runRace(RACE, names, (now, race) => {
    // Another car's lap can replace the session's references at any moment.
    const sessionKept = references !== null && references.best === race.references.best && references.optimal === race.references.optimal;
    references = { best: race.references.best, optimal: race.references.optimal };
    assert.equal(now.LapDeltaToBestLap_OK, now.LapBestLapTime > 0, 'valid once there is a best lap');
    if (before === null) {
      before = now;
      return;
    }
    if (now.LapDistPct < before.LapDistPct - 0.5 && before.LapDeltaToBestLap_OK) {
      // At the line the delta to the best lap is the lap just run against that best.
      assert.ok(Math.abs(before.LapDeltaToBestLap - (now.LapLastLapTime - before.LapBestLapTime)) < 0.05,
        `delta ${before.LapDeltaToBestLap} s at the line, lap ${now.LapLastLapTime} s against ${before.LapBestLapTime} s`);
      // The optimal lap and the session's laps are no slower than the player's best.
      for (const reference of ['OptimalLap', 'SessionBestLap', 'SessionOptimalLap']) {
        assert.ok(before[`LapDeltaTo${reference}_OK`], reference);
        assert.ok(before[`LapDeltaTo${reference}`] >= before.LapDeltaToBestLap - 1e-6, `${reference} beats the best lap`);
      }
      wraps++;
    } else if (now.LapDistPct > before.LapDistPct && now.LapCompleted === before.LapCompleted && !now.OnPitRoad) {
      // Within a lap each delta changes at its rate.
      for (const reference of REFERENCES) {
        if (!before[`LapDeltaTo${reference}_OK`] || (reference.startsWith('Session') && !sessionKept)) continue;
        const change = (now[`LapDeltaTo${reference}`] - before[`LapDeltaTo${reference}`]) / FRAME;
        const rate = (now[`LapDeltaTo${reference}_DD`] + before[`LapDeltaTo${reference}_DD`]) / 2;
        assert.ok(Math.abs(change - rate) < 0.25, `${reference}: changes at ${change}/s, rate ${rate}`);
        rates++;
      }
    }
    before = now;
  });
  assert.ok(wraps >= 10, `${wraps} laps checked at the line`);
  assert.ok(rates > 60 * 60 * 10, `${rates} rates checked`);
});

test('Yaw follows the road: straight between the corners, turning as the wheel does in them, and a lap of Speed and Yaw closes in the track\'s shape', () => {
  const race = createRace({ ...RACE, cars: 1 });
  const read = ['Speed', 'Yaw', 'LapDistPct', 'SteeringWheelAngle'].map((name) => [name, getters.get(name)]);
  const frameValues = () => Object.fromEntries(read.map(([name, get]) => [name, get(race)]));
  const nearCorner = (p) => TRACK.corners.some(([at]) => Math.min(Math.abs(p - at), 1 - Math.abs(p - at)) < 0.036);
  const turn = (from, to) => ((to - from + 3 * Math.PI) % (2 * Math.PI)) - Math.PI;
  let before = frameValues();
  let path = null; // the points of the lap under way, from the first line crossed
  let turned = 0;
  for (let frame = 0; frame < 60 * 400; frame++) {
    stepRace(race, FRAME);
    const now = frameValues();
    const crossed = now.LapDistPct < before.LapDistPct - 0.5;
    if (path !== null) {
      // Each frame's distance at the heading half way through it.
      const change = turn(before.Yaw, now.Yaw);
      const heading = before.Yaw + change / 2;
      const step = ((now.Speed + before.Speed) / 2) * FRAME;
      const [x, y] = path.at(-1);
      path.push([x + step * Math.cos(heading), y + step * Math.sin(heading)]);
      turned += change;
      if (!nearCorner(now.LapDistPct) && !nearCorner(before.LapDistPct)) assert.ok(Math.abs(change) < 1e-6, `straight at ${now.LapDistPct}`);
      else if (Math.abs(change) > 1e-4) assert.equal(Math.sign(change), Math.sign(now.SteeringWheelAngle), `turning with the wheel at ${now.LapDistPct}`);
    }
    if (crossed && path !== null) break;
    if (crossed) path = [[0, 0]];
    before = now;
  }
  assert.ok(path !== null && path.length > 60 * 60, 'a whole lap was driven');
  // Once round, clockwise, and back where it began (within a few metres of
  // the frames' steps).
  assert.ok(Math.abs(turned + 2 * Math.PI) < 0.05, `turned ${turned} rad`);
  const [endX, endY] = path.at(-1);
  assert.ok(Math.hypot(endX, endY) < TRACK.length * 0.005, `ends ${Math.hypot(endX, endY).toFixed(1)} m from its start`);
  // No circle: the distance from the middle varies by more than half its mean.
  const middle = [0, 1].map((axis) => path.reduce((sum, point) => sum + point[axis], 0) / path.length);
  const radii = path.map(([x, y]) => Math.hypot(x - middle[0], y - middle[1]));
  const mean = radii.reduce((sum, r) => sum + r, 0) / radii.length;
  assert.ok((Math.max(...radii) - Math.min(...radii)) / mean > 0.5, 'the shape is not a circle');
  const length = path.slice(1).reduce((sum, [x, y], i) => sum + Math.hypot(x - path[i][0], y - path[i][1]), 0);
  assert.ok(Math.abs(length - TRACK.length) < TRACK.length * 0.02, `a lap of ${length.toFixed(0)} m`);
});
