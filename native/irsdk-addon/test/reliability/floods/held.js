'use strict';
// The promise each flood test checks: the overlay client keeps its frames
// and the server's memory stays near where it started. The stand-in sends
// 60 frames a second and the overlay asks for each one; the floods that
// these bounds are for took it to 19 Hz and below and the server to
// hundreds of MiB more. The bound on the rate leaves room for a loaded
// machine (bench/serve-floods.js prints the figures themselves).

const assert = require('node:assert/strict');

const MIN_OVERLAY_HZ = 40;
const MAX_GROWTH_MIB = 100;

const describe = ({ hz, worstGapMs, rssBeforeMiB, rssPeakMiB }) =>
  `overlay ${hz.toFixed(1)} Hz (worst gap ${worstGapMs.toFixed(0)} ms), server ${rssBeforeMiB.toFixed(0)} -> ${rssPeakMiB.toFixed(0)} MiB`;

function assertMemoryHeld(result) {
  assert.ok(result.rssPeakMiB - result.rssBeforeMiB <= MAX_GROWTH_MIB, describe(result));
}

function assertOverlayHeld(result) {
  assert.equal(result.refused, null, `the overlay could not connect: ${result.refused}`);
  assert.ok(result.hz >= MIN_OVERLAY_HZ, describe(result));
  assertMemoryHeld(result);
}

module.exports = { assertOverlayHeld, assertMemoryHeld };
