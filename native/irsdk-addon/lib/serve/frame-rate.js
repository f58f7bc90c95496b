'use strict';
// When a consumer's next frame is due, counted in simulator ticks so that
// a chosen rate holds whatever the poll's timing: at 60 ticks a second,
// 30 Hz is every second tick and 25 Hz is five frames in every twelve
// ticks. A tick that goes backwards is a new block, and starts afresh.

function createFrameRate(hz) {
  let nextTick = -Infinity;
  let lastTick = -Infinity;
  return {
    hz,
    // Whether the frame of `tick` is due; it counts as sent only once
    // sent() is called, so a frame skipped for back-pressure leaves the
    // next one due.
    due(tick) {
      if (tick < lastTick) nextTick = -Infinity;
      lastTick = tick;
      return tick >= nextTick - 1e-9;
    },
    sent(tick, tickRate) {
      const step = hz === null ? 1 : Math.max(1, tickRate / hz);
      nextTick = Number.isFinite(nextTick) ? nextTick + step : tick + step;
      // Behind after a gap (frames the poll never saw, or skipped ones):
      // keep the rate from here instead of rushing to catch up.
      if (nextTick <= tick) nextTick = tick + step;
    },
  };
}

module.exports = { createFrameRate };
