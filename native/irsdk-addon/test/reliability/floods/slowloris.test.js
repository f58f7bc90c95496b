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

// A load of the overlay every half second from the second second on.
async function overlayLoads(server) {
  await delay(2000);
  const tally = { ok: 0, failed: 0 };
  for (let i = 0; i < 10; i++) {
    tally[(await loadOverlay(server)) ? 'ok' : 'failed'] += 1;
    await delay(500);
  }
  return tally;
}

test.describe('connections beyond the descriptor limit', () => {
  let sim;
  test.before(() => {
    sim = startSim();
  });
  test.after(() => sim.stop());

  const cases = [
    { why: 'requests that never end, a header line a second: the overlay still loads', silent: false },
    { why: 'connections that send nothing: the overlay still loads', silent: true },
  ];
  for (const { why, silent } of cases) {
    test(why, { timeout: 60000 }, async (t) => {
      const server = await startServer({ fileLimit: FILE_LIMIT });
      t.after(() => server.stop());
      const result = await measureFlood({ server, kind: 'slowloris', options: { sockets: SOCKETS, silent }, seconds: 9, alongside: () => overlayLoads(server) });
      assertOverlayHeld(result);
      assert.deepEqual(result.alongside, { ok: 10, failed: 0 });
      assert.equal(result.report.opened, SOCKETS, 'every connection was accepted at first');
      assert.equal(result.report.open, 0, 'the server let every one go');
    });
  }
});
