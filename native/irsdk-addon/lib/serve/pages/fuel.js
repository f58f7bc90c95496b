// Fuel: the player's stint as the server's race model keeps it: what is
// in the tank, what the last lap used, the use per lap (the mean of the
// stint's whole laps, or an estimate from the distance run before the
// first one, marked ~), the laps that leaves and, in a race of laps, what
// to add to reach the flag. In litres or US gallons by the units.

import { connectPanel, mountPanel, unitsFor } from './connection.js';

const VARS = [];
const LITRES_PER_GALLON = 3.785411784;

mountPanel(`
  <div class="label">Fuel</div>
  <div class="level"><span data-var="level">–</span> <span data-var="unit">l</span></div>
  <div class="bar"><i></i></div>
  <dl>
    <dt>Last lap</dt><dd data-var="last">–</dd>
    <dt>Per lap</dt><dd data-var="average">–</dd>
    <dt>Laps left</dt><dd data-var="lapsLeft">–</dd>
    <dt>To finish</dt><dd data-var="toAdd">–</dd>
  </dl>`);

const field = (name) => document.querySelector(`[data-var="${name}"]`);
const text = { level: field('level'), unit: field('unit'), last: field('last'), average: field('average'), lapsLeft: field('lapsLeft'), toAdd: field('toAdd') };
const bar = document.querySelector('.bar i');

// The tank's size, litres, from the session text; null without one.
let tankLitres = null;
function readTank(info) {
  const size = Number(info?.DriverInfo?.DriverCarFuelMaxLtr);
  tankLitres = Number.isFinite(size) && size > 0 ? size : null;
}

function render({ stint, units: displayUnits }) {
  const imperial = unitsFor(displayUnits) === 'imperial';
  const amount = (litres) => (imperial ? litres / LITRES_PER_GALLON : litres);
  const unit = imperial ? 'gal' : 'l';
  const volume = (litres, digits = 2) => (litres === null ? '–' : `${amount(litres).toFixed(digits)} ${unit}`);
  text.unit.textContent = unit;
  text.level.textContent = stint.fuelLevel === null ? '–' : amount(stint.fuelLevel).toFixed(1);
  if (tankLitres !== null && stint.fuelLevel !== null) bar.style.width = `${Math.max(0, Math.min(100, (stint.fuelLevel / tankLitres) * 100)).toFixed(1)}%`;
  text.last.textContent = volume(stint.fuelUsedLastLap);
  text.average.textContent = stint.fuelPerLap === null ? '–' : `${stint.estimated ? '~' : ''}${volume(stint.fuelPerLap)}`;
  text.lapsLeft.textContent = stint.lapsOfFuel === null ? '–' : stint.lapsOfFuel.toFixed(1);
  text.toAdd.textContent = stint.fuelToAdd === null ? '–' : stint.fuelToAdd > 0 ? `+${volume(stint.fuelToAdd, 1)}` : 'enough';
  document.body.dataset.laps = String(stint.history.length);
}

connectPanel({
  vars: VARS,
  race: true,
  render,
  onSession: ({ info }) => readTank(info),
});
