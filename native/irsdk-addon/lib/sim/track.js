'use strict';
// The stand-in's circuit: its corners, the speed a car can carry at each
// point of the lap, worked out once by braking into and accelerating out of
// every corner, and the heading of the road, which bends at the corners.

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

// How far round each corner a car is at each profile point: the share of
// the corner's turning (spread as turnAt spreads it) done by then.
function cornerShares() {
  return TRACK.corners.map(([at]) => {
    const bend = new Float64Array(POINTS);
    let sum = 0;
    for (let i = 0; i < POINTS; i++) {
      let d = Math.abs((i + 0.5) / POINTS - at);
      d = Math.min(d, 1 - d);
      bend[i] = d < 0.036 ? Math.exp(-((d / 0.012) ** 2)) : 0;
      sum += bend[i];
    }
    const share = new Float64Array(POINTS + 1);
    for (let i = 0; i < POINTS; i++) share[i + 1] = share[i] + bend[i] / sum;
    return share;
  });
}

// The angle each corner turns through (rad, positive to the left): larger
// the slower its apex, right-hand and left-hand corners each on a scale of
// their own, changed smoothly round the lap by `wave` (cosine and sine).
const LEFT_SCALE = (100 * Math.PI) / 180;
function cornerAngles(rightScale, [cos, sin]) {
  return TRACK.corners.map(([at, speed, direction]) => {
    const scale = direction > 0 ? rightScale : LEFT_SCALE;
    return -direction * (24 / speed) * scale * (1 + cos * Math.cos(2 * Math.PI * at) + sin * Math.sin(2 * Math.PI * at));
  });
}

// The heading at each profile point for corners of `angles`, 0 on the line.
function headings(shares, angles) {
  const heading = new Float64Array(POINTS + 1);
  for (let i = 0; i <= POINTS; i++) {
    for (let k = 0; k < angles.length; k++) heading[i] += angles[k] * shares[k][i];
  }
  return heading;
}

// What keeps a lap of `angles` from closing: its turning less one turn
// clockwise, and where it ends (in lap lengths) from where it began.
function closure(shares, angles) {
  const heading = headings(shares, angles);
  let x = 0;
  let y = 0;
  for (let i = 0; i < POINTS; i++) {
    const h = (heading[i] + heading[i + 1]) / 2;
    x += Math.cos(h) / POINTS;
    y += Math.sin(h) / POINTS;
  }
  return [heading[POINTS] + 2 * Math.PI, x, y];
}

// `a` (3x3) \ `b`, by Gaussian elimination with partial pivoting.
function solve3(a, b) {
  const m = a.map((row, i) => [...row, b[i]]);
  for (let i = 0; i < 3; i++) {
    let pivot = i;
    for (let r = i + 1; r < 3; r++) if (Math.abs(m[r][i]) > Math.abs(m[pivot][i])) pivot = r;
    [m[i], m[pivot]] = [m[pivot], m[i]];
    for (let r = 0; r < 3; r++) {
      if (r === i) continue;
      const k = m[r][i] / m[i][i];
      for (let c = i; c < 4; c++) m[r][c] -= k * m[i][c];
    }
  }
  return m.map((row, i) => row[3] / row[i]);
}

// The heading round the lap, so that a path drawn from speed and heading
// follows the corners, runs straight between them, turns once round
// (clockwise) and ends where it began: the right-hand scale and the wave
// found by Newton's method from a guess, the same on every run.
function buildHeading() {
  const shares = cornerShares();
  let params = [(146 * Math.PI) / 180, 0, 0];
  const residual = (p) => closure(shares, cornerAngles(p[0], [p[1], p[2]]));
  for (let step = 0; step < 20; step++) {
    const f = residual(params);
    if (Math.max(...f.map(Math.abs)) < 1e-12) break;
    const jacobian = [[], [], []];
    params.forEach((_, j) => {
      const moved = params.map((v, i) => (i === j ? v + 1e-7 : v));
      residual(moved).forEach((v, i) => { jacobian[i][j] = (v - f[i]) / 1e-7; });
    });
    const change = solve3(jacobian, f.map((v) => -v));
    params = params.map((v, i) => v + change[i]);
  }
  return headings(shares, cornerAngles(params[0], [params[1], params[2]]));
}

const heading = buildHeading();

// The heading of the road at lap fraction p: radians, positive to the
// left, 0 along the start and finish straight, in [-pi, pi).
function headingAt(p) {
  const x = ((p % 1) + 1) % 1 * POINTS;
  const i = Math.min(POINTS - 1, Math.floor(x));
  const h = heading[i] + (heading[i + 1] - heading[i]) * (x - i);
  return ((((h + Math.PI) % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI)) - Math.PI;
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

module.exports = { TRACK, speedAt, turnAt, headingAt, idealLapTime, lapTimeShare, inPitLane, pitStall };
