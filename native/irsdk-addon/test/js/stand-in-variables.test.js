'use strict';
// The stand-in's dashboard variables: that they move together the way a
// car's do, and that its block carries the header fields the simulator fills.
const test = require('node:test');
const assert = require('node:assert/strict');

const { createRace, stepRace, STATE } = require('../../lib/sim/race');
const { catalogue, catalogueValues } = require('../../lib/sim/catalogue');
const { TRACK, speedAt } = require('../../lib/sim/track');
const { startSimulator } = require('../../lib/sim/simulator');
const { HEADER } = require('../../lib/block-layout');
const { irsdk } = require('./helpers');

const FRAME = 1 / 60;
const index = new Map(catalogue.map((entry, i) => [entry.name, i]));

// Runs a race frame by frame and hands `look` each frame's values by name,
// with the previous frame's.
function runRace({ seed, laps, until }, look) {
  const race = createRace({ cars: 12, laps, seed });
  let previous = null;
  while (!until(race)) {
    stepRace(race, FRAME);
    const values = catalogueValues(race);
    const frame = (name) => values[index.get(name)];
    look(frame, previous, race);
    previous = frame;
  }
  return race;
}

test('every variable a dashboard needs is in the catalogue with its type', () => {
  const wanted = {
    Throttle: 'float', Brake: 'float', Clutch: 'float', SteeringWheelAngle: 'float', LapDistPct: 'float',
    LapCurrentLapTime: 'float', LapLastLapTime: 'float', LapBestLapTime: 'float', PlayerCarIdx: 'int',
    SessionFlags: 'bitField', FuelLevelPct: 'float', OnPitRoad: 'bool', CarIdxLapDistPct: 'float',
    CarIdxTrackSurface: 'int', CarIdxEstTime: 'float',
  };
  for (const [name, type] of Object.entries(wanted)) {
    const entry = catalogue[index.get(name)];
    assert.ok(entry, name);
    assert.equal(entry.type, type, name);
    assert.equal(entry.count, name.startsWith('CarIdx') ? 64 : 1, name);
  }
});

test('the player car moves consistently: laps, distance, lap times, pit road and fuel agree', () => {
  let wraps = 0;
  let pitFrames = 0;
  runRace({ seed: 5, laps: 4, until: (race) => race.state === STATE.coolDown }, (now, before, race) => {
    const player = now('PlayerCarIdx');
    assert.equal(player, race.playerIdx);
    // The player's own values are its slot in the per-car arrays.
    assert.equal(now('CarIdxLapDistPct')[player], now('LapDistPct'));
    assert.equal(now('CarIdxOnPitRoad')[player], now('OnPitRoad'));
    assert.equal(now('CarIdxLap')[player], now('Lap'));
    assert.ok(Math.abs(now('FuelLevelPct') * now('FuelTankCapacity') - now('FuelLevel')) < 1e-9);
    assert.ok(now('LapDistPct') >= 0 && now('LapDistPct') < 1);
    if (now('OnPitRoad')) pitFrames++;
    // Surfaces: on pit road means pit lane or stall, off it the track.
    now('CarIdxTrackSurface').forEach((surface, car) => {
      if (car >= race.cars.length) assert.equal(surface, -1, `empty slot ${car}`);
      else if (now('CarIdxOnPitRoad')[car]) assert.ok(surface === 1 || surface === 2, `car ${car} on pit road, surface ${surface}`);
    });
    if (race.state >= STATE.checkered) assert.ok(now('SessionFlags') & 0x1, 'checkered flag shown');
    if (!before) return;
    const wrapped = now('LapDistPct') < before('LapDistPct') - 0.5;
    // The lap count rises exactly where the distance wraps, and nowhere else.
    assert.equal(now('Lap') - before('Lap'), wrapped ? 1 : 0, `at ${now('SessionTime')}`);
    if (wrapped) {
      wraps++;
      assert.ok(now('LapCurrentLapTime') < 0.1, 'the lap clock starts again at the line');
      if (now('LapCompleted') > 0) {
        assert.ok(Math.abs(now('LapLastLapTime') - (before('LapCurrentLapTime') + FRAME)) < 2 * FRAME, 'last lap time is the lap just run');
        assert.ok(now('LapBestLapTime') <= now('LapLastLapTime'));
      }
    } else {
      assert.ok(now('LapCurrentLapTime') >= before('LapCurrentLapTime'));
      assert.equal(now('LapLastLapTime'), before('LapLastLapTime'));
    }
    if (!now('PlayerCarInPitStall')) assert.ok(now('FuelLevel') <= before('FuelLevel'));
  });
  assert.ok(wraps >= 4, `${wraps} laps`);
  assert.ok(pitFrames > 0, 'the player came through the pit lane');
});

test('the driver brakes before corners and is on the throttle out of them', () => {
  // Corners that the car reaches more than 8 m/s faster than their apex.
  const approach = (at) => Math.max(...Array.from({ length: 21 }, (_, i) => speedAt(at - i * 0.002)));
  const slow = TRACK.corners.filter(([at, apex]) => approach(at) - apex > 8).map(([at]) => at);
  assert.ok(slow.length >= 8);
  const braked = new Set();
  const accelerated = new Set();
  let laps = 0;
  runRace({ seed: 2, laps: 10, until: () => laps >= 2 }, (now, before) => {
    if (before && now('Lap') > before('Lap')) laps++;
    if (laps < 1 || now('OnPitRoad')) return; // one clean lap, after the start
    const p = now('LapDistPct');
    assert.ok(now('Brake') === 0 || now('Throttle') === 0, 'not both pedals at once');
    for (const at of slow) {
      if (p > at - 0.04 && p < at && now('Brake') > 0.2) braked.add(at);
      if (p > at && p < at + 0.04 && now('Throttle') === 1) accelerated.add(at);
    }
    // The wheel turns where the track does and stands straight elsewhere.
    const turning = TRACK.corners.some(([at]) => Math.min(Math.abs(p - at), 1 - Math.abs(p - at)) < 0.036);
    if (!turning) assert.equal(now('SteeringWheelAngle'), 0, `straight at ${p}`);
  });
  assert.deepEqual([...braked].sort(), [...slow].sort(), 'braking before every slow corner');
  assert.ok(accelerated.size >= slow.length / 2, `full throttle after ${accelerated.size} of ${slow.length}`);
});

test('the published block carries the tick rate and raises the session counter with each rewrite', async () => {
  irsdk.stop();
  const sim = startSimulator({ hz: 50, cars: 6, laps: 1, replace: true });
  try {
    const { bytes } = sim.block;
    assert.equal(bytes.readInt32LE(HEADER.tickRate), 50);
    const first = bytes.readInt32LE(HEADER.sessionInfoUpdate);
    sim.block.setSessionInfo(`${irsdk.getSessionInfo()}# rewritten\n`);
    assert.equal(bytes.readInt32LE(HEADER.sessionInfoUpdate), first + 1);
    sim.block.setSessionInfo(`${irsdk.getSessionInfo()}# again\n`);
    assert.equal(bytes.readInt32LE(HEADER.sessionInfoUpdate), first + 2);
  } finally {
    sim.stop();
    await sim.done;
    irsdk.stop();
  }
});
