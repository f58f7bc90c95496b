'use strict';
// The stand-in's circuit: its corners and the speed a car can carry at each
// point of the lap, worked out once by braking into and accelerating out of
// every corner.

const TRACK = {
  name: 'lakeside_gp',
  id: 412,
  displayName: 'Lakeside Motorpark',
  shortName: 'Lakeside',
  config: 'Grand Prix',
  city: 'Lakeside',
  country: 'Neverland',
  altitude: 214, // metres
  length: 4180, // metres
  pitEntry: 0.955, // lap fraction where the pit lane leaves the track
  pitBox: 0.006, // the first pit stall; the others follow it down the pit lane
  pitStallSpacing: 12, // metres, at most
  pitExit: 0.045,
  pitSpeedLimit: 80 / 3.6, // m/s
  topSpeed: 76, // m/s
  braking: 16, // m/s^2
  sectors: [0, 0.3125, 0.6475], // lap fractions where the timing sectors start
  // Corner apex: lap fraction, apex speed in m/s and turning direction.
  corners: [
    [0.08, 24, 1], [0.13, 38, -1], [0.21, 52, 1], [0.27, 30, 1],
    [0.33, 45, -1], [0.41, 60, 1], [0.47, 28, -1], [0.55, 40, 1],
    [0.61, 55, -1], [0.68, 33, 1], [0.74, 48, -1], [0.80, 62, 1],
    [0.86, 35, -1], [0.92, 42, 1],
  ],
};

const POINTS = 2000;

// Acceleration a car can find at speed v, falling with drag.
const acceleration = (v) => Math.max(0.4, 9.5 * (1 - v / 82));

function buildProfile(track) {
  const ds = track.length / POINTS;
  const limit = new Float64Array(POINTS).fill(track.topSpeed);
  for (const [at, speed] of track.corners) limit[Math.round(at * POINTS) % POINTS] = speed;
  const v = Float64Array.from(limit);
  // Two laps of each pass let the limits wrap past the line.
  for (let pass = 0; pass < 2; pass++) {
    for (let k = 1; k <= POINTS; k++) {
      const i = k % POINTS;
      const prev = v[(k - 1) % POINTS];
      v[i] = Math.min(v[i], Math.sqrt(prev * prev + 2 * acceleration(prev) * ds));
    }
  }
  for (let pass = 0; pass < 2; pass++) {
    for (let k = POINTS * 2 - 1; k >= 0; k--) {
      const i = k % POINTS;
      const next = v[(k + 1) % POINTS];
      v[i] = Math.min(v[i], Math.sqrt(next * next + 2 * track.braking * ds));
    }
  }
  return v;
}

const profile = buildProfile(TRACK);

// The fastest speed at lap fraction p (0 <= p < 1), interpolated.
function speedAt(p) {
  const x = ((p % 1) + 1) % 1 * POINTS;
  const i = Math.floor(x);
  const f = x - i;
  return profile[i % POINTS] * (1 - f) + profile[(i + 1) % POINTS] * f;
}

// How hard and which way the track turns at p: -1..1, negative for left.
function turnAt(p) {
  let turn = 0;
  for (const [at, speed, direction] of TRACK.corners) {
    let d = Math.abs(p - at);
    d = Math.min(d, 1 - d);
    // Straights are straight: beyond three widths a corner no longer turns.
    if (d < 0.036) turn += direction * (24 / speed) * Math.exp(-((d / 0.012) ** 2));
  }
  return Math.max(-1, Math.min(1, turn));
}

// Seconds from the line to each profile point at the fastest speeds; the
// last entry is the ideal lap.
function buildElapsed() {
  const ds = TRACK.length / POINTS;
  const elapsed = new Float64Array(POINTS + 1);
  for (let i = 0; i < POINTS; i++) elapsed[i + 1] = elapsed[i] + ds / profile[i];
  return elapsed;
}

const elapsed = buildElapsed();

const idealLapTime = () => elapsed[POINTS];

// The share of a lap's time spent from the line to lap fraction p, at the
// fastest speeds: what a car's estimated time from the line scales with.
function lapTimeShare(p) {
  const x = Math.min(1, Math.max(0, p)) * POINTS;
  const i = Math.min(POINTS - 1, Math.floor(x));
  return (elapsed[i] + (elapsed[i + 1] - elapsed[i]) * (x - i)) / elapsed[POINTS];
}

const inPitLane = (p) => p >= TRACK.pitEntry || p < TRACK.pitExit;

// The lap fraction of pit stall `slot` of `count`, all between the first
// stall and the end of the pit lane.
function pitStall(slot, count) {
  const room = (TRACK.pitExit - 0.005 - TRACK.pitBox) * TRACK.length;
  return TRACK.pitBox + (slot * Math.min(TRACK.pitStallSpacing, room / count)) / TRACK.length;
}

module.exports = { TRACK, speedAt, turnAt, idealLapTime, lapTimeShare, inPitLane, pitStall };
