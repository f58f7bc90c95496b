'use strict';
// At most one message per interval, the newest when due: a message offered
// within the interval of the last one sent waits, replacing any that
// already waited, and goes when the interval is up. So a large message
// that changes often (the session text) costs a bounded rate, and the one
// that goes is never stale by more than the interval.

// `send(message)` sends; `everyMs` 0 sends each message as it is offered.
function createThrottle({ everyMs, send }) {
  let sentAt = -Infinity;
  let waiting;
  let timer = null;

  function flush() {
    timer = null;
    sentAt = performance.now();
    const message = waiting;
    waiting = undefined;
    send(message);
  }

  return {
    offer(message) {
      waiting = message;
      if (timer !== null) return;
      const wait = sentAt + everyMs - performance.now();
      if (wait <= 0) flush();
      else timer = setTimeout(flush, wait);
    },
    // The message waiting to go, or undefined.
    get waiting() { return waiting; },
    // Drops what waits; nothing more is sent.
    close() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      waiting = undefined;
    },
  };
}

module.exports = { createThrottle };
