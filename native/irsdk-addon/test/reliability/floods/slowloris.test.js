'use strict';
// More unfinished HTTP requests than the server has descriptors: the
// server keeps loading the overlay (its page and its WebSocket) all along,
// and lets the unfinished requests go once their time is up.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startSim, startServer, measureFlood, loadOverlay, delay } = require('./flood-kit');
const { assertOverlayHeld } = require('./held');

const FILE_LIMIT = 1024;
const SOCKETS = 1100;

test('half-open HTTP connections beyond the descriptor limit: the overlay still loads', { timeout: 60000 }, async (t) => {
  const sim = startSim();
  const server = await startServer({ fileLimit: FILE_LIMIT });
  t.after(async () => {
    await server.stop();
    await sim.stop();
  });
  // A load of the overlay every half second from the second second on.
  const loads = async () => {
    await delay(2000);
    const tally = { ok: 0, failed: 0 };
    for (let i = 0; i < 10; i++) {
      tally[(await loadOverlay(server)) ? 'ok' : 'failed'] += 1;
      await delay(500);
    }
    return tally;
  };
  const result = await measureFlood({ server, kind: 'slowloris', options: { sockets: SOCKETS }, seconds: 9, alongside: loads });
  assertOverlayHeld(result);
  assert.deepEqual(result.alongside, { ok: 10, failed: 0 });
  assert.equal(result.report.opened, SOCKETS, 'every connection was accepted at first');
  assert.equal(result.report.open, 0, 'the server let every unfinished request go');
});
