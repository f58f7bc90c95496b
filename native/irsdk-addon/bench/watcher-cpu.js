'use strict';
// CPU share of a watcher: idle (no block), and against a block written at
// 60 Hz by another process, with and without a large session text.
//   node bench/watcher-cpu.js [--seconds 10]
// Run it where no other simulator or stand-in publishes a block.

const path = require('node:path');
const { fork } = require('node:child_process');
const { once } = require('node:events');
const { setTimeout: sleep } = require('node:timers/promises');
const { createWatcher } = require('../lib/watcher');

const at = process.argv.indexOf('--seconds');
const seconds = at > 0 ? Number(process.argv[at + 1]) : 10;

async function measure(label, body) {
  const counts = { snapshot: 0, session: 0 };
  const startWall = process.hrtime.bigint();
  const startCpu = process.cpuUsage();
  await body(counts);
  const cpu = process.cpuUsage(startCpu);
  const wall = Number(process.hrtime.bigint() - startWall) / 1000;
  const share = (100 * (cpu.user + cpu.system)) / wall;
  console.log(`${label.padEnd(44)} ${share.toFixed(2)} % of one core ` +
    `(user ${(cpu.user / 1000).toFixed(0)} ms, system ${(cpu.system / 1000).toFixed(0)} ms in ${(wall / 1e6).toFixed(1)} s)` +
    (counts.snapshot ? `, ${counts.snapshot} snapshots, ${counts.session} session texts` : ''));
}

function watch(counts, run, options) {
  const watcher = createWatcher(options);
  watcher.on(options?.variables ? 'telemetry' : 'snapshot', () => counts.snapshot++);
  watcher.on('session', () => counts.session++);
  return run(watcher).finally(() => watcher.close());
}

async function withWriter(sessionKb, body) {
  const child = fork(path.join(__dirname, '..', 'test', 'js', 'fixtures', 'frame-writer.js'), [String(sessionKb)]);
  await once(child, 'message');
  try {
    await body(child);
  } finally {
    const exited = once(child, 'exit');
    child.send({ exit: true });
    await exited;
  }
}

async function live(sessionKb, counts, options) {
  await withWriter(sessionKb, (child) => watch(counts, async (watcher) => {
    await once(watcher, 'connected');
    child.send({ write: { count: Math.round(seconds * 60), hz: 60 } });
    await once(child, 'message');
    await sleep(50);
  }, options));
}

async function main() {
  await measure('baseline: the process with no watcher', () => sleep(seconds * 1000));
  await measure('idle watcher, no block (a look every 250 ms)', (counts) => watch(counts, () => sleep(seconds * 1000)));
  await measure('watcher on a 60 Hz block, no session text', (counts) => live(0, counts));
  await measure('watcher on a 60 Hz block, 500 KB session text', (counts) => live(500, counts));
  await measure('watcher of 3 variables (telemetry events)', (counts) => live(0, counts, { variables: ['SessionTime', 'Speed', 'Lap'] }));
}

main();
