'use strict';
// The cars of the session and what a row of a timing page says about each:
// who it is (from the session text) and where it is (from the frame).

const { carValue, carFlag, carSlots } = require('./frame-values');
const { pitStops } = require('./pits');

// The cars to list: the session text's entries but the pace car, or,
// without a text, every slot with a position, laps or a surface.
function fieldCars(values, entries) {
  if (entries.drivers.size > 0) return [...entries.drivers.values()].filter((entry) => !entry.paceCar).map((entry) => entry.carIdx);
  const cars = [];
  for (let carIdx = 0; carIdx < carSlots(values); carIdx++) {
    const position = carValue(values, 'CarIdxPosition', carIdx);
    const laps = carValue(values, 'CarIdxLapCompleted', carIdx);
    const surface = carValue(values, 'CarIdxTrackSurface', carIdx);
    if ((position ?? 0) > 0 || (laps ?? -1) >= 0 || (surface ?? -1) >= 0) cars.push(carIdx);
  }
  return cars;
}

const positive = (value) => (value !== null && value > 0 ? value : null);

// The fields every row has, standings and relative alike.
function carRow(model, carIdx) {
  const { values, entries, pits, playerCarIdx } = model;
  const entry = entries.drivers.get(carIdx);
  const laps = carValue(values, 'CarIdxLapCompleted', carIdx);
  return {
    position: positive(carValue(values, 'CarIdxPosition', carIdx)),
    classPosition: positive(carValue(values, 'CarIdxClassPosition', carIdx)),
    carIdx,
    name: entry?.name ?? null,
    carNumber: entry?.carNumber ?? null,
    className: entry?.className ?? null,
    classColor: entry?.classColor ?? null,
    lapsCompleted: laps !== null && laps >= 0 ? laps : null,
    lastLap: positive(carValue(values, 'CarIdxLastLapTime', carIdx)),
    bestLap: positive(carValue(values, 'CarIdxBestLapTime', carIdx)),
    onPitRoad: carFlag(values, 'CarIdxOnPitRoad', carIdx) === true,
    pitStops: pitStops(pits, carIdx),
    player: carIdx === playerCarIdx,
  };
}

module.exports = { fieldCars, carRow };
