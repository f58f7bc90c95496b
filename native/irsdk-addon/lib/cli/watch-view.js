'use strict';
// The text of irsdk-watch: a compact view of the status and one snapshot,
// and the catalogue as a table. Plain functions from data to lines, so the
// command only has to put them on the screen.

const stringWidth = require('string-width');
const { lapTime, clock } = require('../time-text');

const STATES = ['invalid', 'gridding', 'warm-up', 'formation', 'racing', 'checkered', 'cool-down'];
const SKIES = ['clear', 'partly cloudy', 'mostly cloudy', 'overcast'];
const DASH = '–';

const isNumber = (value) => typeof value === 'number';

function fixed(value, digits, unit = '') {
  if (!isNumber(value)) return DASH;
  if (!Number.isFinite(value)) return String(value);
  return `${value.toFixed(digits)}${unit}`;
}

function whole(value) {
  return isNumber(value) && Number.isFinite(value) ? String(Math.round(value)) : isNumber(value) ? String(value) : DASH;
}

function named(value, names) {
  if (!isNumber(value)) return DASH;
  return names[value] ? `${names[value]} (${value})` : String(value);
}

function gear(value) {
  if (!isNumber(value)) return DASH;
  if (value === 0) return 'N';
  if (value === -1) return 'R';
  return whole(value);
}

// `frame` says whether values have arrived: a simulator that is connected
// has no values to show until the first one.
function statusLine(status, frame) {
  if (!status.available) return `waiting for the simulator: ${status.message}`;
  if (!status.connected) return `block present, not connected (${status.message})`;
  return frame ? 'connected' : 'connected, waiting for the first frame';
}

// The leading cars: slots with a position above 0, in position order. When
// the player's car is not among them, it takes the last row, so that a
// driver always finds their own.
function leaders(data, limit, playerIdx) {
  const positions = data.CarIdxPosition;
  if (!Array.isArray(positions)) return [];
  const cars = [];
  positions.forEach((position, idx) => {
    if (isNumber(position) && position > 0) cars.push({ idx, position });
  });
  cars.sort((a, b) => a.position - b.position || a.idx - b.idx);
  const shown = cars.slice(0, limit);
  const player = cars.find(({ idx }) => idx === playerIdx);
  if (player && !shown.includes(player)) shown.splice(-1, 1, player);
  const at = (name, idx) => (Array.isArray(data[name]) ? data[name][idx] : undefined);
  return shown.map(({ idx, position }) => ({
    position,
    idx,
    classPosition: at('CarIdxClassPosition', idx),
    laps: at('CarIdxLapCompleted', idx),
    last: at('CarIdxLastLapTime', idx),
    best: at('CarIdxBestLapTime', idx),
    pit: at('CarIdxOnPitRoad', idx) === true,
    player: idx === playerIdx,
  }));
}

const NO_DRIVERS = Object.freeze({ cars: new Map(), playerIdx: null });

// From a parsed session text: each car's number and driver by car index
// (DriverInfo.Drivers), and the player's car index (DriverInfo.DriverCarIdx).
function driversOf(sessionInfo) {
  const info = sessionInfo?.DriverInfo;
  const cars = new Map();
  for (const driver of Array.isArray(info?.Drivers) ? info.Drivers : []) {
    if (typeof driver?.CarIdx !== 'number') continue;
    cars.set(driver.CarIdx, { number: String(driver.CarNumber ?? ''), name: String(driver.UserName ?? '') });
  }
  return { cars, playerIdx: typeof info?.DriverCarIdx === 'number' ? info.DriverCarIdx : null };
}

// Terminal columns: wide characters (CJK) take two, combining marks none.
const graphemes = new Intl.Segmenter();

// The longest start of `text` of whole characters within `width` columns.
function clip(text, width) {
  if (stringWidth(text) <= width) return text;
  let out = '';
  let taken = 0;
  for (const { segment } of graphemes.segment(text)) {
    const w = stringWidth(segment);
    if (taken + w > width) break;
    out += segment;
    taken += w;
  }
  return out;
}

// `text` in exactly `width` columns, cut with an ellipsis when too long.
function fit(text, width) {
  const shown = stringWidth(text) <= width ? text : `${clip(text, width - 1)}…`;
  return shown + ' '.repeat(width - stringWidth(shown));
}

// One row of the leading cars: the player's marked with ">", the car
// number as the session text writes it ("007"), the position in the class.
function carRow({ mark, position, number, driver, inClass, laps, last, best, pit }) {
  return `${mark}${position.padStart(3)}  ${fit(number, 4)}  ${fit(driver, 22)}  ${inClass.padStart(8)}  ${laps.padStart(4)}` +
    `  ${last.padStart(9)}  ${best.padStart(9)}${pit}`;
}

const CAR_HEADER = carRow({
  mark: ' ', position: 'Pos', number: '#', driver: 'Driver', inClass: 'In class', laps: 'Laps', last: 'Last lap', best: 'Best lap', pit: '',
});

// The live view as lines. `snapshot` is null until the first frame; `rows`
// limits how many leading cars are listed; `drivers` (from driversOf) gives
// their numbers and names and the player's car.
function renderView({ status, snapshot, title = 'irsdk-watch', time = new Date(), rows = 10, drivers = NO_DRIVERS }) {
  const data = snapshot?.data ?? {};
  const clockText = time.toTimeString().slice(0, 8);
  const head = `${title}  ${statusLine(status, Boolean(snapshot))}`;
  const lines = [`${head}${' '.repeat(Math.max(2, 72 - head.length - clockText.length))}${clockText}`];
  const rule = '─'.repeat(74);
  lines.push(rule);
  // Without a frame there is nothing to show: dashes would read as values.
  if (!status.available || !snapshot) return lines;
  const speed = data.Speed;
  lines.push(
    `Car      Speed ${fixed(speed, 1, ' m/s')} (${fixed(isNumber(speed) ? speed * 3.6 : speed, 0, ' km/h')})` +
      `  RPM ${whole(data.RPM)}  Gear ${gear(data.Gear)}  Lap ${whole(data.Lap)}  Fuel ${fixed(data.FuelLevel, 1, ' l')}`,
    `Session  Time ${clock(data.SessionTime)}  State ${named(data.SessionState, STATES)}  Laps ${whole(data.SessionLapsTotal)}`,
    `Weather  Air ${fixed(data.AirTemp, 1, ' °C')}  Track ${fixed(data.TrackTemp, 1, ' °C')}  Wind ${fixed(data.WindVel, 1, ' m/s')}` +
      ` from ${fixed(isNumber(data.WindDir) ? ((data.WindDir * 180 / Math.PI) % 360 + 360) % 360 : data.WindDir, 0, '°')}` +
      `  Skies ${named(data.Skies, SKIES)}`,
    rule);
  const cars = leaders(data, rows, drivers.playerIdx);
  if (cars.length === 0) {
    lines.push('No positions yet.');
    return lines;
  }
  lines.push(CAR_HEADER);
  for (const car of cars) {
    const driver = drivers.cars.get(car.idx);
    lines.push(carRow({
      mark: car.player ? '>' : ' ',
      position: String(car.position),
      number: driver?.number ?? '',
      driver: driver?.name ?? '',
      inClass: whole(car.classPosition),
      laps: isNumber(car.laps) && car.laps < 0 ? DASH : whole(car.laps),
      last: lapTime(car.last),
      best: lapTime(car.best),
      pit: car.pit ? '  PIT' : '',
    }));
  }
  return lines;
}

// The catalogue as a table: name, type, count, unit, description.
function renderCatalogue(variables) {
  const header = { name: 'Name', type: 'Type', count: 'Count', unit: 'Unit', description: 'Description' };
  const rows = [header, ...variables.map((v) => ({ ...v, count: String(v.count) }))];
  // Not Math.max(...): a spread of a file's 65,536 rows can overflow the stack.
  const width = (key) => rows.reduce((widest, row) => Math.max(widest, row[key].length), 0);
  const widths = { name: width('name'), type: width('type'), count: width('count'), unit: width('unit') };
  const lines = rows.map((row) =>
    `${row.name.padEnd(widths.name)}  ${row.type.padEnd(widths.type)}  ${row.count.padStart(widths.count)}  ` +
      `${row.unit.padEnd(widths.unit)}  ${row.description}`.trimEnd());
  lines.splice(1, 0, '-'.repeat(Math.min(100, lines[0].length)));
  lines.push('', `${variables.length} variables`);
  return lines;
}

module.exports = { renderView, renderCatalogue, driversOf, statusLine, clip, fit };
