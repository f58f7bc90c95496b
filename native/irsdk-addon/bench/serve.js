#!/usr/bin/env node
'use strict';
// Load on irsdk-serve: WebSocket clients at the stand-in's 60 frames a
// second, each with its own selection of variables, against a floor that
// sends the same clients the same messages with the same `ws` from
// precomputed buffers (bench/serve-floor.js). Rounds of each take turns in
// one run, so that the machine's load moves them alike; each round is a
// fresh server process. Prints, per kind of server, the CPU share of the
// server process and the latency from the hub's read of a frame to a
// client's receipt of it (process.hrtime is one clock for every process
// here), and the ratio of each round's CPU to the floor's next to it.
//   node bench/serve.js [--clients 20] [--vars 20] [--seconds 8] [--rounds 5]
//                       [--waking event,polling] [--same] [--json] [--quick]
// --same gives every client the same selection (viewers of one overlay),
// which the server encodes once a frame; by default no two clients share.
// BENCH_SERVE_COMPARE=FILE adds one more kind of server, 'compare': a
// script that speaks serve-server.js's protocol over another copy of the
// library (an earlier version, say), measured beside the others.
// Run it in a private namespace (its own /dev/shm and loopback):
//   /work/bin/isolated npm run -s bench:serve

const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { once } = require('node:events');
const { Worker } = require('node:worker_threads');
const { setTimeout: sleep } = require('node:timers/promises');
const { parseArgs } = require('node:util');

const { catalogue } = require('../lib/sim/catalogue');

const { values: flags } = parseArgs({
  options: {
    clients: { type: 'string', default: '20' },
    vars: { type: 'string', default: '20' },
    seconds: { type: 'string', default: '8' },
    rounds: { type: 'string', default: '5' },
    waking: { type: 'string', default: 'event,polling' },
    json: { type: 'boolean', default: false },
    quick: { type: 'boolean', default: false },
    same: { type: 'boolean', default: false },
  },
});
const clients = Number(flags.clients);
const varsEach = Number(flags.vars);
const seconds = flags.quick ? 2 : Number(flags.seconds);
const rounds = flags.quick ? 1 : Number(flags.rounds);
const wakings = [...flags.waking.split(','), ...(process.env.BENCH_SERVE_COMPARE ? ['compare'] : [])];
const WORKERS = 4;
const WARM_UP_MS = 2000;
const log = (line) => process.stderr.write(`${line}\n`);

// Client i takes `varsEach` scalar variables starting at its own place in
// the catalogue, so that no two clients share a selection.
function selection(i) {
  if (flags.same) i = 0;
  const scalars = catalogue.filter((entry) => entry.count === 1).map((entry) => entry.name);
  return Array.from({ length: varsEach }, (_, k) => scalars[(i * 7 + k) % scalars.length]);
}

// The server on a core of its own when there are cores to spare.
const canPin = os.availableParallelism() >= 4 && (() => {
  try {
    execFileSync('taskset', ['-c', '0', 'true']);
    return true;
  } catch {
    return false;
  }
})();
const pinned = (command, args) => (canPin ? { command: 'taskset', args: ['-c', '0', command, ...args] } : { command, args });

// The clients, in worker threads: each keeps when it got every frame and,
// when asked, the text of every message, for the floor of the next round.
const WORKER_SOURCE = `
const { parentPort, workerData } = require('node:worker_threads');
const WebSocket = require(${JSON.stringify(require.resolve('ws'))});
const { first } = workerData;
let sockets = [];
let receipts = [];
let kept = [];
let measuring = false;
let keeping = false;
parentPort.on('message', async (message) => {
  if (message.connect) {
    receipts = [];
    keeping = message.keep;
    kept = message.urls.map(() => []);
    sockets = message.urls.map((url, i) => {
      const ws = new WebSocket(url);
      ws.on('message', (data) => {
        const at = process.hrtime.bigint();
        const text = String(data);
        if (keeping) kept[i].push(text);
        if (!measuring || !text.startsWith('{"type":"frame"')) return;
        receipts.push(JSON.parse(text).tick, at);
      });
      return ws;
    });
    await Promise.all(sockets.map((ws) => new Promise((resolve) => ws.once('open', resolve))));
    parentPort.postMessage('connected');
  } else if (message === 'start') {
    measuring = true;
  } else if (message === 'stop') {
    measuring = false;
    keeping = false;
    for (const ws of sockets) ws.terminate();
    parentPort.postMessage({ receipts: receipts.map(String), kept, first });
  }
});
parentPort.postMessage('ready');
`;

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
const median = (numbers) => percentile([...numbers].sort((a, b) => a - b), 0.5);

// What the clients were sent in a round, as the floor replays it: each
// client's messages before its first frame, then each tick's frames (and
// any session or status message that came before a frame) in tick order.
function floorScript(kept) {
  const opening = [];
  const byTick = new Map();
  kept.forEach((texts, client) => {
    const before = [];
    let seenFrame = false;
    for (const text of texts) {
      if (!text.startsWith('{"type":"frame"')) {
        before.push(text);
        continue;
      }
      const { tick } = JSON.parse(text);
      if (!seenFrame) {
        opening[client] = before.splice(0);
        seenFrame = true;
      }
      if (!byTick.has(tick)) byTick.set(tick, []);
      const sends = byTick.get(tick);
      for (const other of before.splice(0)) sends.push([client, other]);
      sends.push([client, text]);
    }
    opening[client] ??= before;
  });
  const ticks = [...byTick].sort((a, b) => a[0] - b[0]).map(([tick, sends]) => ({ tick, sends }));
  return { opening, ticks };
}

async function runRound(kind, workers, urlsOf, script) {
  const root = path.join(__dirname);
  // BENCH_SERVER_NODE_ARGS: node flags for the server, --cpu-prof say.
  const nodeArgs = (process.env.BENCH_SERVER_NODE_ARGS ?? '').split(' ').filter(Boolean);
  const file = { floor: path.join(root, 'serve-floor.js'), compare: process.env.BENCH_SERVE_COMPARE }[kind] ?? path.join(root, 'serve-server.js');
  const placement = pinned(process.execPath, [...nodeArgs, file, ...(kind === 'floor' ? [] : [kind])]);
  const server = spawn(placement.command, placement.args, { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  const readAt = new Map();
  let cpu = null;
  let waking = null;
  const listening = new Promise((resolve) => {
    server.on('message', (message) => {
      for (const [tick, at] of message.reads ?? []) readAt.set(tick, BigInt(at));
      if (message.cpu) ({ cpu, waking } = message);
      if (message.url) resolve(message.url);
    });
  });
  if (kind === 'floor') server.send({ script });
  const url = await listening;
  const urls = urlsOf(url.replace(/^http/, 'ws'));
  const keep = kind !== 'floor';
  await Promise.all(workers.map((worker, w) => {
    worker.postMessage({ connect: true, keep, urls: urls.filter((_, i) => i % WORKERS === w) });
    return once(worker, 'message');
  }));
  await sleep(WARM_UP_MS);
  for (const worker of workers) worker.postMessage('start');
  server.send('start');
  await sleep(seconds * 1000);
  server.send('stop');
  const reports = await Promise.all(workers.map((worker) => {
    worker.postMessage('stop');
    return once(worker, 'message').then(([report]) => report);
  }));
  await once(server, 'exit');

  const latencies = [];
  let frames = 0;
  const kept = [];
  reports.forEach(({ receipts, kept: texts }, w) => {
    texts.forEach((list, k) => { kept[w + k * WORKERS] = list; });
    for (let i = 0; i < receipts.length; i += 2) {
      frames += 1;
      const read = readAt.get(Number(receipts[i]));
      if (read !== undefined) latencies.push(Number(BigInt(receipts[i + 1]) - read) / 1e6);
    }
  });
  latencies.sort((a, b) => a - b);
  return {
    kind,
    waking,
    cpuPercent: (100 * (cpu.user + cpu.system)) / cpu.wallUs,
    systemPercent: (100 * cpu.system) / cpu.wallUs,
    framesPerClientPerSecond: clients > 0 ? frames / clients / (cpu.wallUs / 1e6) : null,
    latencyMs: latencies.length > 0 ? { median: percentile(latencies, 0.5), p99: percentile(latencies, 0.99), max: latencies.at(-1) } : null,
    kept: keep ? kept : null,
  };
}

async function main() {
  const root = path.join(__dirname, '..');
  const sim = spawn(process.execPath, [path.join(root, 'bin', 'irsdk-sim.js'), '--quiet', '--cars', '40'], { stdio: 'inherit' });
  await sleep(500);
  const workers = Array.from({ length: WORKERS }, (_, w) => new Worker(WORKER_SOURCE, { eval: true, workerData: { first: w } }));
  await Promise.all(workers.map((worker) => once(worker, 'message')));
  const urlsOf = (wsUrl) => Array.from({ length: clients }, (_, i) => `${wsUrl}/telemetry?vars=${selection(i).join(',')}&client=${i}`);
  log(`${clients} clients of ${varsEach} variables each, ${rounds} rounds of ${seconds} s${canPin ? ' (servers on core 0)' : ''}`);

  const results = [];
  let script = null;
  for (let round = 0; round < rounds; round++) {
    // Each round: every kind of server, the floor last or first by turns,
    // the floor replaying what the round's first server sent.
    const kinds = round % 2 === 0 ? [...wakings, 'floor'] : ['floor', ...wakings];
    if (script === null && kinds[0] === 'floor') kinds.push(kinds.shift());
    const roundResults = [];
    for (const kind of kinds) {
      const result = await runRound(kind, workers, urlsOf, script);
      if (result.kept !== null) script = floorScript(result.kept);
      delete result.kept;
      roundResults.push(result);
      log(`round ${round + 1} ${kind.padEnd(7)} ${result.cpuPercent.toFixed(2)} % of a core (system ${result.systemPercent.toFixed(2)})${result.waking ? ` (woken by ${result.waking.waking}${result.waking.reason ? `: ${result.waking.reason}` : ''})` : ''}`);
    }
    const floor = roundResults.find((r) => r.kind === 'floor').cpuPercent;
    for (const result of roundResults) results.push({ round, ...result, ratioToFloor: result.cpuPercent / floor });
  }
  sim.kill('SIGTERM');
  await once(sim, 'exit');
  workers.forEach((worker) => worker.terminate());

  const summary = {};
  for (const kind of [...wakings, 'floor']) {
    const of = results.filter((r) => r.kind === kind);
    const latency = of.map((r) => r.latencyMs).filter(Boolean);
    summary[kind] = {
      waking: of[0].waking,
      cpuPercent: { median: median(of.map((r) => r.cpuPercent)), all: of.map((r) => r.cpuPercent) },
      ratioToFloor: { median: median(of.map((r) => r.ratioToFloor)), all: of.map((r) => r.ratioToFloor) },
      framesPerClientPerSecond: median(of.map((r) => r.framesPerClientPerSecond)),
      latencyMs: latency.length > 0 ? { median: median(latency.map((l) => l.median)), p99: median(latency.map((l) => l.p99)) } : null,
    };
  }
  const report = { clients, sameSelection: flags.same, variablesPerClient: varsEach, seconds, rounds, serverPinnedToOneCore: canPin, summary };
  if (flags.json) {
    process.stdout.write(`${JSON.stringify(report)}\n`);
    return;
  }
  for (const [kind, s] of Object.entries(summary)) {
    const rounded = (list, digits) => list.map((n) => n.toFixed(digits)).join(' ');
    console.log(`${kind.padEnd(8)} CPU ${s.cpuPercent.median.toFixed(2)} % of a core (rounds: ${rounded(s.cpuPercent.all, 2)}); ` +
      `${s.ratioToFloor.median.toFixed(3)} times the floor (rounds: ${rounded(s.ratioToFloor.all, 3)}); ` +
      `${s.framesPerClientPerSecond.toFixed(1)} frames per client per second` +
      (s.latencyMs ? `; latency median ${s.latencyMs.median.toFixed(3)} ms, p99 ${s.latencyMs.p99.toFixed(3)} ms` : ''));
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
