'use strict';
// The standings: every car in race order (CarIdxPosition; cars without a
// position after them, the furthest round first), with gaps from the
// simulator's own timing, never estimated from track position.
//
// In a race, CarIdxF2Time is each car's time behind the leader, so a gap
// between two cars is the difference of theirs. A car a lap or more behind
// in that time (more than the car ahead's reference lap) is also so many
// whole laps behind by the laps it has completed, and the gap says that
// too: { seconds, laps }, which a page prints as "+1 L" when laps is 1 or
// more and as "+1.5" otherwise. In practice and qualifying the gaps are
// those of the best laps, with laps 0.

const { carValue, raceDistance } = require('./frame-values');
const { fieldCars, carRow } = require('./field');
const { referenceLaps } = require('./reference-laps');

// `compare(a, b)` of two values, either of which may be null; nulls last.
const nullsLast = (a, b, compare) => (a === null || b === null ? (a === null) - (b === null) : compare(a, b));

function raceOrder(a, b) {
  return nullsLast(a.row.position, b.row.position, (x, y) => x - y) ||
    nullsLast(a.distance, b.distance, (x, y) => y - x) || a.row.carIdx - b.row.carIdx;
}

// How far `car` runs behind `ahead` in a race, or null without the times.
function raceGap(ahead, car) {
  if (ahead === null || ahead.row.position === null || car.row.position === null || ahead.f2 === null || car.f2 === null) return null;
  const seconds = car.f2 - ahead.f2;
  const lapped = ahead.lapTime !== null && seconds >= ahead.lapTime && ahead.distance !== null && car.distance !== null;
  return { seconds, laps: lapped ? Math.max(0, Math.floor(ahead.distance - car.distance)) : 0 };
}

// How much slower the best lap of `car` is than that of `ahead`, or null.
function lapGap(ahead, car) {
  if (ahead === null || ahead.best === null || car.best === null) return null;
  return { seconds: car.best - ahead.best, laps: 0 };
}

const fastest = (cars) => cars.reduce((best, car) => (car.best !== null && (best === null || car.best < best.best) ? car : best), null);

function standings(model) {
  const { values, entries, isRace } = model;
  if (values === null) return [];
  const carIdxs = fieldCars(values, entries);
  const { classOf, lapOf } = referenceLaps(values, entries, carIdxs);
  const cars = carIdxs.map((carIdx) => {
    const row = carRow(model, carIdx);
    const f2 = carValue(values, 'CarIdxF2Time', carIdx);
    // The best lap: CarIdxBestLapTime, or outside a race CarIdxF2Time,
    // which is the fastest lap there.
    const best = row.bestLap ?? (!isRace && f2 !== null && f2 > 0 ? f2 : null);
    return { row, classId: classOf(carIdx), f2, best, distance: raceDistance(values, carIdx), lapTime: row.bestLap ?? lapOf(carIdx) };
  }).sort(raceOrder);
  const classes = new Map();
  for (const car of cars) (classes.get(car.classId) ?? classes.set(car.classId, []).get(car.classId)).push(car);
  const leaderOf = isRace
    ? (list) => list.find((car) => car.row.position !== null) ?? null
    : fastest;
  const gap = isRace ? raceGap : lapGap;
  const leader = leaderOf(cars);
  const classLeaders = new Map([...classes].map(([id, list]) => [id, leaderOf(list)]));
  return cars.map((car, i) => ({
    ...car.row,
    gap: gap(leader, car),
    interval: i === 0 ? null : gap(cars[i - 1], car),
    classGap: gap(classLeaders.get(car.classId), car),
  }));
}

module.exports = { standings };
