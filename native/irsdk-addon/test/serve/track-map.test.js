'use strict';
// The map learned from the player's lap: frames of a car driven round the
// stand-in's circuit (its speed and heading at each point of the lap), as
// the server sees them. A clean lap gives the circuit's shape, closed; a
// lap with a stop, a moment off track, a gap in the frames or a step
// backwards gives nothing, and the next clean lap is learned instead.

const test = require('node:test');
const assert = require('node:assert/strict');

const { createTrackMap, stepTrackMap, trackMapFigures, trackOf, MAP_POINTS } = require('../../lib/serve/track-map');
const { TRACK, speedAt, headingAt } = require('../../lib/sim/track');

const HZ = 60;
const PLAYER = 2;
const ON_TRACK = 3;

// Frames of the player from `from` (a race distance in laps) to `to`, at
// the circuit's own speed; `spoil(distance)` may change a frame's values
// (or return null to drop the frame).
function* drive(from, to, spoil = () => undefined) {
  let time = 100;
  for (let distance = from; distance < to;) {
    const part = distance - Math.floor(distance);
    const speed = speedAt(part);
    const values = {
      SessionTime: time,
      Speed: speed,
      Yaw: headingAt(part),
      CarIdxLapDistPct: [0.5, 0.5, part, 0.5],
      CarIdxTrackSurface: [ON_TRACK, ON_TRACK, ON_TRACK, ON_TRACK],
      CarIdxOnPitRoad: [false, false, false, false],
    };
    const changed = spoil(distance, values);
    if (changed !== null) yield changed ?? values;
    time += 1 / HZ;
    distance += speed / HZ / TRACK.length;
  }
}

function learn(frames, track = '412/lakeside_gp/Grand Prix') {
  const map = createTrackMap();
  let learnedAt = null;
  for (const values of frames) {
    stepTrackMap(map, values, track, PLAYER);
    if (learnedAt === null && map.points !== null) learnedAt = values.CarIdxLapDistPct[PLAYER];
  }
  return { map, learnedAt };
}

// The circuit as its headings draw it, fine-grained: [x, y] at each part.
function circuit(steps = 20000) {
  const points = [[0, 0]];
  for (let k = 0; k < steps; k++) {
    const [x, y] = points[k];
    const heading = headingAt((k + 0.5) / steps);
    const step = TRACK.length / steps;
    points.push([x + step * Math.cos(heading), y + step * Math.sin(heading)]);
  }
  return (part) => points[Math.round(part * steps)];
}

const length = (points) => points.reduce((sum, [x, y], i) => {
  const [nx, ny] = points[(i + 1) % points.length];
  return sum + Math.hypot(nx - x, ny - y);
}, 0);

test('a clean lap of speed and heading draws the circuit, closed, from the line', () => {
  // From the grid just before the line: learning starts at the line and
  // ends at the next crossing.
  const { map, learnedAt } = learn(drive(0.97, 2.2));
  const figures = trackMapFigures(map);
  assert.equal(figures.points.length, MAP_POINTS);
  assert.equal(figures.track, '412/lakeside_gp/Grand Prix');
  assert.ok(learnedAt < 0.1, `learned as the lap ended (${learnedAt})`);
  assert.ok(Math.hypot(...figures.points[0]) < 2, `the first point is at the line: ${figures.points[0]}`);
  // Its length is the circuit's, and each point lies where the circuit's
  // headings put it (a circle of that length would be hundreds of metres out).
  const truth = circuit();
  const worst = Math.max(...figures.points.map(([x, y], k) => Math.hypot(x - truth(k / MAP_POINTS)[0], y - truth(k / MAP_POINTS)[1])));
  assert.ok(Math.abs(length(figures.points) - TRACK.length) < TRACK.length * 0.01, `length ${length(figures.points)}`);
  assert.ok(worst < TRACK.length * 0.005, `each point within ${worst.toFixed(1)} m of the circuit`);
  const radius = TRACK.length / (2 * Math.PI);
  const fromCircle = Math.max(...figures.points.map(([x, y]) => Math.abs(Math.hypot(x, y - radius) - radius)));
  assert.ok(fromCircle > 100, `not a circle (${fromCircle.toFixed(0)} m off one)`);
  // Learned once: later laps change nothing.
  const again = learn(drive(0.97, 3.2));
  assert.deepEqual(trackMapFigures(again.map).points, figures.points);
});

test('a lap that cannot be trusted teaches nothing; the next clean one is learned', () => {
  const cases = [
    ['a visit to pit road', (d, values) => { if (d > 1.4 && d < 1.45) values.CarIdxOnPitRoad[PLAYER] = true; }],
    ['a moment off track', (d, values) => { if (d > 1.3 && d < 1.31) values.CarIdxTrackSurface[PLAYER] = 0; }],
    ['a second without frames', (d) => (d > 1.5 && d < 1.5 + 50 / TRACK.length ? null : undefined)],
    ['a step backwards', (d, values) => { if (d > 1.6 && d < 1.601) values.CarIdxLapDistPct[PLAYER] = 0.2; }],
    ['frames without the heading', (d, values) => { if (d > 1.7 && d < 1.701) delete values.Yaw; }],
  ];
  const clean = trackMapFigures(learn(drive(0.97, 2.2)).map).points;
  for (const [what, spoil] of cases) {
    const spoilt = learn(drive(0.97, 2.2, spoil));
    assert.equal(trackMapFigures(spoilt.map), null, `${what}: no map from the spoilt lap`);
    const next = learn(drive(0.97, 3.2, spoil));
    const points = trackMapFigures(next.map)?.points;
    assert.ok(points, `${what}: the next lap is learned`);
    const worst = Math.max(...points.map(([x, y], k) => Math.hypot(x - clean[k][0], y - clean[k][1])));
    assert.ok(worst < 5, `${what}: the same shape (${worst.toFixed(1)} m apart)`);
  }
});

test('a map is the track\'s: another track in the session text starts learning again', () => {
  const map = createTrackMap();
  for (const values of drive(0.97, 2.2)) stepTrackMap(map, values, 'a', PLAYER);
  assert.notEqual(trackMapFigures(map), null);
  // The same track, or no session text yet, keeps it.
  stepTrackMap(map, [...drive(0.5, 0.51)][0], null, PLAYER);
  stepTrackMap(map, [...drive(0.5, 0.51)][0], 'a', PLAYER);
  assert.notEqual(trackMapFigures(map), null);
  stepTrackMap(map, [...drive(0.5, 0.51)][0], 'b', PLAYER);
  assert.equal(trackMapFigures(map), null);
  assert.equal(map.track, 'b');
});

test('the track a session text names', () => {
  const cases = [
    [{ WeekendInfo: { TrackID: 412, TrackName: 'lakeside_gp', TrackConfigName: 'Grand Prix' } }, '412/lakeside_gp/Grand Prix'],
    [{ WeekendInfo: { TrackName: 'oval' } }, '/oval/'],
    [{ WeekendInfo: {} }, null],
    [{ WeekendInfo: 'x' }, null],
    [{}, null],
    [null, null],
    [Object.create({ WeekendInfo: { TrackID: 1 } }), null],
  ];
  for (const [info, track] of cases) assert.equal(trackOf(info), track, JSON.stringify(info));
});
