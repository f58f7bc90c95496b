// Tachometer: engine speed on an arc up to the red line, the gear, the
// road speed and a row of shift lights that fill from the car's first
// light to its shift point and blink past its blink point.

import { connectPanel, mountPanel, unitsFor } from './connection.js';

const VARS = ['RPM', 'Gear', 'Speed', 'ShiftIndicatorPct', 'DisplayUnits'];
const LIGHTS = 8;
const SWEEP = 270; // degrees of the arc, open at the bottom

// An arc around the panel's centre from -SWEEP/2 to +SWEEP/2, 0 at the top.
function arcPath(radius) {
  const point = (degrees) => {
    const a = (degrees - 90) * Math.PI / 180;
    return `${(180 + radius * Math.cos(a)).toFixed(2)} ${(180 + radius * Math.sin(a)).toFixed(2)}`;
  };
  return `M ${point(-SWEEP / 2)} A ${radius} ${radius} 0 1 1 ${point(SWEEP / 2)}`;
}

const arc = arcPath(150);
mountPanel(`
  <svg viewBox="0 0 360 360" width="360" height="360">
    <path class="arc-back" d="${arc}" fill="none" stroke-width="18" stroke-linecap="round"/>
    <path class="arc-red" d="${arc}" fill="none" stroke-width="18" pathLength="1" stroke-dasharray="0 1"/>
    <path class="arc-rpm" d="${arc}" fill="none" stroke-width="18" pathLength="1" stroke-dasharray="0 1"/>
  </svg>
  <div class="lights">${'<i></i>'.repeat(LIGHTS)}</div>
  <div class="gear" data-var="gear">–</div>
  <div class="speed"><span data-var="speed">–</span> <span class="label" data-var="unit">km/h</span></div>
  <div class="rpm"><span data-var="rpm">–</span> rpm</div>`);

const $ = (selector) => document.querySelector(selector);
const rpmArc = $('.arc-rpm');
const redArc = $('.arc-red');
const lights = [...document.querySelectorAll('.lights i')];
const text = { gear: $('[data-var="gear"]'), speed: $('[data-var="speed"]'), unit: $('[data-var="unit"]'), rpm: $('[data-var="rpm"]') };

// The car's figures from the session; a car without them gets a plain
// scale and the simulator's own shift indicator.
let car = { redLine: 8000, firstRpm: null, shiftRpm: null, blinkRpm: null };
function readCar(info) {
  const driver = info?.DriverInfo ?? {};
  const number = (value) => (typeof value === 'number' && value > 0 ? value : null);
  const redLine = number(driver.DriverCarRedLine) ?? 8000;
  car = { redLine, firstRpm: number(driver.DriverCarSLFirstRPM), shiftRpm: number(driver.DriverCarSLShiftRPM), blinkRpm: number(driver.DriverCarSLBlinkRPM) };
  redArc.setAttribute('stroke-dasharray', `0 ${(car.shiftRpm ?? redLine * 0.95) / redLine} 1 0`);
}

readCar(null);

const gearName = (gear) => (gear == null ? '–' : gear < 0 ? 'R' : gear === 0 ? 'N' : String(gear));

// The share of the lights lit, from 0 to 1 (1: shift now).
function shiftShare(rpm, indicator) {
  if (car.shiftRpm !== null && car.firstRpm !== null && car.shiftRpm > car.firstRpm) {
    return Math.max(0, Math.min(1, (rpm - car.firstRpm) / (car.shiftRpm - car.firstRpm)));
  }
  return typeof indicator === 'number' ? Math.max(0, Math.min(1, indicator)) : 0;
}

function render({ RPM: rpm, Gear: gear, Speed: speed, ShiftIndicatorPct: indicator, DisplayUnits: units }) {
  const imperial = unitsFor(units) === 'imperial';
  text.gear.textContent = gearName(gear);
  text.speed.textContent = typeof speed === 'number' ? String(Math.round(speed * (imperial ? 2.23694 : 3.6))) : '–';
  text.unit.textContent = imperial ? 'mph' : 'km/h';
  if (typeof rpm !== 'number') return;
  text.rpm.textContent = String(Math.round(rpm));
  rpmArc.setAttribute('stroke-dasharray', `${Math.max(0, Math.min(1, rpm / car.redLine))} 1`);
  const share = shiftShare(rpm, indicator);
  const lit = Math.round(share * LIGHTS);
  lights.forEach((light, i) => {
    light.className = i < lit ? `on${i >= LIGHTS * 0.5 ? ' late' : ''}${i >= LIGHTS * 0.85 ? ' last' : ''}` : '';
  });
  document.body.classList.toggle('shift', share >= 1);
  document.body.classList.toggle('blink', car.blinkRpm !== null && rpm >= car.blinkRpm);
}

connectPanel({
  vars: VARS,
  render,
  onSession: ({ info }) => readCar(info),
});
