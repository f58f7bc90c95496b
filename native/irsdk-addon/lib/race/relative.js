'use strict';
// The relative: the cars around the player on track, by CarIdxEstTime, the
// time each needs from the line to where it is. The difference to the
// player's is wrapped into half a lap either way with the car's class
// reference lap, so a car just across the line from the player is just
// ahead or behind, not a lap away. Ahead is positive, behind negative;
// cars not in the world (CarIdxTrackSurface -1) are left out.

const { carValue } = require('./frame-values');
const { fieldCars, carRow } = require('./field');
const { referenceLaps } = require('./reference-laps');

const NOT_IN_WORLD = -1;

// `seconds` into [-lap / 2, lap / 2).
function wrap(seconds, lap) {
  if (lap === null) return seconds;
  return ((((seconds + lap / 2) % lap) + lap) % lap) - lap / 2;
}

const inWorld = (values, carIdx) => carValue(values, 'CarIdxTrackSurface', carIdx) !== NOT_IN_WORLD;

// From the furthest ahead to the furthest behind, the player among them.
function relative(model) {
  const { values, entries, playerCarIdx } = model;
  if (values === null || playerCarIdx === null || !inWorld(values, playerCarIdx)) return [];
  const own = carValue(values, 'CarIdxEstTime', playerCarIdx);
  if (own === null) return [];
  const carIdxs = fieldCars(values, entries);
  if (!carIdxs.includes(playerCarIdx)) carIdxs.push(playerCarIdx);
  const { lapOf } = referenceLaps(values, entries, carIdxs);
  const rows = [];
  for (const carIdx of carIdxs) {
    const est = carValue(values, 'CarIdxEstTime', carIdx);
    if (est === null || !inWorld(values, carIdx)) continue;
    const seconds = carIdx === playerCarIdx ? 0 : wrap(est - own, lapOf(carIdx));
    rows.push({ ...carRow(model, carIdx), seconds });
  }
  return rows.sort((a, b) => b.seconds - a.seconds || a.carIdx - b.carIdx);
}

module.exports = { relative, wrap };
