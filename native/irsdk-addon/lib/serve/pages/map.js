// Track map: the path the server learned from the player's first clean
// lap (Speed and Yaw laid end to end), with every car in the world placed
// at its part of the lap (CarIdxLapDistPct) along it, in its class's
// colour, the player's larger. The path comes with the race state, so a
// reload shows it at once; until a lap is learned the panel says so.

import { connect, showState, mountPanel } from './connection.js';

const VARS = ['CarIdxLapDistPct'];
const SIZE = 400;
const MARGIN = 16;

mountPanel(`
  <div class="label">Track <span data-var="learning"></span></div>
  <svg viewBox="0 0 ${SIZE} ${SIZE}" width="${SIZE}" height="${SIZE}">
    <path class="outline" fill="none"/><path class="path" fill="none"/><g class="cars"></g>
  </svg>`);
const learning = document.querySelector('[data-var="learning"]');
const outline = document.querySelector('.outline');
const line = document.querySelector('.path');
const carsLayer = document.querySelector('.cars');
const SVG = 'http://www.w3.org/2000/svg';

let shape = null; // the map's points fitted to the panel, once learned
let mapKey = null;
let cars = new Map(); // carIdx -> { dot, player }

// The learned points (metres, y up) fitted into the panel (y down).
function fit(points) {
  const xs = points.map(([x]) => x);
  const ys = points.map(([, y]) => y);
  const [minX, maxX, minY, maxY] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const scale = (SIZE - 2 * MARGIN) / Math.max(maxX - minX, maxY - minY, 1);
  const offX = (SIZE - (maxX - minX) * scale) / 2;
  const offY = (SIZE - (maxY - minY) * scale) / 2;
  return points.map(([x, y]) => [offX + (x - minX) * scale, SIZE - (offY + (y - minY) * scale)]);
}

// Where a car at `part` of the lap is: between the two points either side.
function placeOf(part) {
  const at = (((part % 1) + 1) % 1) * shape.length;
  const i = Math.floor(at) % shape.length;
  const [ax, ay] = shape[i];
  const [bx, by] = shape[(i + 1) % shape.length];
  const share = at - Math.floor(at);
  return [ax + (bx - ax) * share, ay + (by - ay) * share];
}

function takeMap(map) {
  const key = map === null ? null : `${map.track}:${map.points.length}:${map.points[1]}`;
  if (key === mapKey) return;
  mapKey = key;
  shape = map === null ? null : fit(map.points);
  const d = shape === null ? '' : `M ${shape.map(([x, y]) => `${x.toFixed(1)} ${y.toFixed(1)}`).join(' L ')} Z`;
  outline.setAttribute('d', d);
  line.setAttribute('d', d);
  learning.textContent = shape === null ? '· learning the lap' : '';
  document.body.classList.toggle('learned', shape !== null);
}

// The cars of the race state, as dots in race order (the leader on top).
function takeCars(standings) {
  const next = new Map();
  for (const row of [...standings].reverse()) {
    const dot = cars.get(row.carIdx)?.dot ?? document.createElementNS(SVG, 'circle');
    dot.dataset.carIdx = String(row.carIdx);
    dot.setAttribute('r', row.player ? '8' : '5.5');
    dot.setAttribute('class', row.player ? 'car player' : 'car');
    if (row.classColor) dot.style.fill = row.classColor;
    next.set(row.carIdx, { dot, player: row.player });
  }
  cars = next;
  carsLayer.replaceChildren(...[...next.values()].map(({ dot }) => dot));
}

function place(values) {
  const parts = values.CarIdxLapDistPct;
  for (const [carIdx, { dot }] of cars) {
    const part = Array.isArray(parts) ? parts[carIdx] : undefined;
    const shown = shape !== null && typeof part === 'number' && part >= 0;
    dot.style.display = shown ? '' : 'none';
    if (!shown) continue;
    const [x, y] = placeOf(part);
    dot.setAttribute('cx', x.toFixed(1));
    dot.setAttribute('cy', y.toFixed(1));
    dot.dataset.part = part.toFixed(4);
  }
}

connect({
  vars: VARS,
  hz: 10,
  race: true,
  onRace(race) {
    takeMap(race.map);
    takeCars(race.standings);
  },
  onFrame({ tick, values }) {
    place(values);
    showState(document.body, { tick });
  },
  onStatus: ({ connected }) => showState(document.body, { connected }),
});
