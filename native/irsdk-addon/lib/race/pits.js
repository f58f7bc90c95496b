'use strict';
// Pit events on the edges of CarIdxOnPitRoad: 'in' as a car enters pit
// road, 'out' as it leaves, with the time it spent there (null when the
// model did not see it enter), and each car's stops counted by its
// entries. A car already on pit road at the first frame makes no 'in'.

const { carValue, carFlag, carSlots } = require('./frame-values');

const createPits = () => ({ cars: [] });

function stepPits(pits, values, time, events) {
  const slots = carSlots(values);
  for (let carIdx = 0; carIdx < slots; carIdx++) {
    const onPitRoad = carFlag(values, 'CarIdxOnPitRoad', carIdx);
    const car = pits.cars[carIdx] ?? (pits.cars[carIdx] = { onPitRoad, since: null, stops: 0 });
    if (onPitRoad === null || car.onPitRoad === null || onPitRoad === car.onPitRoad) {
      if (onPitRoad !== null) car.onPitRoad = onPitRoad;
      continue;
    }
    const lap = carValue(values, 'CarIdxLapCompleted', carIdx);
    if (onPitRoad) {
      car.stops += 1;
      car.since = time;
      events.push({ type: 'pit', carIdx, event: 'in', lap, duration: null });
    } else {
      events.push({ type: 'pit', carIdx, event: 'out', lap, duration: car.since === null ? null : time - car.since });
      car.since = null;
    }
    car.onPitRoad = onPitRoad;
  }
}

const pitStops = (pits, carIdx) => pits.cars[carIdx]?.stops ?? 0;

module.exports = { createPits, stepPits, pitStops };
