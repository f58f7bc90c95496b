#!/usr/bin/env node
'use strict';
// Measures what the module holds on to across long runs: open descriptors,
// mappings (all, and those of the block) and resident memory, before and
// after each phase. Prints the figures. With --check (and smaller counts
// via --scale=0.01) it fails when descriptors or mappings of the block did
// not come back to where they were: counts, not timings, so exact.
// Run with --expose-gc.
require('../own-names'); // named objects of this run's own
const fs = require('node:fs');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const irsdk = require('../..');
const { publish } = require('../../lib/sim/publisher');
const { soundDescription } = require('./fixture');

const args = process.argv.slice(2);
const check = args.includes('--check');
const scale = Number(args.find((a) => a.startsWith('--scale='))?.slice(8) ?? 1);
const n = (count) => Math.max(1, Math.round(count * scale));
if (typeof global.gc !== 'function') throw new Error('run with node --expose-gc');

function figures() {
  global.gc();
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  const kb = (key) => Number(status.match(new RegExp(`^${key}:\\s+(\\d+)`, 'm'))?.[1] ?? NaN);
  const maps = fs.readFileSync('/proc/self/maps', 'utf8').split('\n').filter(Boolean);
  return {
    fds: fs.readdirSync('/proc/self/fd').length,
    maps: maps.length,
    blockMaps: maps.filter((line) => line.includes('IRSDKMemMapFileName')).length,
    rssMiB: +(kb('VmRSS') / 1024).toFixed(1),
    anonMiB: +(kb('RssAnon') / 1024).toFixed(1),
  };
}

const failures = [];
async function phase(name, count, body) {
  await body(Math.min(count, 100));  // warm up: first-touch pages, JIT, caches
  const before = figures();
  const started = process.hrtime.bigint();
  await body(count);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const after = figures();
  console.log(`${name.padEnd(34)} ${String(count).padStart(9)} in ${seconds.toFixed(1).padStart(5)} s  ` +
    `fds ${before.fds}->${after.fds}  maps ${before.maps}->${after.maps} (block ${before.blockMaps}->${after.blockMaps})  ` +
    `rss ${before.rssMiB}->${after.rssMiB} MiB  anon ${before.anonMiB}->${after.anonMiB} MiB`);
  // The V8 heap maps and unmaps pages as it grows and shrinks, so the total
  // number of mappings is only printed; descriptors and mappings of the
  // block are the module's own and must come back exactly.
  if (after.fds !== before.fds || after.blockMaps !== before.blockMaps) failures.push(name);
}

// A large block: 300 more variables and 256 KiB of session text.
const description = soundDescription();
for (let i = 0; i < 300; i++) {
  description.variables.push({ name: `Extra${i}`, description: `extra variable number ${i}`, unit: 'm/s', type: 'float', count: 1 + (i % 8), value: i });
}
description.sessionInfo = 'WeekendInfo:\n'.padEnd(256 * 1024, ' x:1\n');
const block = publish(description, { replace: true });

const workerSource = `
  const { parentPort } = require('node:worker_threads');
  const irsdk = require(${JSON.stringify(path.join(__dirname, '../..'))});
  irsdk.getSnapshot(); irsdk.getAllVariables();
  parentPort.postMessage('ready');
  // Still calling when terminate() comes.
  for (;;) irsdk.getSnapshot();
`;
async function churnWorkers(count) {
  for (let i = 0; i < count; i++) {
    const worker = new Worker(workerSource, { eval: true });
    await new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); });
    await worker.terminate();
  }
}

(async () => {
  console.log(`block of ${block.plan.size} bytes, ${description.variables.length} variables; start: ${JSON.stringify(figures())}`);
  await phase('start/stop cycles', n(10_000), (k) => {
    for (let i = 0; i < k; i++) { irsdk.start(); irsdk.getStatus(); irsdk.stop(); }
  });
  irsdk.start();
  await phase('getSnapshot', n(1_000_000), (k) => { for (let i = 0; i < k; i++) irsdk.getSnapshot(); });
  await phase('getAllVariables (320 variables)', n(100_000), (k) => { for (let i = 0; i < k; i++) irsdk.getAllVariables(); });
  await phase('getSessionInfo (256 KiB)', n(100_000), (k) => { for (let i = 0; i < k; i++) irsdk.getSessionInfo(); });
  await phase('workers created and terminated', n(200), churnWorkers);
  irsdk.stop();
  block.remove();
  if (check && failures.length) {
    console.error(`not flat: ${failures.join(', ')}`);
    process.exit(1);
  }
})();
