'use strict';
// Flags events: whenever SessionFlags changes, the flags now shown, those
// added and those removed, by the names of the session flag table. The
// first frame's flags count as added, so a page learns them at once.

const { flagBits, flagNames } = require('../session-flags');
const { scalar } = require('./frame-values');

const createFlagChanges = () => ({ raw: null });

const sessionFlags = (values) => flagBits(scalar(values, 'SessionFlags'));

function stepFlagChanges(changes, values, events) {
  const raw = sessionFlags(values);
  if (raw === null || raw === changes.raw) return;
  const flags = flagNames(raw);
  const before = changes.raw === null ? [] : flagNames(changes.raw);
  events.push({
    type: 'flags',
    flags,
    added: flags.filter((name) => !before.includes(name)),
    removed: before.filter((name) => !flags.includes(name)),
    raw,
  });
  changes.raw = raw;
}

module.exports = { createFlagChanges, stepFlagChanges, sessionFlags };
