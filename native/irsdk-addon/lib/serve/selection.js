'use strict';
// The selection and rate a client asks for in its URL:
// /telemetry?vars=Speed,RPM&hz=30 (no vars: every variable; no hz: every
// frame). A selection is a set: its names are kept in one order (sorted),
// so that clients that ask for the same variables in any order share one
// encoding of each frame, and their frames list the values in that order.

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

// { names, hz } (names null for every variable, hz null for every frame),
// or { error } for a query we cannot serve.
function readSelection(params) {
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
  return { names, hz };
}

// The key under which clients of one selection share its encoder.
const selectionKey = (names) => (names === null ? '*' : names.join(','));

module.exports = { readSelection, selectionNames, selectionKey };
