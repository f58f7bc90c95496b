'use strict';
// What the flood tests and bench/serve-floods.js share: irsdk-serve in a
// process of its own (its command, or startServe with options of a test's
// choosing), a client like the overlay page whose frame rate is measured,
// the server's resident memory from /proc, and a flood in a worker thread.
//
// The stand-in publishes under machine-wide names: run these in a private
// namespace (see README).

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { once } = require('node:events');
const { Worker } = require('node:worker_threads');
const WebSocket = require('ws');

const { startSim, startServe, waitFor, delay } = require('../../serve/helpers');
const { OVERLAYS } = require('../../../lib/serve/overlays');

// The input trace's selection: an overlay client asks for a few variables
// at every frame.
const OVERLAY_VARS = OVERLAYS.inputs.vars;
const MiB = 1024 * 1024;

// The server's resident memory in bytes, and its CPU time in seconds.
function processFigures(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const rss = Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]) * 1024;
  // utime and stime, fields 14 and 15, counted after the command's ')'.
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { rss, cpu: (Number(fields[11]) + Number(fields[12])) / clockTicks() };
}

let ticksPerSecond = null;
const clockTicks = () => (ticksPerSecond ??= Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' })));

// startServe (lib/serve) with `options`, in a child that prints what
// irsdk-serve prints; for the limits a user cannot set from the command.
async function startServeChild(options) {
  const child = spawn(process.execPath, [path.join(__dirname, 'serve-child.js'), JSON.stringify(options)], { stdio: ['ignore', 'pipe', 'inherit'] });
  let stdout = '';
  child.stdout.setEncoding('utf8').on('data', (text) => { stdout += text; });
  const exited = once(child, 'exit');
  const printed = await waitFor(() => /listening on (\S+)\/$/m.exec(stdout) ?? (child.exitCode !== null ? 'exited' : null), { what: 'the server to start' });
  if (printed === 'exited') throw new Error(`the server did not start: ${stdout}`);
  const url = printed[1];
  return {
    child,
    url,
    wsUrl: url.replace(/^http/, 'ws'),
    stop: () => {
      if (child.exitCode === null) child.kill('SIGTERM');
      return exited;
    },
  };
}

// irsdk-serve as a user starts it, or with `options` through startServe;
// `fileLimit` caps its descriptors as `ulimit -n` would.
async function startServer({ options = null, fileLimit = null } = {}) {
  const serve = options === null ? await startServe() : await startServeChild(options);
  const { pid } = serve.child;
  if (fileLimit !== null) execFileSync('prlimit', ['--pid', String(pid), `--nofile=${fileLimit}:${fileLimit}`]);
  const { port } = new URL(serve.url);
  return { ...serve, pid, origin: `http://127.0.0.1:${port}`, figures: () => processFigures(pid) };
}

// A client like the overlay page: the server's own Origin, a small
// selection, every frame. Keeps the time each frame came.
function openOverlay(server, { vars = OVERLAY_VARS } = {}) {
  const ws = new WebSocket(`${server.wsUrl}/telemetry?vars=${vars.join(',')}`, { headers: { Origin: server.origin } });
  const arrivals = [];
  ws.on('message', (data) => {
    if (String(data).startsWith('{"type":"frame"')) arrivals.push(performance.now());
  });
  ws.on('error', () => {});
  const opened = new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('unexpected-response', (request, response) => reject(new Error(`the overlay was refused: ${response.statusCode}`)));
    ws.once('error', reject);
  });
  return {
    ws,
    opened,
    closed: new Promise((resolve) => ws.once('close', resolve)),
    // Frames a second and the longest gap between `from` and `to`
    // (performance.now() times).
    rate(from, to) {
      const times = arrivals.filter((t) => t >= from && t <= to);
      const gaps = times.slice(1).map((t, i) => t - times[i]);
      return { hz: (times.length * 1000) / (to - from), worstGapMs: Math.max(0, ...gaps) };
    },
    close: () => ws.terminate(),
  };
}

// A flood (flooder.js) in a worker thread; resolves once its connections
// are made.
async function startFlood(kind, options) {
  const worker = new Worker(path.join(__dirname, 'flooder.js'), { workerData: { kind, ...options } });
  const [first] = await once(worker, 'message');
  if (first !== 'ready') {
    await worker.terminate();
    throw new Error(`the flood did not start: ${JSON.stringify(first)}`);
  }
  const ask = async (message) => {
    worker.postMessage(message);
    return (await once(worker, 'message'))[0];
  };
  return {
    report: () => ask('report'),
    async stop() {
      const last = await ask('stop');
      await worker.terminate();
      return last;
    },
  };
}

// An overlay client once its handshake is through; rejects when refused.
async function openedOverlay(server) {
  const overlay = openOverlay(server);
  try {
    await overlay.opened;
  } catch (error) {
    overlay.close();
    throw error;
  }
  return overlay;
}

// One load of the overlay as a browser source makes it: the page, then its
// WebSocket. Resolves to whether both went through within `timeout` ms.
async function loadOverlay(server, timeout = 3000) {
  const page = await new Promise((resolve) => {
    const request = http.get(`${server.url}/overlay/inputs`, { timeout }, (response) => {
      response.resume().once('end', () => resolve(response.statusCode === 200));
    });
    request.once('timeout', () => request.destroy());
    request.once('error', () => resolve(false));
  });
  if (!page) return false;
  const ws = new WebSocket(`${server.wsUrl}/telemetry?vars=${OVERLAY_VARS.join(',')}`, { headers: { Origin: server.origin }, handshakeTimeout: timeout });
  ws.on('error', () => {});
  const opened = await new Promise((resolve) => {
    ws.once('open', () => resolve(true));
    ws.once('close', () => resolve(false));
    ws.once('unexpected-response', () => resolve(false));
  });
  ws.terminate();
  return opened;
}

// Runs `kind` of flood for `seconds` against `server` while an overlay
// client takes frames: one connected a second before the flood, or, with
// `overlayAfterFlood`, one that connects once the flood is in place.
// `alongside(flood)` runs while the flood does. Resolves to the overlay's
// rate over the flood's seconds (hz 0 and `refused` when it could not
// connect), the server's resident memory before the flood and at its
// highest during it (MiB), the server's CPU use (cores), the flood's last
// report and what `alongside` gave. The flood and the overlay are let go
// at the end, unless `keep`: then they are returned too.
async function measureFlood({ server, kind, options = {}, seconds, overlayAfterFlood = false, alongside = async () => null, keep = false }) {
  let overlay = overlayAfterFlood ? null : await openedOverlay(server);
  await delay(1000);
  const before = server.figures();
  const flood = await startFlood(kind, { url: server.url, ...options });
  const started = performance.now();
  let refused = null;
  overlay ??= await openedOverlay(server).catch((error) => {
    refused = error.message;
    return null;
  });
  const from = performance.now();
  const side = alongside(flood);
  let peak = before.rss;
  while (performance.now() - started < seconds * 1000) {
    await delay(100);
    peak = Math.max(peak, server.figures().rss);
  }
  const to = performance.now();
  const after = server.figures();
  const result = {
    ...(overlay === null ? { hz: 0, worstGapMs: Infinity } : overlay.rate(from, to)),
    refused,
    rssBeforeMiB: before.rss / MiB,
    rssPeakMiB: peak / MiB,
    cores: (after.cpu - before.cpu) / ((to - started) / 1000),
    alongside: await side,
  };
  if (keep) return { ...result, report: await flood.report(), flood, overlay };
  overlay?.close();
  return { ...result, report: await flood.stop() };
}

module.exports = { MiB, startSim, startServer, loadOverlay, measureFlood, waitFor, delay };
