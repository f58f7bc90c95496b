'use strict';
// Lap events: a car's CarIdxLapCompleted rises as it crosses the line, and
// its CarIdxLastLapTime changes a little later, once the simulator has
// timed the lap. So a lap waits for that change, for up to
// LAP_TIME_WAIT_SECONDS of SessionTime, and is emitted with the new time,
// or with null when none came.

const { carValue, carSlots } = require('./frame-values');

const LAP_TIME_WAIT_SECONDS = 5;

// Each car's laps and last lap time as the previous frame had them, and
// the lap that waits for its time.
const createLaps = () => ({ cars: [] });

function lapEvent(carIdx, pending, time, playerCarIdx) {
  return { type: 'lap', carIdx, lap: pending.lap, time, player: carIdx === playerCarIdx };
}

// A lap's time once CarIdxLastLapTime has moved from what it was before
// the line: a time, or null when the simulator has none (-1).
const lapTime = (value) => (value !== null && value > 0 ? value : null);

function stepLaps(laps, values, time, playerCarIdx, events) {
  const slots = carSlots(values);
  for (let carIdx = 0; carIdx < slots; carIdx++) {
    const completed = carValue(values, 'CarIdxLapCompleted', carIdx);
    const last = carValue(values, 'CarIdxLastLapTime', carIdx);
    const car = laps.cars[carIdx] ?? (laps.cars[carIdx] = { completed, last, pending: null });
    // A lap completed: from 1 on (0 is the line crossed to start the
    // first lap). A lap still waiting is given up for the new one.
    if (completed !== null && car.completed !== null && completed > car.completed && completed >= 1) {
      if (car.pending !== null) events.push(lapEvent(carIdx, car.pending, null, playerCarIdx));
      car.pending = { lap: completed, since: time, before: car.last };
    }
    if (car.pending !== null) {
      if (last !== car.pending.before) {
        events.push(lapEvent(carIdx, car.pending, lapTime(last), playerCarIdx));
        car.pending = null;
      } else if (time - car.pending.since > LAP_TIME_WAIT_SECONDS) {
        events.push(lapEvent(carIdx, car.pending, null, playerCarIdx));
        car.pending = null;
      }
    }
    if (completed !== null) car.completed = completed;
    car.last = last;
  }
}

module.exports = { createLaps, stepLaps, LAP_TIME_WAIT_SECONDS };
