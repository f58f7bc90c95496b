'use strict';
// Local programs that take every client slot and hold it: part of the
// slots is kept for pages, a client that answers no ping is let go, and one
// that asks for nothing it is sent is closed as idle. The server runs with
// a short heartbeat and idle time so that this takes seconds.

const test = require('node:test');
const assert = require('node:assert/strict');
const WebSocket = require('ws');

const { MAX_CLIENTS, PAGE_SLOTS } = require('../../../lib/serve/server');
const { startSim, startServer, measureFlood, waitFor, delay } = require('./flood-kit');
const { assertOverlayHeld } = require('./held');

const LIMITS = { heartbeatMs: 250, idleMs: 1500 };
// As many programs as the server has slots in all.
const PROGRAMS = 256;

let sim;
test.before(() => {
  sim = startSim();
});
test.after(() => sim.stop());

async function startShortServer(t) {
  const server = await startServer({ options: { limits: LIMITS } });
  t.after(() => server.stop());
  return server;
}

test('idle programs in every slot: the overlay still connects, and the idle are let go', { timeout: 60000 }, async (t) => {
  const server = await startShortServer(t);
  const result = await measureFlood({ server, kind: 'idle', options: { clients: PROGRAMS }, seconds: 4, overlayAfterFlood: true, keep: true });
  try {
    assertOverlayHeld(result);
    const { opened, refused, closed, open } = result.report;
    assert.equal(MAX_CLIENTS, PROGRAMS);
    assert.ok(PAGE_SLOTS > 0 && PAGE_SLOTS < MAX_CLIENTS);
    assert.equal(opened, MAX_CLIENTS - PAGE_SLOTS, 'programs take all but the pages\' slots');
    assert.deepEqual(refused, { 503: PAGE_SLOTS });
    // Each got its first frame and nothing since: idle after 1.5 s.
    assert.deepEqual(closed, { 1008: opened });
    assert.equal(open, 0);
    assert.equal(result.overlay.ws.readyState, WebSocket.OPEN, 'the overlay, taking frames, is not idle');
  } finally {
    result.overlay?.close();
    await result.flood.stop();
  }
});

test('a client that takes frames but answers no ping is let go within a few heartbeats', { timeout: 60000 }, async (t) => {
  const server = await startShortServer(t);
  const silent = new WebSocket(`${server.wsUrl}/telemetry?vars=SessionTick`, { autoPong: false });
  const answering = new WebSocket(`${server.wsUrl}/telemetry?vars=SessionTick`);
  t.after(() => {
    silent.terminate();
    answering.terminate();
  });
  const frames = { silent: 0, answering: 0 };
  silent.on('message', () => { frames.silent += 1; });
  answering.on('message', () => { frames.answering += 1; });
  const closed = new Promise((resolve) => silent.once('close', (code) => resolve(code)));
  await new Promise((resolve) => silent.once('open', resolve));
  // Two heartbeats find it silent; the rest is room for a loaded machine.
  const code = await Promise.race([closed, delay(4 * LIMITS.heartbeatMs + 2000).then(() => 'still open')]);
  assert.equal(code, 1006, 'terminated, not closed politely: it does not answer');
  assert.ok(frames.silent > 0, 'it was taking frames');
  const before = frames.answering;
  await waitFor(() => frames.answering > before + 30, { what: 'the client that answers to keep its frames' });
  assert.equal(answering.readyState, WebSocket.OPEN);
});
