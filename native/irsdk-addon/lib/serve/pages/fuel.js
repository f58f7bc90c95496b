// Fuel: what is in the tank, what the last laps used, how many laps that
// leaves and, in a race of laps, what to add to reach the flag. Use is
// measured from the tank level each time a lap begins; a lap in which
// fuel went in (a stop) is not counted.

import { connect, showState } from './connection.js';

const VARS = ['FuelLevel', 'FuelLevelPct', 'Lap', 'SessionLapsRemainEx', 'SessionLapsRemain'];
const LAPS_AVERAGED = 5;
// The simulator's value for a race without a lap count.
const UNLIMITED_LAPS = 32767;

document.body.innerHTML = `
<div class="panel">
  <div class="label">Fuel</div>
  <div class="level"><span data-var="level">–</span> l</div>
  <div class="bar"><i></i></div>
  <dl>
    <dt>Last lap</dt><dd data-var="last">–</dd>
    <dt>Per lap (avg)</dt><dd data-var="average">–</dd>
    <dt>Laps left</dt><dd data-var="lapsLeft">–</dd>
    <dt>To finish</dt><dd data-var="toAdd">–</dd>
  </dl>
</div>`;

const field = (name) => document.querySelector(`[data-var="${name}"]`);
const text = { level: field('level'), last: field('last'), average: field('average'), lapsLeft: field('lapsLeft'), toAdd: field('toAdd') };
const bar = document.querySelector('.bar i');

// The lap the page joined in is not whole: counting starts at the first
// line crossed.
let currentLap = null;
let lapStart = null; // { lap, fuel } as the current lap began
const used = [];

function countLap(lap, fuel) {
  if (lapStart !== null && lap === lapStart.lap + 1) {
    const use = lapStart.fuel - fuel;
    if (use > 0) {
      used.push(use);
      if (used.length > LAPS_AVERAGED) used.shift();
    }
  }
  lapStart = { lap, fuel };
}

function render(values) {
  const { FuelLevel: fuel, FuelLevelPct: share, Lap: lap } = values;
  // The older count where the newer one is missing.
  const lapsToGo = values.SessionLapsRemainEx ?? values.SessionLapsRemain;
  if (typeof fuel !== 'number') return;
  if (typeof lap === 'number' && lap !== currentLap) {
    if (currentLap !== null) countLap(lap, fuel);
    currentLap = lap;
  }
  text.level.textContent = fuel.toFixed(1);
  if (typeof share === 'number') bar.style.width = `${Math.max(0, Math.min(100, share * 100)).toFixed(1)}%`;
  if (used.length === 0) return;
  const average = used.reduce((sum, use) => sum + use, 0) / used.length;
  text.last.textContent = `${used[used.length - 1].toFixed(2)} l`;
  text.average.textContent = `${average.toFixed(2)} l`;
  text.lapsLeft.textContent = (fuel / average).toFixed(1);
  if (typeof lapsToGo === 'number' && lapsToGo >= 0 && lapsToGo < UNLIMITED_LAPS) {
    const missing = lapsToGo * average - fuel;
    text.toAdd.textContent = missing > 0 ? `+${missing.toFixed(1)} l` : 'enough';
  }
}

connect({
  vars: VARS,
  hz: 10,
  onFrame({ tick, values }) {
    render(values);
    showState(document.body, { tick });
  },
  onStatus: ({ connected }) => showState(document.body, { connected }),
});
