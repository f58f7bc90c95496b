'use strict';
// Blocks for the benchmark: the nineteen snapshot variables among fillers of
// every type, per-car arrays of 64, values that differ per buffer, and a
// session text of a chosen size. Each block comes with the results the
// module must give for it, which the floor add-on is loaded with.

const { TYPES } = require('../lib/types');

const CAR_COUNT = 64;
// Buffer 1 holds the greatest tick count, so reads must pick it.
const TICK_COUNTS = [41, 44, 42, 43];

const SNAPSHOT_VARIABLES = [
  ['Speed', 'float', 1, 'GPS vehicle speed', 'm/s'],
  ['Lap', 'int', 1, 'Laps started count', ''],
  ['RPM', 'float', 1, 'Engine rpm', 'revs/min'],
  ['Gear', 'int', 1, '-1=reverse  0=neutral  1..n=current gear', ''],
  ['FuelLevel', 'float', 1, 'Liters of fuel remaining', 'l'],
  ['SessionTime', 'double', 1, 'Seconds since session start', 's'],
  ['SessionLapsTotal', 'int', 1, 'Total number of laps in session', ''],
  ['SessionState', 'int', 1, 'Session state', ''],
  ['AirTemp', 'float', 1, 'Temperature of air at start/finish line', 'C'],
  ['TrackTemp', 'float', 1, 'Temperature of track at start/finish line', 'C'],
  ['WindVel', 'float', 1, 'Wind velocity at start/finish line', 'm/s'],
  ['WindDir', 'float', 1, 'Wind direction at start/finish line', 'rad'],
  ['Skies', 'int', 1, 'Skies (0=clear/1=p cloudy/2=m cloudy/3=overcast)', ''],
  ['CarIdxOnPitRoad', 'bool', CAR_COUNT, 'On pit road between the cones by car index', ''],
  ['CarIdxBestLapTime', 'float', CAR_COUNT, 'Cars best lap time', 's'],
  ['CarIdxLastLapTime', 'float', CAR_COUNT, 'Cars last lap time', 's'],
  ['CarIdxLapCompleted', 'int', CAR_COUNT, 'Laps completed by car index', ''],
  ['CarIdxPosition', 'int', CAR_COUNT, 'Cars position in race by car index', ''],
  ['CarIdxClassPosition', 'int', CAR_COUNT, 'Cars class position in race by car index', ''],
];

const FAMILIES = ['Tire', 'Brake', 'Shock', 'Engine', 'Chassis', 'Aero', 'Hybrid', 'Radio'];
const UNITS = ['C', 'kPa', 'm/s', 'rad', '%', 'N*m', 'l/s', ''];

// A deterministic value for element `element` of variable `ordinal` in
// buffer `buffer`, in the range its type can hold.
function rawValue(type, ordinal, buffer, element) {
  const seed = ordinal * 131 + buffer * 17 + element * 7;
  switch (type) {
    case 'char': return (seed % 200) - 100;
    case 'bool': return (seed % 3) === 0 ? 0 : (seed % 3); // bytes 0, 1, 2
    case 'int': return (seed % 5000) - 100;
    case 'bitField': return (seed % 2 === 0 ? 0x80000000 : 0) | (seed % 65536);
    case 'float': return seed * 0.37 + 0.1;
    default: return seed * 1.0000001 + 1e-9;
  }
}

// What the module gives for a value of `type`: a scalar read or an element.
function converted(type, raw, asElement) {
  switch (type) {
    case 'char': return asElement ? null : raw;
    case 'bool': return asElement ? raw !== 0 : (raw !== 0 ? 1 : 0);
    case 'int': return raw | 0;
    case 'bitField': return raw | 0;
    case 'float': return Math.fround(raw);
    default: return raw;
  }
}

function makeVariable(ordinal, name, type, count, description, unit, buffers) {
  const values = Array.from({ length: buffers }, (_, buffer) => (count > 1
    ? Array.from({ length: count }, (_, e) => rawValue(type, ordinal, buffer, e))
    : rawValue(type, ordinal, buffer, 0)));
  return { name, type, count, description, unit, values };
}

function filler(ordinal, index, buffers) {
  const type = TYPES[index % TYPES.length].name;
  const family = FAMILIES[index % FAMILIES.length];
  const count = index % 10 === 9 ? CAR_COUNT : 1;
  const name = `${count > 1 ? 'CarIdx' : ''}${family}Channel${index}`;
  return makeVariable(ordinal, name, type, count,
    `${family} channel ${index}, sampled at 60 Hz`, UNITS[index % UNITS.length], buffers);
}

// A session text of exactly `bytes` bytes, YAML-like, with some accented
// driver names (two-byte UTF-8) as a full field has.
function sessionText(bytes) {
  const names = ['Émile Dubé', 'Jürgen Köhler', 'Ana Muñoz', 'Sam Carter', 'Lars Øberg', 'Mia Chen'];
  const parts = ['---\nWeekendInfo:\n TrackName: synthetic_oval\n TrackLength: 2.50 km\n\nDriverInfo:\n Drivers:\n'];
  let length = Buffer.byteLength(parts[0]);
  for (let i = 0; ; i += 1) {
    const entry = ` - CarIdx: ${i % 64}\n   UserName: ${names[i % names.length]}\n` +
      `   CarNumber: "${i % 64}"\n   IRating: ${1500 + ((i * 37) % 4000)}\n   LicString: A 4.${i % 100}\n`;
    const entryLength = Buffer.byteLength(entry);
    if (length + entryLength + 4 > bytes) break;
    parts.push(entry);
    length += entryLength;
  }
  parts.push('...\n');
  // Padded with spaces to the exact size, ending in a line break.
  const text = Buffer.alloc(bytes, 0x20);
  Buffer.from(parts.join(''), 'utf8').copy(text);
  text[bytes - 1] = 0x0a;
  return text;
}

// The block description for the publisher and the results it must give.
function describeBlock({ variables = 300, sessionBytes = 200 * 1024, buffers = 4 } = {}) {
  if (variables < 2 * SNAPSHOT_VARIABLES.length) throw new RangeError('too few variables');
  if (buffers < 1 || buffers > TICK_COUNTS.length) throw new RangeError('1 to 4 buffers');
  // Spread the snapshot's variables over the table, ahead of the last record.
  const places = new Map(SNAPSHOT_VARIABLES.map((wanted, j) =>
    [Math.floor((j * (variables - 1)) / SNAPSHOT_VARIABLES.length), wanted]));
  const list = [];
  let fillers = 0;
  for (let ordinal = 0; ordinal < variables; ordinal += 1) {
    const wanted = places.get(ordinal);
    list.push(wanted
      ? makeVariable(ordinal, wanted[0], wanted[1], wanted[2], wanted[3], wanted[4], buffers)
      : filler(ordinal, fillers++, buffers));
  }
  const session = sessionText(sessionBytes);
  const tickCounts = TICK_COUNTS.slice(0, buffers);
  const description = { status: 1, buffers, tickCounts, variables: list, sessionInfo: session };
  const newest = tickCounts.indexOf(Math.max(...tickCounts));

  const snapshotData = {};
  for (const [name] of SNAPSHOT_VARIABLES) {
    const v = list.find((candidate) => candidate.name === name);
    const raw = v.values[newest];
    snapshotData[name] = v.count > 1 ? raw.map((r) => converted(v.type, r, true)) : converted(v.type, raw, false);
  }
  const expected = {
    status: { available: true, connected: true },
    snapshotData,
    variables: list.map((v) => ({
      name: v.name, description: v.description, unit: v.unit, count: v.count, type: v.type,
    })),
    sessionInfo: session,
  };
  return { description, expected, lastName: list[list.length - 1].name };
}

module.exports = { describeBlock };
