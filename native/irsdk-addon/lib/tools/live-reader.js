'use strict';
// Polls the module for the commands. The module stays attached to a block
// until stop(), so a reader would sit on the block of a simulator that has
// gone; when the block says it is not connected, or its session clock has
// not moved for a while, this detaches now and then so the next poll
// attaches to whatever block exists then.

const STALE_AFTER_MS = 2000;
const RETRY_MS = 1000;

function createLiveReader(irsdk, { staleAfterMs = STALE_AFTER_MS, retryMs = RETRY_MS, now = () => performance.now() } = {}) {
  let lastSessionTime;
  let movedAt = now();
  let detachedAt = -Infinity;

  // One poll: { status, snapshot, stale } with snapshot null while there
  // is no block; `stale` when the block is connected but its SessionTime
  // has not moved for staleAfterMs.
  function poll() {
    const status = irsdk.getStatus();
    const snapshot = status.available ? irsdk.getSnapshot() : null;
    const t = now();
    const sessionTime = snapshot?.data.SessionTime;
    if (sessionTime !== lastSessionTime) {
      lastSessionTime = sessionTime;
      movedAt = t;
    }
    const frozen = status.available && t - movedAt >= staleAfterMs;
    if (status.available && (!status.connected || frozen) && t - detachedAt >= retryMs) {
      irsdk.stop();
      detachedAt = t;
    }
    return { status, snapshot, stale: frozen && status.connected };
  }

  return { poll };
}

module.exports = { createLiveReader };
