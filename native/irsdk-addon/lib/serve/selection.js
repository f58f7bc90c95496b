'use strict';
// The selection and rate a client asks for in its URL:
// /telemetry?vars=Speed,RPM&hz=30 (no vars: every variable; no hz: every
// frame), and whether it wants the race state too (race=1) or only that
// (race=only: race messages and no frames). A selection is a set: its
// names are kept in one order (sorted), so that clients that ask for the
// same variables in any order share one encoding of each frame, and their
// frames list the values in that order.

const { commaList } = require('../comma-list');

const MAX_NAMES = 1024;
const NAME_PATTERN = /^[A-Za-z0-9_]{1,64}$/;

// A selection's names as the server keeps them, a sorted set: { names },
// or { error } when they are none, too many or not variable names.
function selectionNames(list) {
  const names = [...new Set(list)].sort();
  if (names.length === 0 || names.length > MAX_NAMES || !names.every((name) => NAME_PATTERN.test(name))) {
    return { error: 'vars must be a comma-separated list of variable names' };
  }
  return { names };
}

const RACE_CHOICES = { 0: { race: false, frames: true }, 1: { race: true, frames: true }, only: { race: true, frames: false } };

// { names, hz, race, frames } (names null for every variable, hz null for
// every frame; race: whether race messages are sent, frames: whether frame
// messages are), or { error } for a query we cannot serve.
function readSelection(params) {
  const choice = params.get('race') ?? '0';
  if (!Object.hasOwn(RACE_CHOICES, choice)) return { error: 'race must be 1 (frames and race state), only (race state alone) or 0' };
  const { race, frames } = RACE_CHOICES[choice];
  if (!frames) {
    if (params.has('vars') || params.has('hz')) return { error: 'race=only sends no frames: leave out vars and hz' };
    return { names: [], hz: null, race, frames };
  }
  let names = null;
  const vars = params.get('vars');
  if (vars !== null) {
    const selected = selectionNames(commaList(vars));
    if (selected.error !== undefined) return selected;
    names = selected.names;
  }
  let hz = null;
  const rate = params.get('hz');
  if (rate !== null) {
    hz = Number(rate);
    if (rate.trim() === '' || !Number.isFinite(hz) || hz <= 0) return { error: 'hz must be a number above 0' };
  }
  return { names, hz, race, frames };
}

// The key under which clients of one selection share its encoder.
const selectionKey = (names) => (names === null ? '*' : names.join(','));

module.exports = { readSelection, selectionNames, selectionKey };
