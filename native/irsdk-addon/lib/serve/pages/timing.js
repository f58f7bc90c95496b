// The timing pages' table: one row per car of the race state, each row
// carrying data-car-idx and each cell a class naming its column, so that a
// streamer's own CSS can restyle any of them. Which columns and how many
// rows come from the page's URL (?columns=position,name,gap&rows=10).

import { countOption, listOption } from './connection.js';

export const COLUMNS = ['position', 'number', 'name', 'class', 'gap', 'interval', 'last', 'best', 'pit'];
const MAX_ROWS = 64;

// The rows and columns the URL asks for, or the page's defaults.
export const tableOptions = ({ rows, columns }) => ({
  rows: countOption('rows', rows, MAX_ROWS),
  columns: listOption('columns', columns, COLUMNS),
});

// A gap to a car ahead ({ seconds, laps } from the race model): "+1 L"
// for a car a lap or more down, else "+1.5"; never below "+0.0", as a car
// is never ahead of one it follows.
export function gapText(gap) {
  if (gap === null || gap === undefined) return '';
  if (gap.laps >= 1) return `+${gap.laps} L`;
  return `+${Math.max(0, gap.seconds).toFixed(1)}`;
}

// Seconds on the relative: "+1.5" ahead, "-1.5" behind, and "0.0" (never
// "-0.0") for what rounds to nothing.
export function relativeText(seconds) {
  const tenths = Math.round(seconds * 10);
  if (tenths === 0) return '0.0';
  return `${tenths > 0 ? '+' : '-'}${(Math.abs(tenths) / 10).toFixed(1)}`;
}

// A lap time as 1:26.512, or '' for none.
// Rounded to the millisecond first, so that 59.9996 s is 1:00.000, not 60.000.
export function lapText(seconds) {
  if (typeof seconds !== 'number' || !(seconds > 0)) return '';
  const millis = Math.round(seconds * 1000);
  const minutes = Math.floor(millis / 60000);
  const rest = ((millis - minutes * 60000) / 1000).toFixed(3);
  return minutes > 0 ? `${minutes}:${rest.padStart(6, '0')}` : rest;
}

// What each column shows of a row; `gap` is the page's own.
const CELLS = {
  position: (row) => (row.position === null ? '–' : String(row.position)),
  number: (row) => (row.carNumber === null ? '' : `#${row.carNumber}`),
  name: (row) => row.name ?? `Car ${row.carIdx}`,
  class: (row) => row.className ?? '',
  interval: (row) => gapText(row.interval),
  last: (row) => lapText(row.lastLap),
  best: (row) => lapText(row.bestLap),
  pit: (row) => (row.onPitRoad ? 'PIT' : ''),
};

// The table's head, one cell per column.
export function headRow(columns) {
  const tr = document.createElement('tr');
  for (const column of columns) {
    const th = document.createElement('th');
    th.className = column;
    th.textContent = column === 'position' ? 'P' : column === 'number' ? '#' : column;
    tr.append(th);
  }
  return tr;
}

// One row of the table; `gap(row)` is the text of its gap column.
export function carRow(row, columns, gap) {
  const tr = document.createElement('tr');
  tr.dataset.carIdx = String(row.carIdx);
  if (row.player) tr.classList.add('player');
  if (row.onPitRoad) tr.classList.add('in-pit');
  if (row.classColor) tr.style.setProperty('--class-color', row.classColor);
  for (const column of columns) {
    const td = document.createElement('td');
    td.className = column;
    td.textContent = column === 'gap' ? gap(row) : CELLS[column](row);
    tr.append(td);
  }
  return tr;
}
