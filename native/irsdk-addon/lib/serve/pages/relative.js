// Relative: the cars just ahead of and behind the player on track, with
// their gaps in seconds (positive: ahead), numbers, names, classes and a
// mark for cars on pit road. ?view=standings lists the field in race order
// with the gap to the leader instead.

import { connect, showState, driverList, playerCarIdx } from './connection.js';

const VARS = ['PlayerCarIdx', 'CarIdxLapDistPct', 'CarIdxEstTime', 'CarIdxOnPitRoad', 'CarIdxPosition', 'CarIdxLapCompleted'];
const AROUND = 3; // cars shown on each side of the player
const STANDINGS_ROWS = 12;
const standings = new URLSearchParams(location.search).get('view') === 'standings';

document.body.innerHTML = `
<div class="panel">
  <div class="label">${standings ? 'Standings' : 'Relative'}</div>
  <table><tbody></tbody></table>
</div>`;
const body = document.querySelector('tbody');

let session = null;
let drivers = new Map();

function readSession(info) {
  session = info;
  drivers = new Map(driverList(info)
    .filter((driver) => !driver.CarIsPaceCar && !driver.IsSpectator)
    .map((driver) => [driver.CarIdx, driver]));
}

// A lap of the player's class, for putting gaps across the line right.
function lapSeconds(playerIdx) {
  const estimate = drivers.get(playerIdx)?.CarClassEstLapTime ?? session?.DriverInfo?.DriverCarEstLapTime;
  return typeof estimate === 'number' && estimate > 0 ? estimate : 90;
}

// Seconds from the player to `car` along the track: the difference of
// their estimated times from the line, a lap added or taken away when the
// two are on different sides of it.
function relativeGap(values, car, player, lap) {
  const pct = values.CarIdxLapDistPct;
  const est = values.CarIdxEstTime;
  let gap = est[car] - est[player];
  const apart = pct[car] - pct[player];
  if (apart > 0.5) gap -= lap;
  else if (apart < -0.5) gap += lap;
  return gap;
}

// Cars in the field: in the session and on track (a slot without a car has
// a distance below 0).
const carsOnTrack = (values) => [...drivers.keys()].filter((idx) => values.CarIdxLapDistPct[idx] >= 0);

function relativeRows(values, player) {
  const lap = lapSeconds(player);
  const rows = carsOnTrack(values).map((idx) => ({ idx, gap: idx === player ? 0 : relativeGap(values, idx, player, lap) }));
  rows.sort((a, b) => b.gap - a.gap || (a.idx === player ? -1 : 1));
  const at = rows.findIndex((row) => row.idx === player);
  if (at < 0) return [];
  return rows.slice(Math.max(0, at - AROUND), at + AROUND + 1);
}

function standingsRows(values, player) {
  const lap = lapSeconds(player);
  const progress = (idx) => values.CarIdxLapCompleted[idx] * lap + values.CarIdxEstTime[idx];
  const cars = carsOnTrack(values).filter((idx) => values.CarIdxPosition[idx] > 0)
    .sort((a, b) => values.CarIdxPosition[a] - values.CarIdxPosition[b]);
  const leader = cars[0];
  return cars.slice(0, STANDINGS_ROWS).map((idx) => ({ idx, gap: leader === undefined ? 0 : progress(idx) - progress(leader) }));
}

const gapText = (gap, isPlayer) => (isPlayer ? '' : `${gap > 0 ? '+' : gap < 0 ? '-' : ''}${Math.abs(gap).toFixed(1)}`);
const leaderGapText = (gap, lap) => (gap === 0 ? 'Leader' : -gap >= lap ? `+${Math.floor(-gap / lap)} L` : `+${(-gap).toFixed(1)}`);

function cell(className, content, wrap = false) {
  const td = document.createElement('td');
  td.className = className;
  if (wrap) {
    const span = document.createElement('span');
    span.textContent = content;
    if (content !== '') td.append(span);
  } else {
    td.textContent = content;
  }
  return td;
}

function render(values) {
  const player = playerCarIdx(session, values);
  if (!Array.isArray(values.CarIdxLapDistPct) || !Array.isArray(values.CarIdxEstTime) || player == null) return;
  const rows = standings ? standingsRows(values, player) : relativeRows(values, player);
  const lap = lapSeconds(player);
  body.replaceChildren(...rows.map(({ idx, gap }) => {
    const driver = drivers.get(idx);
    const tr = document.createElement('tr');
    tr.dataset.carIdx = String(idx);
    tr.className = idx === player ? 'player' : gap > 0 ? 'ahead' : 'behind';
    const position = values.CarIdxPosition?.[idx];
    tr.append(
      cell('pos', position > 0 ? String(position) : '–'),
      cell('num', driver?.CarNumber ?? '', true),
      cell('name', driver?.UserName ?? `Car ${idx}`),
      cell('class', driver?.CarClassShortName ?? ''),
      cell('pit', values.CarIdxOnPitRoad?.[idx] ? 'PIT' : '', true),
      cell('gap', standings ? leaderGapText(gap, lap) : gapText(gap, idx === player)));
    return tr;
  }));
}

connect({
  vars: VARS,
  hz: 10,
  onFrame({ tick, values }) {
    render(values);
    showState(document.body, { tick });
  },
  onSession: ({ info }) => readSession(info),
  onStatus: ({ connected }) => showState(document.body, { connected }),
});
