'use strict';
// Publishes a block under the simulator's names through the publisher
// add-on, for the stand-in, the tests and the benchmarks. The returned
// `bytes` is a Buffer over the shared memory itself.

const { loadBinary } = require('./load-binary');
const layout = require('./block-layout');

const native = loadBinary('irsdk_publisher.node');

// Creates the block (and, unless `event: false`, the data-valid event) and
// writes `description` into it. `replace` removes objects a crashed run left
// behind (POSIX only). `size` makes the block larger than its layout needs.
function publish(description, { replace = false, event = true, size } = {}) {
  const plan = layout.planBlock(description);
  const bytes = Buffer.from(native.createBlock(Math.max(size ?? 0, plan.size), replace));
  if (event) {
    try {
      native.createEvent(replace);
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
    remove() {
      native.removeBlock();
      if (event) native.removeEvent();
    },
  };
}

module.exports = { publish, native, ...layout };
