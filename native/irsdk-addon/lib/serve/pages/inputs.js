// Input trace: throttle, brake, clutch and steering over the last seconds,
// drawn by uPlot, with the values of the newest frame above the chart.

import uPlot from '/vendor/uPlot.esm.js';
import { connect, showState, mountPanel } from './connection.js';

const SECONDS = 10;
const VARS = ['SessionTime', 'Throttle', 'Brake', 'Clutch', 'SteeringWheelAngle', 'SteeringWheelAngleMax'];
const DEGREES = 180 / Math.PI;

mountPanel(`
  <div class="legend">
    <span class="throttle"><b></b>Throttle <output data-var="throttle">–</output></span>
    <span class="brake"><b></b>Brake <output data-var="brake">–</output></span>
    <span class="clutch"><b></b>Clutch <output data-var="clutch">–</output></span>
    <span class="steering"><b></b>Steering <output data-var="steering">–</output></span>
  </div>
  <div class="chart"></div>`);

const field = (name) => document.querySelector(`output[data-var="${name}"]`);
const outputs = { throttle: field('throttle'), brake: field('brake'), clutch: field('clutch'), steering: field('steering') };
const percent = (value) => (value == null ? '–' : `${Math.round(value * 100)}%`);

// The clutch is sent as engagement (1 with the pedal up); the trace shows
// the pedal, like the other two.
const clutchPedal = (clutch) => (clutch == null ? null : 1 - clutch);
// Steering is drawn from -1 (full lock one way) to 1 (the other).
const steeringShare = (angle, max) => (angle == null ? null : Math.max(-1, Math.min(1, angle / (max > 0 ? max : Math.PI))));

const history = [[], [], [], [], []];
const series = (label, stroke, scale = 'pedal') => ({ label, stroke, scale, width: 2, points: { show: false } });
const plot = new uPlot({
  width: 608,
  height: 150,
  legend: { show: false },
  cursor: { show: false },
  scales: { x: { time: false }, pedal: { range: [0, 1] }, steer: { range: [-1, 1] } },
  axes: [{ show: false }, { show: false, scale: 'pedal' }, { show: false, scale: 'steer' }],
  series: [
    {},
    series('Throttle', '#3ddc84'),
    series('Brake', '#ff4d4f'),
    series('Clutch', '#4da3ff'),
    series('Steering', '#f5f5f5', 'steer'),
  ],
}, history, document.querySelector('.chart'));

function addSample(values) {
  const time = values.SessionTime;
  if (typeof time !== 'number') return;
  const times = history[0];
  if (times.length > 0 && time < times[times.length - 1]) history.forEach((column) => { column.length = 0; });
  const sample = [time, values.Throttle ?? null, values.Brake ?? null, clutchPedal(values.Clutch),
    steeringShare(values.SteeringWheelAngle, values.SteeringWheelAngleMax)];
  sample.forEach((value, i) => history[i].push(value));
  while (times.length > 0 && times[0] < time - SECONDS) history.forEach((column) => column.shift());
  plot.setData(history);
}

connect({
  vars: VARS,
  onFrame({ tick, values }) {
    addSample(values);
    outputs.throttle.textContent = percent(values.Throttle);
    outputs.brake.textContent = percent(values.Brake);
    outputs.clutch.textContent = percent(clutchPedal(values.Clutch));
    outputs.steering.textContent = values.SteeringWheelAngle == null ? '–' : `${Math.round(values.SteeringWheelAngle * DEGREES)}°`;
    showState(document.body, { tick });
  },
  onStatus: ({ connected }) => showState(document.body, { connected }),
});
