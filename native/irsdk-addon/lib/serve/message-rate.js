'use strict';
// How many messages a client may send: `perSecond` on average, in bursts of
// up to `burst` (a token bucket). Clients send commands, a few a second at
// the most; reading, parsing and answering a flood of them would take the
// frames' time.

function createMessageRate({ perSecond, burst }) {
  let credit = burst;
  let creditAt = performance.now();
  return {
    // Whether one more message, now, is within the rate.
    take(now = performance.now()) {
      credit = Math.min(burst, credit + ((now - creditAt) * perSecond) / 1000);
      creditAt = now;
      if (credit < 1) return false;
      credit -= 1;
      return true;
    },
  };
}

module.exports = { createMessageRate };
