'use strict';
// A local program that sends small bad messages as fast as it can: the
// server stops reading from it instead of queueing replies without end or
// spending the frames' time on them, and the overlay keeps its frames.

const test = require('node:test');
const assert = require('node:assert/strict');
const WebSocket = require('ws');

const { MiB, startSim, startServer, measureFlood, delay } = require('./flood-kit');
const { assertOverlayHeld, assertMemoryHeld } = require('./held');

// What another client's bad message gets from the server.
async function replyToGarbage(server) {
  const other = new WebSocket(`${server.wsUrl}/telemetry?vars=SessionTick&hz=1`);
  try {
    await new Promise((resolve) => other.once('open', resolve));
    other.send('garbage');
    return await new Promise((resolve) => other.on('message', (data) => {
      const message = JSON.parse(String(data));
      if (message.type === 'error') resolve(message.message);
    }));
  } finally {
    other.terminate();
  }
}

test.describe('a client flooding bad messages', () => {
  let sim;
  test.before(() => {
    sim = startSim();
  });
  test.after(() => sim.stop());

  const cases = [
    // Over the message rate: closed, and nothing more is read from it; it
    // cannot answer the close, so its connection is dropped.
    { why: 'that never reads is closed for its rate and no longer read from', reads: false, closed: { socket: 1 } },
    // Its replies drain; the message rate is what stops it, said in the
    // close frame.
    { why: 'that reads every reply is closed for its rate', reads: true, closed: { 1008: 1 }, reason: 'more than 100 messages a second' },
    // With no message rate to stop it, its replies stop draining once the
    // kernel's buffers are full, and then nothing more is taken from its
    // socket: its own side holds what it keeps sending. Until then the
    // server answers as fast as it can, so only memory is checked.
    { why: 'that never reads, the rate lifted, is no longer read from once its replies wait', reads: false, closed: {}, limits: { messagesPerSecond: 1e9 }, memoryOnly: true },
  ];
  for (const { why, reads, closed, reason, limits, memoryOnly = false } of cases) {
    test(why, { timeout: 60000 }, async (t) => {
      const server = await startServer({ options: limits ? { limits } : null });
      t.after(() => server.stop());
      const result = await measureFlood({ server, kind: 'replies', options: { reads }, seconds: 4, keep: true });
      try {
        if (memoryOnly) assertMemoryHeld(result);
        else assertOverlayHeld(result);
        const taken = (await result.flood.report()).written;
        await delay(1000);
        const report = await result.flood.report();
        assert.ok(report.written - taken < MiB, `the flooder still wrote ${((report.written - taken) / MiB).toFixed(1)} MiB in a second`);
        assert.deepEqual(report.closed, closed);
        assert.equal(report.reason, reason);
        assert.equal(await replyToGarbage(server), 'the message is not JSON', 'another client still gets its one clear error');
      } finally {
        result.overlay.close();
        await result.flood.stop();
      }
    });
  }
});
