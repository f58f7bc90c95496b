#!/usr/bin/env node
'use strict';
// irsdk-serve under floods from local programs: for each kind of flood, a
// fresh server (as irsdk-serve starts it) beside the stand-in, an overlay
// client (the page's Origin, six variables, every frame), and the flood in
// a worker thread. Prints the overlay's frame rate and longest gap, the
// server's resident memory before the flood and at its highest, and the
// server's CPU use.
//   node bench/serve-floods.js [--seconds 8] [--only replies,idle,...] [--json]
// The stand-in publishes under machine-wide names: on a shared machine run
// it in a private namespace:
//   unshare -m -i -n sh -c 'mount -t tmpfs tmpfs /dev/shm && ip link set lo up && node bench/serve-floods.js'

const { parseArgs } = require('node:util');

const { catalogue } = require('../lib/sim/catalogue');
const { startSim, startServer, measureFlood, loadOverlay, delay } = require('../test/reliability/floods/flood-kit');

const { values: flags } = parseArgs({
  options: {
    seconds: { type: 'string', default: '8' },
    only: { type: 'string' },
    json: { type: 'boolean', default: false },
  },
});
const seconds = Number(flags.seconds);
const names = catalogue.map((entry) => entry.name);

// Loads of the overlay (its page, then its WebSocket) every half second
// while a flood runs: how many went through.
async function overlayLoads(server, until) {
  const tally = { ok: 0, failed: 0 };
  while (performance.now() < until) {
    tally[(await loadOverlay(server)) ? 'ok' : 'failed'] += 1;
    await delay(500);
  }
  return tally;
}

const FLOODS = [
  { name: 'none', why: 'the overlay alone', kind: 'idle', options: { clients: 0 } },
  { name: 'replies', why: 'one client: 7-byte messages that are not JSON, never reading', kind: 'replies' },
  { name: 'reading', why: 'the same, from a client that reads every reply', kind: 'replies', options: { reads: true } },
  { name: 'idle', why: '256 clients without an Origin, hz=1e-9; the overlay connects after them', kind: 'idle', options: { clients: 256 }, overlayAfterFlood: true },
  { name: 'slowloris', why: '1,100 unfinished HTTP requests, server at ulimit -n 1024; overlay loads every 0.5 s', kind: 'slowloris', options: { sockets: 1100 }, fileLimit: 1024, loads: true },
  { name: 'orders', why: '255 clients with the page Origin, all 292 variables, each in an order of its own', kind: 'selections', options: { clients: 255, names, asPage: true } },
  { name: 'sets', why: '255 clients with the page Origin, 291 variables each, no two the same set', kind: 'selections', options: { clients: 255, names, distinct: true, asPage: true } },
];

async function main() {
  const chosen = flags.only ? FLOODS.filter(({ name }) => flags.only.split(',').includes(name)) : FLOODS;
  const sim = startSim({ cars: 24 });
  const rows = [];
  try {
    for (const { name, why, kind, options, overlayAfterFlood, fileLimit = null, loads } of chosen) {
      const server = await startServer({ fileLimit });
      try {
        const figures = await measureFlood({
          server, kind, options, seconds, overlayAfterFlood,
          alongside: loads ? () => overlayLoads(server, performance.now() + seconds * 1000) : undefined,
        });
        const row = { name, why, ...figures };
        rows.push(row);
        if (!flags.json) {
          const loaded = figures.alongside ? `; overlay loads ${figures.alongside.ok} ok, ${figures.alongside.failed} failed` : '';
          const refused = figures.refused ? `; overlay refused (${figures.refused})` : '';
          console.log(`${name.padEnd(10)} overlay ${figures.hz.toFixed(1).padStart(5)} Hz, worst gap ${figures.worstGapMs.toFixed(0).padStart(5)} ms; ` +
            `server RSS ${figures.rssBeforeMiB.toFixed(0)} -> ${figures.rssPeakMiB.toFixed(0)} MiB, CPU ${figures.cores.toFixed(2)} cores${refused}${loaded}  (${why})`);
        }
      } finally {
        await server.stop();
      }
    }
  } finally {
    await sim.stop();
  }
  if (flags.json) process.stdout.write(`${JSON.stringify({ seconds, rows: rows.map(({ report, ...row }) => row) })}\n`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
