'use strict';
// The simulator's session flag bits, as SessionFlags carries them for the
// field and CarIdxSessionFlags for each car: one table for the stand-in's
// race control and for the race model that reads them back.

const SESSION_FLAGS = Object.freeze({
  checkered: 0x1, white: 0x2, green: 0x4, yellow: 0x8, red: 0x10, blue: 0x20, debris: 0x40, crossed: 0x80,
  yellowWaving: 0x100, oneLapToGreen: 0x200, greenHeld: 0x400, tenToGo: 0x800, fiveToGo: 0x1000,
  randomWaving: 0x2000, caution: 0x4000, cautionWaving: 0x8000, black: 0x10000, disqualify: 0x20000,
  servicible: 0x40000, furled: 0x80000, repair: 0x100000,
  startHidden: 0x10000000, startReady: 0x20000000, startSet: 0x40000000, startGo: 0x80000000,
});

const FLAG_ENTRIES = Object.entries(SESSION_FLAGS);

// `value` as the 32 bits unsigned, as the block's readers give a bitField
// (the same bits read as a signed number are the same flags), or null for
// anything but a whole number of 32 bits or fewer.
function flagBits(value) {
  return Number.isInteger(value) && value >= -(2 ** 31) && value < 2 ** 32 ? value >>> 0 : null;
}

// The names of the flags set in `bits`, in the table's order; bits the
// table does not name are left out, and a value flagBits refuses names none.
function flagNames(bits) {
  const unsigned = flagBits(bits);
  if (unsigned === null) return [];
  return FLAG_ENTRIES.filter(([, bit]) => (unsigned & bit) >>> 0 === bit).map(([name]) => name);
}

module.exports = { SESSION_FLAGS, flagBits, flagNames };
