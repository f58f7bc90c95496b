'use strict';
// The block that the live writer keeps rewriting, and the rule that tells
// whether a number read from it is one the writer wrote to that variable.
// Value of element e of variable v at tick t: v * 64 + e + 2048 * (t % 4096),
// exact as a float. Variables are laid out by width so that every value is
// aligned and written with one store.
const { SNAPSHOT_NAMES } = require('../../lib/snapshot-names');

// SessionTime, the only double, first and 8-byte aligned; CarIdxOnPitRoad,
// the only 1-byte type, last.
const NAMES = [
  'SessionTime',
  ...SNAPSHOT_NAMES.filter((name) => name !== 'SessionTime' && name !== 'CarIdxOnPitRoad'),
  'CarIdxOnPitRoad',
];
const TYPES = {
  SessionTime: 'double', Lap: 'int', Gear: 'int', SessionLapsTotal: 'int', SessionState: 'int',
  Skies: 'int', CarIdxLapCompleted: 'int', CarIdxPosition: 'int', CarIdxClassPosition: 'int',
  CarIdxOnPitRoad: 'bool',
};
const CARS = 64;
const TICKS = 4096;
const STEP = 2048;
// The writer drops the last records from variableCount now and then.
const DROPPED = 2;
const SESSION_CAPACITY = 4096;
const SESSION_ALPHABET = /^[a-z0-9 :\n\0]*$/;

const description = () => ({
  status: 1,
  buffers: 4,
  tickCounts: [0, 0, 0, 0],
  sessionInfo: 'session 0\n',
  sessionCapacity: SESSION_CAPACITY,
  variables: NAMES.map((name) => ({
    name, type: TYPES[name] ?? 'float', count: name.startsWith('CarIdx') ? CARS : 1, description: name,
  })),
});

const code = (variable, element) => variable * CARS + element;
const valueAt = (variable, element, tick) => code(variable, element) + STEP * (tick % TICKS);

// True when `value` is one the writer writes to element `element` of `name`.
function written(name, element, value) {
  if (TYPES[name] === 'bool') return typeof value === 'boolean';
  return Number.isInteger(value) && value >= 0 && value < STEP * TICKS &&
    value % STEP === code(NAMES.indexOf(name), element);
}

module.exports = { NAMES, TYPES, CARS, DROPPED, SESSION_CAPACITY, SESSION_ALPHABET, description, valueAt, written };
