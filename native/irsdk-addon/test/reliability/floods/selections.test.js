'use strict';
// Clients that each ask for every variable, in an order of their own or as
// sets that all differ: the work of a frame stays bounded, the greediest
// clients are the ones that miss frames, and the overlay keeps its rate.

const test = require('node:test');
const assert = require('node:assert/strict');

const { catalogue } = require('../../../lib/sim/catalogue');
const { startSim, startServer, measureFlood } = require('./flood-kit');
const { assertOverlayHeld } = require('./held');

const CLIENTS = 255;
const names = catalogue.map((entry) => entry.name);

test.describe('greedy selections', () => {
  let sim;
  test.before(() => {
    sim = startSim({ cars: 24 });
  });
  test.after(() => sim.stop());

  const cases = [
    { why: 'every variable, each client in an order of its own', distinct: false },
    { why: 'all but one variable, no two clients the same set', distinct: true },
  ];
  for (const { why, distinct } of cases) {
    test(why, { timeout: 60000 }, async (t) => {
      const server = await startServer();
      t.after(() => server.stop());
      const result = await measureFlood({ server, kind: 'selections', options: { clients: CLIENTS, names, distinct, asPage: true }, seconds: 5 });
      assertOverlayHeld(result);
      const frames = result.report.frames;
      assert.equal(result.report.opened, CLIENTS);
      // Shed in turns, not starved: each got frames besides its status
      // and session messages.
      assert.ok(frames.every((count) => count > 2), `messages per greedy client: ${Math.min(...frames)} to ${Math.max(...frames)}`);
    });
  }
});
