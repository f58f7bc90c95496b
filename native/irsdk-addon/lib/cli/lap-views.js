'use strict';
// What irsdk-ibt laps and compare print: the lap table with sector times,
// the best lap and best sectors marked, and two laps side by side with the
// sector deltas; and the distance-aligned traces of a comparison as CSV.
// Sectors are numbered from 1, as on a timing screen (SectorNum + 1).

const { lapTime } = require('../time-text');
const { quoted } = require('../ibt/csv');

const DASH = '–';

// A sector's seconds: 31.788, or 1:02.345 from a minute on.
const sectorTime = (value) => (value === null || !Number.isFinite(value) ? DASH : value >= 60 ? lapTime(value) : value.toFixed(3));
const signed = (value) => (value === null || !Number.isFinite(value) ? DASH : `${value < 0 ? '-' : '+'}${Math.abs(value).toFixed(3)}`);

// What the lap distance and the validity of a file are taken from.
function fileNotes(file) {
  const { distance, validity } = file;
  const lines = [];
  if (distance === null) lines.push('Distance  none: the file has neither LapDist nor LapDistPct, so no sector is timed');
  else if (distance.unit === 'm') lines.push(`Distance  ${distance.source === 'LapDist' ? 'LapDist' : 'LapDistPct × TrackLength'}, a lap of ${distance.lapLength.toFixed(1)} m`);
  else lines.push('Distance  LapDistPct, as a fraction of the lap (the session text gives no TrackLength)');
  const checks = [validity.pitRoad && `on pit road (${validity.pitRoad})`, validity.offTrack && `off track (${validity.offTrack})`].filter(Boolean);
  lines.push(checks.length === 0
    ? 'Valid     not checked: the file has neither OnPitRoad, CarIdxOnPitRoad nor CarIdxTrackSurface'
    : `Valid     no sample ${checks.join(' or ')}${checks.length < 2 ? `; ${validity.pitRoad ? 'off track' : 'pit road'} not checked (the file lacks the variable)` : ''}`);
  return lines;
}

function lapNote(file, lap) {
  const notes = [];
  if (lap === file.best) notes.push('best');
  if (!lap.complete) notes.push('incomplete');
  else if (!lap.whole) notes.push('partial');
  if (lap.pitRoad) notes.push('pit road');
  if (lap.offTrack) notes.push('off track');
  return notes.join(', ');
}

// The lap table: each lap's time and sector times, `*` on the best sectors.
function lapTable(file) {
  const lines = [...fileNotes(file), ''];
  if (file.laps.length === 0) {
    lines.push(file.variables.some((v) => v.name === 'Lap') ? 'No laps.' : 'No laps: the file has no Lap variable.');
    return lines;
  }
  const timed = file.distance !== null && file.sectors.length > 1;
  const heads = timed ? file.sectors.map(({ num }) => `S${num + 1}`.padStart(10)).map((head) => ` ${head}`) : [];
  lines.push(`${' Lap'}${'Time'.padStart(11)}${heads.join('')}`);
  for (const lap of file.laps) {
    const sectors = timed ? lap.sectors.map((sector, i) => {
      const best = file.bestSectors[i].time !== null && file.bestSectors[i].lap === lap.lap;
      return `${sectorTime(sector.time)}${best ? '*' : ' '}`.padStart(11);
    }) : [];
    const note = lapNote(file, lap);
    lines.push(`${String(lap.lap).padStart(4)}${lapTime(lap.time).padStart(11)}${sectors.join('')}${note ? `  ${note}` : ''}`.trimEnd());
  }
  lines.push('');
  lines.push(file.best === null
    ? 'Best      none: no lap is whole and valid'
    : `Best      lap ${file.best.lap}, ${lapTime(file.best.time)}`);
  if (timed && file.best !== null) {
    const times = file.bestSectors.map((s) => s.time);
    const sum = times.every((t) => t !== null) ? times.reduce((a, b) => a + b, 0) : null;
    lines.push(`Sectors   ${file.bestSectors.map((s) => `S${s.num + 1} ${sectorTime(s.time)} (lap ${s.lap})`).join(', ')}; together ${lapTime(sum)}`);
  }
  return lines;
}

// Two laps and their sector deltas (B less A).
function comparisonTable(comparison, { a, b }) {
  const name = (side) => `${side.path} lap ${side.lap.lap}`;
  const width = Math.max(name(a).length, name(b).length);
  const lines = [
    `A  ${name(a).padEnd(width)}  ${lapTime(comparison.lapTimeA).padStart(9)}`,
    `B  ${name(b).padEnd(width)}  ${lapTime(comparison.lapTimeB).padStart(9)}  ${signed(comparison.lapTimeB - comparison.lapTimeA)}`,
    '',
    `Sector${'A'.padStart(11)}${'B'.padStart(11)}${'Delta'.padStart(10)}`,
  ];
  for (const sector of comparison.sectors) {
    lines.push(`${`S${sector.num + 1}`.padStart(6)}${sectorTime(sector.timeA).padStart(11)}${sectorTime(sector.timeB).padStart(11)}${signed(sector.delta).padStart(10)}`);
  }
  lines.push(`${'Lap'.padStart(6)}${lapTime(comparison.lapTimeA).padStart(11)}${lapTime(comparison.lapTimeB).padStart(11)}${signed(comparison.lapTimeB - comparison.lapTimeA).padStart(10)}`);
  return lines;
}

// A number in seven digits at most; NaN (no value there) as nothing.
const csvNumber = (value) => (Number.isFinite(value) ? String(Number(value.toPrecision(7))) : '');

// The traces of a comparison: distance, A's time, B's time, the delta and
// each of `vars` of A and of B, one line per point of the grid.
function comparisonCsv(comparison, vars) {
  const { a, b, distance, delta } = comparison;
  const header = ['distance', 'A.time', 'B.time', 'delta', ...vars.flatMap((name) => [`A.${name}`, `B.${name}`])].map(quoted).join(',');
  const columns = [distance, a.time, b.time, delta, ...vars.flatMap((name) => [a.values[name], b.values[name]])];
  const lines = [header];
  for (let i = 0; i < distance.length; i++) {
    let line = csvNumber(columns[0][i]);
    for (let c = 1; c < columns.length; c++) line += `,${csvNumber(columns[c][i])}`;
    lines.push(line);
  }
  return `${lines.join('\n')}\n`;
}

module.exports = { lapTable, comparisonTable, comparisonCsv, sectorTime };
