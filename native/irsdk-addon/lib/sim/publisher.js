'use strict';
// Publishes a block under the simulator's names through the publisher
// add-on, for the stand-in, the tests and the benchmarks. The returned
// `bytes` is a Buffer over the shared memory itself.

const { loadBinary } = require('../load-binary');
const layout = require('../block-layout');

const native = loadBinary('irsdk_publisher.node');

// The `code` of every error the publisher throws, the same on every
// platform: the add-on's own table (`native.errorCodes`), which a test
// holds this to.
const PUBLISH_ERRORS = Object.freeze({
  // A live process holds the names: the simulator or a running stand-in.
  inUse: 'ERR_BLOCK_IN_USE',
  // Objects are at the names and no running publisher of ours owns them
  // (POSIX: `replace` takes them over).
  exists: 'ERR_BLOCK_EXISTS',
  // Another user's object is at a name (POSIX): only that user can remove
  // it, and `replace` cannot.
  foreign: 'ERR_FOREIGN_OWNER',
  // Too little free shared memory for the block.
  noSpace: 'ERR_NO_SPACE',
  // Any other failure of the system.
  failed: 'ERR_PUBLISH_FAILED',
  // A wrong call: a bad size, a second block in one process.
  usage: 'ERR_PUBLISHER_USAGE',
});

// Creates the block (and, unless `event: false`, the data-valid event) and
// writes `description` into it. Objects that a publisher which has died
// left behind are replaced; `replace` also takes over objects whose owner
// cannot be told (POSIX only), never those of a live one. `size` makes the
// block larger than its layout needs. `eventKind` chooses the Windows
// event: 'auto' (auto-reset, set at each tick: it wakes one waiter),
// 'manual' (manual-reset, set and at once reset at each tick: it wakes the
// threads waiting then) or 'manualHeld' (manual-reset, set at each tick and
// never reset); POSIX has one kind, a counter that wakes every waiter. With
// `signals: false` the event is made but never signalled, as by a
// publisher that does not know of it.
function publish(description, { replace = false, event = true, eventKind = 'auto', signals = true, size } = {}) {
  const plan = layout.planBlock(description);
  const bytes = Buffer.from(native.createBlock(Math.max(size ?? 0, plan.size), replace));
  if (event) {
    try {
      native.createEvent(replace, eventKind);
    } catch (error) {
      native.removeBlock();
      throw error;
    }
  }
  layout.writeBlock(bytes, plan);
  return {
    plan,
    bytes,
    // Moves the name to a new block of `newSize` bytes holding the old bytes
    // that fit, and returns a Buffer over it; the old Buffer is emptied. A
    // reader attached to the old block keeps it until it stops (POSIX only).
    resize(newSize) {
      this.bytes = Buffer.from(native.resizeBlock(newSize));
      return this.bytes;
    },
    // Tells the readers that a tick is published: call it after the
    // buffer's bytes are written and its tick count raised.
    signal() {
      if (event && signals) native.signal();
    },
    remove() {
      native.removeBlock();
      if (event) native.removeEvent();
    },
  };
}

module.exports = { publish, native, PUBLISH_ERRORS, ...layout };
