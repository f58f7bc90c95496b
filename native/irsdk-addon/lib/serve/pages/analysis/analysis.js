// The lap-analysis page (irsdk-ibt view): two laps, A and B, picked from
// the server's files; the delta of B against A above speed, throttle,
// brake, gear and steering on lap distance, their cursors and zoom in
// step; a track map coloured by the delta; the sector table. Files
// dropped onto the page are sent to the server, which reads them.

import uPlot from '/vendor/uPlot.esm.js';

const token = new URLSearchParams(location.search).get('token');
const withToken = (path) => (token === null ? path : `${path}${path.includes('?') ? '&' : '?'}token=${encodeURIComponent(token)}`);

const TRACES = [
  { name: 'Speed', label: 'Speed (km/h)', scale: (v) => v * 3.6, height: 170 },
  { name: 'Throttle', label: 'Throttle (%)', scale: (v) => v * 100, height: 110, range: [0, 100] },
  { name: 'Brake', label: 'Brake (%)', scale: (v) => v * 100, height: 110, range: [0, 100] },
  { name: 'Gear', label: 'Gear', scale: (v) => v, height: 90 },
  { name: 'SteeringWheelAngle', label: 'Steering (°)', scale: (v) => (v * 180) / Math.PI, height: 110 },
];
const COLOURS = { a: '#4da3ff', b: '#ffb347', delta: '#e8ecf1' };

document.body.innerHTML = `
<header>
  <h1>Lap analysis</h1>
  <label class="lap-a">A <select name="a"></select></label>
  <label class="lap-b">B <select name="b"></select></label>
  <div class="summary">A <output data-value="lapA">–</output> · B <output data-value="lapB">–</output> · B − A <output data-value="difference">–</output></div>
</header>
<div class="message" role="status"></div>
<main>
  <section class="charts"></section>
  <aside>
    <canvas width="800" height="800"></canvas>
    <div class="note map-note"></div>
    <table class="sectors">
      <thead><tr><th>Sector</th><th class="lap-a">A</th><th class="lap-b">B</th><th>B − A</th></tr></thead>
      <tbody></tbody>
    </table>
  </aside>
</main>
<div class="drop">Drop telemetry files (.ibt) or recordings to add their laps</div>`;

const pickers = { a: document.querySelector('select[name=a]'), b: document.querySelector('select[name=b]') };
const message = document.querySelector('.message');
const output = (name) => document.querySelector(`output[data-value="${name}"]`);
const chartsBox = document.querySelector('.charts');
const canvas = document.querySelector('canvas');

let files = [];
let charts = [];

const lapText = (seconds) => {
  if (seconds == null || !Number.isFinite(seconds)) return '–';
  const minutes = Math.floor(seconds / 60);
  const rest = (seconds - minutes * 60).toFixed(3).padStart(6, '0');
  return `${minutes}:${rest}`;
};
const signed = (seconds, digits = 3) => (seconds == null || !Number.isFinite(seconds) ? '–' : `${seconds < 0 ? '−' : '+'}${Math.abs(seconds).toFixed(digits)}`);

async function fetchJson(path, options) {
  const response = await fetch(withToken(path), options);
  const body = await response.json();
  if (!response.ok) throw new Error(body.error ?? `${response.status}`);
  return body;
}

// Every lap on lap distance as a choice: "file – lap 3 1:25.910 (best)".
function fillPickers(keep) {
  for (const [side, select] of Object.entries(pickers)) {
    const chosen = keep?.[side] ?? select.value;
    select.textContent = '';
    for (const file of files) {
      const group = document.createElement('optgroup');
      group.label = [file.name, file.driver, file.car].filter(Boolean).join(' – ');
      for (const lap of file.laps.filter((l) => l.complete)) {
        const option = document.createElement('option');
        option.value = `${file.id}:${lap.lap}`;
        const notes = [lap.best && 'best', !lap.whole && 'partial', !lap.valid && 'invalid'].filter(Boolean).join(', ');
        option.textContent = `lap ${lap.lap} ${lapText(lap.time)}${notes ? ` (${notes})` : ''}`;
        group.append(option);
      }
      select.append(group);
    }
    if (chosen) select.value = chosen;
  }
}

// The best lap of the first file as A and of the next (or the next best
// lap of the same file) as B.
function defaultLaps() {
  const ranked = files.flatMap((file) => file.laps.filter((l) => l.whole && l.valid).sort((x, y) => x.time - y.time)
    .map((lap) => `${file.id}:${lap.lap}`));
  const firstOf = (file) => ranked.find((key) => key.startsWith(`${file.id}:`));
  const a = files.length > 0 ? firstOf(files[0]) : undefined;
  const b = (files.length > 1 ? firstOf(files[1]) : undefined) ?? ranked.find((key) => key !== a);
  return { a, b: b ?? a };
}

// Zoom on one chart is zoom on all: the x scale is set on the others.
function syncZoom(source) {
  return (u, key) => {
    if (key !== 'x') return;
    const { min, max } = u.scales.x;
    for (const chart of charts) if (chart !== u && (chart.scales.x.min !== min || chart.scales.x.max !== max)) chart.setScale('x', { min, max });
  };
}

function makeChart(title, series, data, { height, range, unit }) {
  const box = document.createElement('div');
  box.className = 'chart';
  box.innerHTML = `<div class="name">${title}</div>`;
  chartsBox.append(box);
  const chart = new uPlot({
    width: chartsBox.clientWidth || 1100,
    height,
    legend: { show: true, live: true },
    cursor: { sync: { key: 'laps', setSeries: true, scales: ['x', null] }, drag: { x: true, y: false, setScale: true } },
    scales: { x: { time: false }, y: range ? { range } : {} },
    axes: [
      { stroke: '#9aa4b2', grid: { stroke: '#232a35' }, values: (u, ticks) => ticks.map((v) => `${Math.round(v)} ${unit}`) },
      { stroke: '#9aa4b2', grid: { stroke: '#232a35' }, size: 56 },
    ],
    series: [{ label: 'Distance' }, ...series],
    hooks: { setScale: [syncZoom()] },
  }, data, box);
  charts.push(chart);
  return chart;
}

function drawCharts(comparison) {
  for (const chart of charts) chart.destroy();
  charts = [];
  chartsBox.textContent = '';
  const unit = comparison.unit === 'm' ? 'm' : 'lap';
  const x = comparison.distance;
  makeChart('Delta, B − A (s)', [{ label: 'Δ', stroke: COLOURS.delta, width: 2, fill: 'rgba(232,236,241,0.06)', value: (u, v) => signed(v) }],
    [x, comparison.delta], { height: 150, unit });
  for (const trace of TRACES) {
    const scaled = (side) => comparison[side].values[trace.name].map((v) => (v == null ? null : trace.scale(v)));
    makeChart(trace.label, [
      { label: 'A', stroke: COLOURS.a, width: 1.5 },
      { label: 'B', stroke: COLOURS.b, width: 1.5 },
    ], [x, scaled('a'), scaled('b')], { height: trace.height, range: trace.range, unit });
  }
}

// The delta's colour: green where B gains on A (the delta falls), red
// where it loses, over the delta's own range (its square root, so that a
// small gain still shows beside the lap's largest).
function deltaColour(slope, scale) {
  const t = Math.sign(slope) * Math.sqrt(Math.min(1, Math.abs(slope) / scale));
  const mix = (from, to) => Math.round(from + (to - from) * Math.abs(t));
  return t < 0 ? `rgb(${mix(150, 61)},${mix(160, 220)},${mix(170, 132)})` : `rgb(${mix(150, 255)},${mix(160, 77)},${mix(170, 79)})`;
}

function drawMap(comparison) {
  const { map, delta, distance } = comparison;
  const context = canvas.getContext('2d');
  context.clearRect(0, 0, canvas.width, canvas.height);
  const points = map.x.map((x, i) => ({ x, y: map.y[i], d: map.d[i] })).filter((p) => p.x != null && p.y != null && p.d != null);
  document.querySelector('.map-note').textContent = points.length < 2 ? 'No map: the lap has no samples to draw it from.'
    : `Map of lap A ${map.source}; coloured by where B gains (green) or loses (red) time.`;
  if (points.length < 2) return;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const [minX, maxX, minY, maxY] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  const span = Math.max(maxX - minX, maxY - minY) || 1;
  const pad = 40;
  const size = canvas.width - 2 * pad;
  const at = (p) => [pad + ((p.x - minX) / span) * size, canvas.height - pad - ((p.y - minY) / span) * size];
  const step = distance.length > 1 ? distance[1] - distance[0] : 1;
  const deltaAt = (d) => delta[Math.max(0, Math.min(delta.length - 1, Math.round(d / step)))];
  // The change of the delta over some 50 m, against the largest there is.
  const reach = Math.max(1, Math.round(50 / (comparison.unit === 'm' ? step : step * 4000)));
  const slopes = points.map((p) => {
    const i = Math.round(p.d / step);
    const before = delta[Math.max(0, i - reach)];
    const after = delta[Math.min(delta.length - 1, i + reach)];
    return before == null || after == null ? 0 : after - before;
  });
  const scale = Math.max(1e-3, ...slopes.map(Math.abs));
  context.lineWidth = 8;
  context.lineCap = 'round';
  for (let i = 1; i < points.length; i++) {
    context.strokeStyle = deltaAt(points[i].d) == null ? '#555' : deltaColour(slopes[i], scale);
    context.beginPath();
    context.moveTo(...at(points[i - 1]));
    context.lineTo(...at(points[i]));
    context.stroke();
  }
  context.fillStyle = '#e8ecf1';
  context.beginPath();
  context.arc(...at(points[0]), 10, 0, 2 * Math.PI);
  context.fill();
}

function drawSectors(comparison) {
  const body = document.querySelector('.sectors tbody');
  body.textContent = '';
  const row = (cells) => {
    const tr = document.createElement('tr');
    for (const [text, className] of cells) {
      const td = document.createElement('td');
      td.textContent = text;
      if (className) td.className = className;
      tr.append(td);
    }
    body.append(tr);
  };
  const trend = (delta) => (delta == null ? '' : delta < 0 ? 'gain' : delta > 0 ? 'loss' : '');
  for (const sector of comparison.sectors) {
    const time = (t) => (t == null ? '–' : t >= 60 ? lapText(t) : t.toFixed(3));
    row([[`S${sector.num + 1}`], [time(sector.timeA)], [time(sector.timeB)], [signed(sector.delta), trend(sector.delta)]]);
  }
  const difference = comparison.lapTimeB - comparison.lapTimeA;
  row([['Lap'], [lapText(comparison.lapTimeA)], [lapText(comparison.lapTimeB)], [signed(difference), trend(difference)]]);
}

async function showComparison() {
  const [a, lapA] = pickers.a.value.split(':');
  const [b, lapB] = pickers.b.value.split(':');
  if (!a || !b) {
    message.textContent = files.length === 0 ? 'No laps yet: drop a telemetry file or a recording onto the page.' : 'Pick two laps.';
    return;
  }
  document.body.dataset.ready = '';
  const comparison = await fetchJson(`/analysis/compare?a=${a}&lapA=${lapA}&b=${b}&lapB=${lapB}`);
  drawCharts(comparison);
  drawMap(comparison);
  drawSectors(comparison);
  output('lapA').textContent = lapText(comparison.lapTimeA);
  output('lapB').textContent = lapText(comparison.lapTimeB);
  output('difference').textContent = signed(comparison.delta.at(-1));
  message.textContent = '';
  window.lapAnalysis = { comparison, charts };
  document.body.dataset.ready = `${pickers.a.value} ${pickers.b.value}`;
}

const report = (error) => { message.textContent = error.message; };

for (const select of Object.values(pickers)) select.addEventListener('change', () => showComparison().catch(report));

// Files dropped onto the page go to the server one by one.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => { event.preventDefault(); dragDepth += 1; document.body.classList.add('dragging'); });
document.addEventListener('dragleave', () => { dragDepth -= 1; if (dragDepth <= 0) document.body.classList.remove('dragging'); });
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove('dragging');
  for (const file of event.dataTransfer.files) {
    message.textContent = `Reading ${file.name}…`;
    try {
      const added = await fetchJson(`/analysis/files?name=${encodeURIComponent(file.name)}`, {
        method: 'POST', body: file, headers: { 'Content-Type': 'application/octet-stream' },
      });
      files.push(added);
      const keep = { a: pickers.a.value, b: pickers.b.value };
      fillPickers(keep);
      message.textContent = `${file.name}: ${added.laps.length} laps added`;
      document.body.dataset.files = String(files.length);
    } catch (error) {
      message.textContent = `${file.name}: ${error.message}`;
    }
  }
});

async function start() {
  files = await fetchJson('/analysis/files');
  document.body.dataset.files = String(files.length);
  fillPickers(defaultLaps());
  await showComparison();
}

start().catch(report);
