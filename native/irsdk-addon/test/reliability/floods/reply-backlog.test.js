'use strict';
// A local program that sends small bad messages as fast as it can and never
// reads the replies: the server stops reading from it instead of queueing
// replies without end, and the overlay keeps its frames.

const test = require('node:test');
const assert = require('node:assert/strict');
const WebSocket = require('ws');

const { MiB, startSim, startServer, measureFlood, delay } = require('./flood-kit');
const { assertOverlayHeld } = require('./held');

test('a client flooding bad messages without reading is no longer read from', { timeout: 60000 }, async (t) => {
  const sim = startSim();
  const server = await startServer();
  t.after(async () => {
    await server.stop();
    await sim.stop();
  });
  const result = await measureFlood({ server, kind: 'replies', seconds: 4, keep: true });
  try {
    assertOverlayHeld(result);
    // Once its replies stop draining, nothing more is taken from its
    // socket: its own side holds what it keeps sending.
    const taken = (await result.flood.report()).written;
    await delay(1000);
    const later = (await result.flood.report()).written;
    assert.ok(later - taken < MiB, `the flooder still wrote ${((later - taken) / MiB).toFixed(1)} MiB in a second`);
    // Another client's bad message still gets its one clear error.
    const other = new WebSocket(`${server.wsUrl}/telemetry?vars=SessionTick&hz=1`);
    await new Promise((resolve) => other.once('open', resolve));
    other.send('garbage');
    const reply = await new Promise((resolve) => other.on('message', (data) => {
      const message = JSON.parse(String(data));
      if (message.type === 'error') resolve(message);
    }));
    assert.equal(reply.message, 'the message is not JSON');
    other.terminate();
  } finally {
    result.overlay?.close();
    await result.flood.stop();
  }
});
