'use strict';
// Event-driven waking for the readers: the module's waker thread waits for
// each new tick of the simulator's block (the data-valid event, with the
// tick checked after every wake) and calls `onData(signalled)` on this
// thread, at most one call pending at a time: a tick that comes while a
// call waits is covered by it. `signalled` says whether the publisher's
// signal brought the tick; it is false when the wait's tick-period bound
// found it (a publisher that never signals, or an auto-reset event whose
// signal another waiter took) and for the first call, which comes at once
// while a block is there.
//
// A native thread rather than a worker that calls waitForData: measured
// side by side (bench/wake-latency.js, docs/performance.md), the thread
// reaches the callback sooner, costs less CPU on a live block and a third
// of it on no block, starts in a millisecond instead of some 35 and takes no
// second JavaScript heap; and a worker would have to load the add-on file
// itself, since a binding cannot be handed to it.
//
// The thread runs only while the waker is open. It leaves the block
// attached (stop() detaches for the whole process, as ever) and stops at
// close(), when this thread's environment is torn down and when the process
// exits.

// Where the module's waits are woken by the event: Linux (a futex on the
// POSIX event's counter) and Windows. Elsewhere they sleep and look at the
// counter every millisecond, which costs more than polling.
const EVENT_PLATFORMS = ['linux', 'win32'];

// { binding, onData } -> { close() }, or null when waking by the event is
// not available: a binding without the waker (an older module, a stand-in
// binding of a test) or a platform without the event. `binding` is the
// native module (the package's own by default).
function createDataWaker({ binding, onData } = {}) {
  if (typeof onData !== 'function') throw new TypeError('createDataWaker: onData must be a function');
  const native = binding ?? require('./load-binary').loadBinary('irsdk.node');
  if (typeof native.openDataWaker !== 'function' || typeof native.waitForData !== 'function') return null;
  if (!EVENT_PLATFORMS.includes(process.platform)) return null;
  let closeThread = null;
  closeThread = native.openDataWaker((signalled) => {
    if (closeThread !== null) onData(signalled);
  });
  return {
    // Stops the thread and waits for it (a moment); no onData after it.
    close() {
      if (closeThread === null) return;
      const close = closeThread;
      closeThread = null;
      close();
    },
  };
}

module.exports = { createDataWaker };
