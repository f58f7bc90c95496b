'use strict';
// The player's stint and fuel: the laps since the player last left pit
// road, the fuel each whole lap used (FuelLevel at one crossing of the line
// against the next), and what that leaves: laps of fuel, fuel to the
// finish. Before the first whole lap the use per lap is estimated from the
// fuel used over the distance covered so far, so a page is not blank for
// a lap. The per-lap history stays in the model for a page that reloads.

const { scalar, carValue, carFlag, raceDistance } = require('./frame-values');

// The distance, in laps, over which fuel use is first estimated: below it
// the few hundredths of a litre used mean nothing yet.
const ESTIMATE_FROM_LAPS = 0.05;

function createStint() {
  return {
    carIdx: null,
    completed: null, // the player's laps completed at the previous frame
    onPitRoad: null,
    fuel: null,
    distance: null, // the player's race distance at the previous frame
    startLaps: null, // laps completed as the stint began
    lapStart: null, // { fuel, pitted } at the start of the lap under way, when seen from its start
    sample: null, // { fuel, distance } from which the estimate is made
    history: [],
  };
}

// A lap's record: its number, the fuel it used (null for a lap with a
// visit to pit road or more fuel at its end, whose use says nothing), the
// fuel at its end and the SessionTime it ended at.
function finishLap(stint, completed, fuel, time) {
  const { lapStart } = stint;
  if (lapStart === null || fuel === null || completed !== stint.completed + 1) return;
  const used = lapStart.fuel - fuel;
  stint.history.push({ lap: completed, fuelUsed: lapStart.pitted || used < 0 ? null : used, fuelLevel: fuel, time });
}

function stepStint(stint, values, time, playerCarIdx) {
  if (playerCarIdx !== stint.carIdx) Object.assign(stint, createStint(), { carIdx: playerCarIdx });
  if (playerCarIdx === null) return;
  const completed = carValue(values, 'CarIdxLapCompleted', playerCarIdx);
  const onPitRoad = carFlag(values, 'CarIdxOnPitRoad', playerCarIdx);
  const fuel = scalar(values, 'FuelLevel');
  const distance = raceDistance(values, playerCarIdx);
  if (completed !== null) {
    // -1 is a car that has not yet crossed the line to start its first lap.
    if (stint.startLaps === null || (onPitRoad === false && stint.onPitRoad === true)) stint.startLaps = Math.max(0, completed);
    if (stint.completed !== null && completed > stint.completed) {
      finishLap(stint, completed, fuel, time);
      stint.lapStart = fuel === null ? null : { fuel, pitted: onPitRoad === true };
    }
    stint.completed = completed;
  }
  const refuelled = fuel !== null && stint.fuel !== null && fuel > stint.fuel;
  if (stint.lapStart !== null && (onPitRoad === true || refuelled)) stint.lapStart.pitted = true;
  // The estimate starts again wherever fuel was added.
  if (fuel !== null && distance !== null && (stint.sample === null || onPitRoad === true || refuelled)) stint.sample = { fuel, distance };
  if (onPitRoad !== null) stint.onPitRoad = onPitRoad;
  if (fuel !== null) stint.fuel = fuel;
  stint.distance = distance;
}

const mean = (numbers) => numbers.reduce((sum, n) => sum + n, 0) / numbers.length;

// The use per lap: the mean of the whole laps without a stop, or the
// estimate before there is one.
function fuelPerLap(stint) {
  const laps = stint.history.map((lap) => lap.fuelUsed).filter((used) => used !== null);
  if (laps.length > 0) return { perLap: mean(laps), estimated: false };
  const { sample, fuel, distance } = stint;
  if (sample === null || fuel === null || distance === null || distance - sample.distance < ESTIMATE_FROM_LAPS) {
    return { perLap: null, estimated: false };
  }
  return { perLap: Math.max(0, sample.fuel - fuel) / (distance - sample.distance), estimated: true };
}

// The stint as a page shows it. `lapsRemaining` is SessionLapsRemain, or
// the session's laps less the leader's laps completed, or null.
function stintFigures(stint, lapsRemaining) {
  const { perLap, estimated } = fuelPerLap(stint);
  const { fuel } = stint;
  const last = stint.history.at(-1);
  const lastLap = last !== undefined && last.lap === stint.completed ? last.fuelUsed : null;
  const fuelToFinish = perLap === null || lapsRemaining === null ? null : perLap * lapsRemaining;
  return {
    carIdx: stint.carIdx,
    lapsInStint: stint.startLaps === null || stint.completed === null ? null : Math.max(0, stint.completed - stint.startLaps),
    onPitRoad: stint.onPitRoad === true,
    fuelLevel: fuel,
    fuelUsedLastLap: lastLap,
    fuelPerLap: perLap,
    estimated,
    lapsOfFuel: perLap === null || perLap <= 0 || fuel === null ? null : fuel / perLap,
    lapsRemaining,
    fuelToFinish,
    fuelToAdd: fuelToFinish === null || fuel === null ? null : Math.max(0, fuelToFinish - fuel),
    history: stint.history.map((lap) => ({ ...lap })),
  };
}

module.exports = { createStint, stepStint, stintFigures, ESTIMATE_FROM_LAPS };
