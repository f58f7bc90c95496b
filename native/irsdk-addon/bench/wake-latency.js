'use strict';
// Tick to callback: how late, and at what CPU, readers learn of each new
// tick, woken three ways: the native waker thread (openDataWaker), a worker
// that calls waitForData (bench/worker-waker.js), a timer polling every
// 8 ms (readFrame, nothing else) and the watcher (createWatcher) woken by
// the event, as it is by default, and polling; and the floor of the first
// (bench/waker_floor.c: a plain-C thread on the futex and a thread-safe
// function, nothing else). A publisher process writes a 60 Hz block
// through the block writer (which signals the event); two reader processes
// of two readers each read the tick of every frame they are woken for.
// Rounds take the three ways in turn, so the machine's drift moves all.
//   node bench/wake-latency.js [--seconds 5] [--rounds 5] [--idle-seconds 10] [--ways a,b] [--json] [--no-build]
// Run it inside a namespace of its own (/work/bin/isolated) or where no
// other stand-in publishes under this process's names.

const path = require('node:path');
const { fork } = require('node:child_process');
const { once } = require('node:events');

const { buildBench, benchBuild } = require('./build-bench');

const root = path.join(__dirname, '..');
const ALL_WAYS = ['native', 'floor', 'worker', 'poll8', 'watcher', 'watcher-poll'];
const waysAt = process.argv.indexOf('--ways');
const WAYS = waysAt > 0 ? process.argv[waysAt + 1].split(',').filter((way) => ALL_WAYS.includes(way)) : ALL_WAYS;
const READERS_PER_PROCESS = 2;
const PROCESSES = 2;
const HZ = 60;

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
}

const now = () => process.hrtime.bigint();

// ---- the publisher process ------------------------------------------------

function publisher() {
  const { openLiveBlock } = require(path.join(root, 'lib', 'sim', 'block-writer'));
  const block = openLiveBlock({ variables: [{ name: 'SessionTime', type: 'double' }], tickRate: HZ, replace: true });
  process.on('message', ({ publish, exit }) => {
    if (exit) {
      block.close();
      process.disconnect();
      return;
    }
    const times = {};
    const start = now();
    let written = 0;
    // Each frame at its own time from the start, so that a late timer does
    // not push the frames after it.
    const next = () => {
      const due = start + BigInt(Math.round((written * 1e9) / HZ));
      const wait = Number(due - now()) / 1e6;
      if (wait > 1) return setTimeout(next, wait - 1);
      while (now() < due);
      const at = now();
      block.writeFrame([written / HZ]);
      times[block.tick] = String(at);
      written += 1;
      if (written < publish) setImmediate(next);
      else process.send({ times });
    };
    next();
  });
  process.send({ ready: true });
}

// ---- a reader process -----------------------------------------------------

// Start-up is the time from opening a reader to its first callback, which
// comes at once while a block is there; without one (`idle`), the readers
// are ready when opened.
function reader(way, idle) {
  const file = path.join(benchBuild, 'irsdk.node');
  const binding = require(file);
  const { createWorkerWaker } = require('./worker-waker');
  const readers = [];
  const opened = now();
  let started = 0;
  const ready = () => {
    started += 1;
    if (started === READERS_PER_PROCESS) process.send({ ready: true, startupMs: Number(now() - opened) / 1e6 });
  };
  for (let i = 0; i < READERS_PER_PROCESS; i++) {
    const frame = new Uint8Array(64 * 1024);
    const seen = [];
    let first = true;
    const onData = () => {
      const at = now();
      const read = binding.readFrame(frame);
      if (read !== null) seen.push(read.tick, String(at));
      if (first) {
        first = false;
        if (!idle && way !== 'floor') ready();
      }
    };
    if (way === 'native') {
      const close = binding.openDataWaker(onData);
      readers.push({ seen, close });
    } else if (way === 'floor') {
      const floor = require(path.join(benchBuild, 'irsdk_waker_floor.node'));
      const close = floor.open(require('../lib/sim/publisher').native.objectNames().event, onData);
      readers.push({ seen, close });
      setImmediate(ready); // it calls only at the next tick
    } else if (way === 'worker') {
      const waker = createWorkerWaker({ file, onData });
      readers.push({ seen, close: waker.close });
    } else if (way === 'poll8') {
      let last = null;
      const timer = setInterval(() => {
        const at = now();
        const read = binding.readFrame(frame);
          if (read !== null && read.tick !== last) {
          if (last === null) ready();
          last = read.tick;
          seen.push(read.tick, String(at));
        }
      }, 8);
      readers.push({ seen, close: () => clearInterval(timer) });
    } else if (way === 'watcher' || way === 'watcher-poll') {
      const { createWatcher } = require('../lib/watcher');
      const waking = way === 'watcher' ? 'event' : 'polling';
      const watcher = createWatcher({ binding, variables: ['SessionTime'], intervalMs: 8, waking });
      watcher.on('telemetry', ({ tick }) => {
        seen.push(tick, String(now()));
        if (first) {
          first = false;
          ready();
        }
      });
      readers.push({ seen, close: () => watcher.close() });
    } else {
      readers.push({ seen, close: () => {} });
    }
  }
  if (idle || way === 'none') for (let i = 0; i < READERS_PER_PROCESS; i++) setImmediate(ready);
  let cpuAt = null;
  let wallAt = null;
  process.on('message', async ({ measure, report }) => {
    if (measure) {
      for (const r of readers) r.seen.length = 0;
      cpuAt = process.cpuUsage();
      wallAt = now();
      process.send({ measuring: true });
    }
    if (report) {
      const cpu = process.cpuUsage(cpuAt);
      const wall = Number(now() - wallAt) / 1e3;
      await Promise.all(readers.map((r) => r.close()));
      process.send({ seen: readers.map((r) => r.seen), cpuShare: (100 * (cpu.user + cpu.system)) / wall, rssMb: process.memoryUsage().rss / 2 ** 20 });
      process.disconnect();
    }
  });
}

// ---- the runner -----------------------------------------------------------

function start(role, ...args) {
  const child = fork(__filename, ['--role', role, ...args], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  child.setMaxListeners(0);
  return child;
}

const message = (child, key) => new Promise((resolve, reject) => {
  const onMessage = (m) => {
    if (m[key] === undefined) return;
    child.off('message', onMessage);
    resolve(m);
  };
  child.on('message', onMessage);
  child.once('exit', (code) => reject(new Error(`child exited with ${code} waiting for ${key}`)));
});

function percentile(sorted, p) {
  return sorted.length === 0 ? NaN : sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(p * sorted.length) - 1))];
}

const median = (values) => percentile([...values].sort((a, b) => a - b), 0.5);

async function round(way, pub, frames) {
  const readers = Array.from({ length: PROCESSES }, () => start('reader', way));
  const readies = await Promise.all(readers.map((r) => message(r, 'ready')));
  // The first callbacks (a block is there) are not part of the figures.
  await new Promise((resolve) => setTimeout(resolve, 200));
  await Promise.all(readers.map((r) => { const m = message(r, 'measuring'); r.send({ measure: true }); return m; }));
  const published = message(pub, 'times');
  pub.send({ publish: frames });
  const { times } = await published;
  await new Promise((resolve) => setTimeout(resolve, 100));
  const reports = await Promise.all(readers.map((r) => { const m = message(r, 'seen'); r.send({ report: true }); return m; }));
  await Promise.all(readers.map((r) => (r.exitCode === null ? once(r, 'exit') : null)));
  const latencies = [];
  let missed = 0;
  for (const { seen } of reports) {
    for (const ticks of seen) {
      const at = new Map();
      for (let i = 0; i < ticks.length; i += 2) if (!at.has(ticks[i])) at.set(ticks[i], BigInt(ticks[i + 1]));
      for (const [tick, time] of Object.entries(times)) {
        const woken = at.get(Number(tick));
        if (woken === undefined) missed += 1;
        else latencies.push(Number(woken - BigInt(time)) / 1e6);
      }
    }
  }
  latencies.sort((a, b) => a - b);
  return {
    way,
    medianMs: percentile(latencies, 0.5),
    p99Ms: percentile(latencies, 0.99),
    missed,
    expected: Object.keys(times).length * PROCESSES * READERS_PER_PROCESS,
    cpuShare: reports.reduce((sum, r) => sum + r.cpuShare, 0) / reports.length,
    startupMs: readies.reduce((sum, r) => sum + r.startupMs, 0) / readies.length,
    rssMb: reports.reduce((sum, r) => sum + r.rssMb, 0) / reports.length,
  };
}

async function idle(way, seconds) {
  const r = start('reader', way, 'idle');
  await message(r, 'ready');
  await new Promise((resolve) => setTimeout(resolve, 200));
  const m = message(r, 'measuring');
  r.send({ measure: true });
  await m;
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const report = message(r, 'seen');
  r.send({ report: true });
  const { cpuShare } = await report;
  return cpuShare;
}

async function main() {
  if (!process.argv.includes('--no-build')) buildBench();
  const seconds = option('seconds', 5);
  const rounds = option('rounds', 5);
  const idleSeconds = option('idle-seconds', 10);
  const frames = Math.round(seconds * HZ);
  const json = process.argv.includes('--json');

  const results = Object.fromEntries(WAYS.map((way) => [way, []]));
  const idleResults = { none: [], native: [], worker: [] };
  // Idle first, with no block at the names.
  for (let r = 0; r < Math.max(1, Math.ceil(rounds / 2)); r++) {
    for (const way of Object.keys(idleResults)) idleResults[way].push(await idle(way, idleSeconds));
  }
  const pub = start('publisher');
  await message(pub, 'ready');
  for (let r = 0; r < rounds; r++) {
    const order = r % 2 === 0 ? WAYS : [...WAYS].reverse();
    for (const way of order) results[way].push(await round(way, pub, frames));
  }
  pub.send({ exit: true });
  await once(pub, 'exit');

  const summary = {
    machine: { cpus: require('node:os').cpus().length, node: process.version },
    readers: `${PROCESSES} processes x ${READERS_PER_PROCESS} readers, ${HZ} Hz, ${frames} frames per round, ${rounds} rounds`,
    ways: Object.fromEntries(WAYS.map((way) => {
      const rs = results[way];
      return [way, {
        medianMs: median(rs.map((x) => x.medianMs)),
        p99Ms: median(rs.map((x) => x.p99Ms)),
        p99MsWorst: Math.max(...rs.map((x) => x.p99Ms)),
        missed: rs.reduce((sum, x) => sum + x.missed, 0),
        expected: rs.reduce((sum, x) => sum + x.expected, 0),
        cpuSharePerProcess: median(rs.map((x) => x.cpuShare)),
        startupMs: median(rs.map((x) => x.startupMs)),
        rssMb: median(rs.map((x) => x.rssMb)),
        rounds: rs.map((x) => ({ medianMs: x.medianMs, p99Ms: x.p99Ms, cpuShare: x.cpuShare })),
      }];
    })),
    idle: Object.fromEntries(Object.entries(idleResults).map(([way, shares]) => [way, { cpuShare: median(shares), rounds: shares }])),
  };
  if (json) {
    console.log(JSON.stringify(summary, null, 2));
    return;
  }
  console.log(summary.readers);
  console.log('way      median ms  p99 ms  (worst)  missed      CPU % per process  start-up ms  RSS MB');
  for (const [way, s] of Object.entries(summary.ways)) {
    console.log(`${way.padEnd(8)} ${s.medianMs.toFixed(3).padStart(9)} ${s.p99Ms.toFixed(3).padStart(7)} ${s.p99MsWorst.toFixed(3).padStart(8)}` +
      `  ${`${s.missed}/${s.expected}`.padEnd(11)} ${s.cpuSharePerProcess.toFixed(2).padStart(17)} ${s.startupMs.toFixed(2).padStart(12)} ${s.rssMb.toFixed(1).padStart(7)}`);
  }
  console.log('idle, no block: CPU % of a core, one process with two readers (none: the process alone)');
  for (const [way, s] of Object.entries(summary.idle)) console.log(`  ${way.padEnd(8)} ${s.cpuShare.toFixed(3)}`);
}

const role = process.argv.indexOf('--role');
if (role > 0) {
  const which = process.argv[role + 1];
  if (which === 'publisher') publisher();
  else reader(process.argv[role + 2], process.argv[role + 3] === 'idle');
} else {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
