#!/usr/bin/env node
'use strict';
// Load on irsdk-serve: WebSocket clients at the stand-in's 60 frames a
// second, each with its own selection of variables. Prints the server's
// CPU share and the latency from the hub's read of a frame to a client's
// receipt of it (process.hrtime is one clock for every process here).
//   node bench/serve.js [--clients 20] [--vars 20] [--seconds 10] [--same] [--json] [--quick]
// --same gives every client the same selection (viewers of one overlay),
// which the server encodes once a frame; by default no two clients share.
// The stand-in publishes under machine-wide names: on a shared machine run
// it in a private namespace:
//   unshare -m -i sh -c 'mount -t tmpfs tmpfs /dev/shm && npm run -s bench:serve'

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
    seconds: { type: 'string', default: '10' },
    json: { type: 'boolean', default: false },
    quick: { type: 'boolean', default: false },
    same: { type: 'boolean', default: false },
  },
});
const clients = Number(flags.clients);
const varsEach = Number(flags.vars);
const seconds = flags.quick ? 2 : Number(flags.seconds);
const WORKERS = 4;
const log = (line) => process.stderr.write(`${line}\n`);

// Client i takes `varsEach` scalar variables starting at its own place in
// the catalogue, so that no two clients share a selection.
function selection(i) {
  if (flags.same) i = 0;
  const scalars = catalogue.filter((entry) => entry.count === 1).map((entry) => entry.name);
  return Array.from({ length: varsEach }, (_, k) => scalars[(i * 7 + k) % scalars.length]);
}

// The server on a core of its own when there are cores to spare.
function pinned(command, args, core) {
  const canPin = os.availableParallelism() >= 4 && (() => {
    try {
      execFileSync('taskset', ['-c', '0', 'true']);
      return true;
    } catch {
      return false;
    }
  })();
  return canPin ? { command: 'taskset', args: ['-c', core, command, ...args], pinned: true } : { command, args, pinned: false };
}

const WORKER_SOURCE = `
const { parentPort, workerData } = require('node:worker_threads');
const WebSocket = require(${JSON.stringify(require.resolve('ws'))});
const receipts = [];
let measuring = false;
for (const url of workerData.urls) {
  const ws = new WebSocket(url);
  ws.on('message', (data) => {
    const at = process.hrtime.bigint();
    if (!measuring) return;
    const text = String(data);
    if (!text.startsWith('{"type":"frame"')) return;
    receipts.push(JSON.parse(text).tick, at);
  });
}
parentPort.on('message', (message) => {
  if (message === 'start') measuring = true;
  else if (message === 'stop') {
    measuring = false;
    parentPort.postMessage(receipts.map(String));
  }
});
parentPort.postMessage('ready');
`;

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];

async function main() {
  const root = path.join(__dirname, '..');
  const sim = spawn(process.execPath, [path.join(root, 'bin', 'irsdk-sim.js'), '--quiet', '--cars', '40'], { stdio: 'inherit' });
  await sleep(500);
  // BENCH_SERVER_NODE_ARGS: node flags for the server, --cpu-prof say.
  const nodeArgs = (process.env.BENCH_SERVER_NODE_ARGS ?? '').split(' ').filter(Boolean);
  const placement = pinned(process.execPath, [...nodeArgs, path.join(__dirname, 'serve-server.js')], '0');
  const server = spawn(placement.command, placement.args, { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  const readAt = new Map();
  let cpu = null;
  server.on('message', (message) => {
    for (const [tick, at] of message.reads ?? []) readAt.set(tick, BigInt(at));
    if (message.cpu) cpu = message.cpu;
  });
  const [{ url }] = await once(server, 'message');
  const wsUrl = url.replace(/^http/, 'ws');
  const urls = Array.from({ length: clients }, (_, i) => `${wsUrl}/telemetry?vars=${selection(i).join(',')}`);
  const workers = Array.from({ length: WORKERS }, (_, w) =>
    new Worker(WORKER_SOURCE, { eval: true, workerData: { urls: urls.filter((_, i) => i % WORKERS === w) } }));
  await Promise.all(workers.map((worker) => once(worker, 'message')));
  log(`${clients} clients of ${varsEach} variables each; warming up`);
  await sleep(2000);

  for (const worker of workers) worker.postMessage('start');
  server.send('start');
  log(`measuring for ${seconds} s${placement.pinned ? ' (server on core 0)' : ''}`);
  await sleep(seconds * 1000);
  server.send('stop');
  const receipts = await Promise.all(workers.map((worker) => {
    worker.postMessage('stop');
    return once(worker, 'message').then(([list]) => list);
  }));
  await once(server, 'exit');
  sim.kill('SIGTERM');
  await once(sim, 'exit');
  workers.forEach((worker) => worker.terminate());

  const latencies = [];
  let frames = 0;
  for (const list of receipts) {
    for (let i = 0; i < list.length; i += 2) {
      frames += 1;
      const read = readAt.get(Number(list[i]));
      if (read !== undefined) latencies.push(Number(BigInt(list[i + 1]) - read) / 1e6);
    }
  }
  latencies.sort((a, b) => a - b);
  const share = (100 * (cpu.user + cpu.system)) / cpu.wallUs;
  const result = {
    clients,
    sameSelection: flags.same,
    variablesPerClient: varsEach,
    seconds,
    serverPinnedToOneCore: placement.pinned,
    framesReceived: frames,
    framesPerClientPerSecond: clients > 0 ? frames / clients / (cpu.wallUs / 1e6) : null,
    serverCpuPercentOfOneCore: share,
    latencyMs: { median: percentile(latencies, 0.5), p99: percentile(latencies, 0.99), max: latencies.at(-1), samples: latencies.length },
  };
  if (flags.json) {
    process.stdout.write(`${JSON.stringify(result)}\n`);
  } else {
    console.log(`server CPU: ${share.toFixed(2)} % of one core (user ${(cpu.user / 1000).toFixed(0)} ms, system ${(cpu.system / 1000).toFixed(0)} ms in ${(cpu.wallUs / 1e6).toFixed(1)} s)`);
    if (clients > 0) console.log(`frames: ${frames} received, ${result.framesPerClientPerSecond.toFixed(1)} per client per second`);
    if (latencies.length > 0) {
      console.log(`latency read -> receipt: median ${result.latencyMs.median.toFixed(3)} ms, p99 ${result.latencyMs.p99.toFixed(3)} ms, max ${result.latencyMs.max.toFixed(3)} ms (${latencies.length} frames)`);
    }
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
