'use strict';
// The race's timing: the moment each car passed each point of its race
// distance, and what the simulator's timing variables make of those
// moments: a car's time behind the leader (CarIdxF2Time), its estimated
// time from the line (CarIdxEstTime), and the player's deltas to the best
// and optimal laps of its own and of the session (LapDeltaTo...).
//
// A car's race distance is its laps completed plus its fraction of the
// lap: a little below 0 on the grid, 1 when it first completes a lap.

const { TRACK, lapTimeShare } = require('./track');

const POINTS_PER_LAP = 400; // a mark every 10.45 m, on which the sector starts fall
const LAPS_KEPT = 8; // older marks are let go; a time behind beyond them is estimated
// Marks are numbered from a lap before the line, so that the grid has marks too.
const markAt = (distance) => (distance + 1) * POINTS_PER_LAP;
const SECTOR_MARKS = [...TRACK.sectors.map((start) => Math.round(start * POINTS_PER_LAP)), POINTS_PER_LAP];

const raceDistance = (car) => car.lapsCompleted + car.p;

// Best and optimal laps, of one car or of the session: the best lap's
// times from the line to each mark, and each sector's best time with its
// times from the sector's start to each of its marks, both ends included;
// `optimal` puts the best sectors together.
function createReferences() {
  return {
    lapTime: Infinity,
    best: null,
    sectorTimes: SECTOR_MARKS.slice(1).map(() => Infinity),
    sectorTraces: SECTOR_MARKS.slice(1).map(() => null),
    optimal: null,
  };
}

// Fresh timing for a car on the grid. `reachedAt` is when the car got to
// where it is, which differs from now while it stands.
function startTiming(car) {
  car.marks = { first: Math.floor(markAt(raceDistance(car))) + 1, times: [], reachedAt: 0 };
  car.references = createReferences();
}

// Marks the points a car passed while its distance went from `before` to
// `after` between the times t0 and t1. A car that is set back (towed) marks
// nothing until it passes its furthest point again.
function recordMarks(car, before, after, t0, t1) {
  const { marks } = car;
  if (after !== before) marks.reachedAt = t1;
  const end = markAt(after);
  for (let next = marks.first + marks.times.length; next <= end; next++) {
    const share = after > before ? (next - markAt(before)) / (end - markAt(before)) : 1;
    marks.times.push(t0 + (t1 - t0) * Math.min(1, Math.max(0, share)));
  }
  if (marks.times.length > (LAPS_KEPT + 1) * POINTS_PER_LAP) {
    marks.times.splice(0, POINTS_PER_LAP);
    marks.first += POINTS_PER_LAP;
  }
}

// When `car` first was at race distance `distance`, given that it is at
// its own distance at time `now`. Before its first kept mark, the time is
// estimated back from that mark at `lapTime` a lap.
function timeAt(car, distance, now, lapTime) {
  const { first, times } = car.marks;
  const reachedAt = Math.min(now, car.marks.reachedAt);
  const x = markAt(distance);
  const last = first + times.length - 1;
  const here = markAt(raceDistance(car));
  if (times.length === 0 || x < first) {
    const [from, at] = times.length === 0 ? [here, now] : [first, times[0]];
    return at - ((from - x) / POINTS_PER_LAP) * lapTime;
  }
  if (x <= last) {
    const k = Math.min(Math.floor(x), last - 1) - first;
    if (k < 0) return times[0];
    return times[k] + (times[k + 1] - times[k]) * (x - first - k);
  }
  if (here <= x) return reachedAt;
  return times.at(-1) + (reachedAt - times.at(-1)) * ((x - last) / (here - last));
}

// Seconds that `car`, at race distance `distance` at time `at`, runs
// behind `leader`: how long ago the leader was where the car is.
function timeBehind(leader, distance, at, lapTime) {
  return at - timeAt(leader, distance, at, lapTime);
}

// The estimated time for a car to reach its place on the lap from the
// line, at its class's estimated lap time.
const estimatedTime = (car) => car.classLapTime * lapTimeShare(car.p);

// The times of the lap a car has just completed, from its line crossing,
// or null when its marks no longer hold the whole lap.
function lapTrace(car) {
  const { first, times } = car.marks;
  const start = markAt(car.lapsCompleted - 1) - first;
  if (start < 0 || start + POINTS_PER_LAP >= times.length) return null;
  return Float64Array.from({ length: POINTS_PER_LAP + 1 }, (_, k) => times[start + k] - times[start]);
}

function takeLap(references, trace) {
  const lapTime = trace[POINTS_PER_LAP];
  if (lapTime < references.lapTime) {
    references.lapTime = lapTime;
    references.best = trace;
  }
  let improved = false;
  references.sectorTimes.forEach((best, j) => {
    const [a, b] = [SECTOR_MARKS[j], SECTOR_MARKS[j + 1]];
    if (trace[b] - trace[a] >= best) return;
    references.sectorTimes[j] = trace[b] - trace[a];
    references.sectorTraces[j] = trace.subarray(a, b + 1).map((time) => time - trace[a]);
    improved = true;
  });
  if (!improved || !references.sectorTimes.every(Number.isFinite)) return;
  const optimal = new Float64Array(POINTS_PER_LAP + 1);
  let base = 0;
  references.sectorTraces.forEach((sector, j) => {
    sector.forEach((time, i) => { optimal[SECTOR_MARKS[j] + i] = base + time; });
    base += references.sectorTimes[j];
  });
  references.optimal = optimal;
}

// A car has completed a lap: its times become references where they beat
// its own or the session's.
function completeLap(race, car) {
  const trace = lapTrace(car);
  if (trace === null) return;
  takeLap(car.references, trace);
  takeLap(race.references, trace);
}

// The delta of `car` to a reference lap: { delta, rate, ok }, the time it
// is behind (+) or ahead (-) of the reference at this point of its lap,
// and how fast that changes.
function delta(race, car, reference) {
  if (reference === null || car.lapsCompleted < 0) return { delta: 0, rate: 0, ok: false };
  const x = Math.min(1, Math.max(0, car.p)) * POINTS_PER_LAP;
  const k = Math.min(POINTS_PER_LAP - 1, Math.floor(x));
  const slope = reference[k + 1] - reference[k]; // seconds per mark
  const expected = reference[k] + slope * (x - k);
  const marksPerSecond = (car.v / TRACK.length) * POINTS_PER_LAP;
  return { delta: race.sessionTime - car.lapStart - expected, rate: 1 - slope * marksPerSecond, ok: true };
}

// The player's four deltas, by the reference's name in the variables.
function lapDeltas(race, car) {
  return {
    BestLap: delta(race, car, car.references.best),
    OptimalLap: delta(race, car, car.references.optimal),
    SessionBestLap: delta(race, car, race.references.best),
    SessionOptimalLap: delta(race, car, race.references.optimal),
  };
}

module.exports = {
  startTiming, recordMarks, timeBehind, estimatedTime, completeLap, lapDeltas, createReferences, raceDistance,
};
