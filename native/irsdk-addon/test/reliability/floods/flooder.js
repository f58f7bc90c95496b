'use strict';
// A worker thread that floods irsdk-serve the way a hostile local program
// would, one kind of flood per worker (workerData: { kind, url, ... }). It
// posts 'ready' once its connections are made, a report on 'report', and a
// last report on 'stop' after it has let everything go.
//
//   replies      one WebSocket that sends 7-byte messages that are not JSON
//                as fast as the socket takes them, and never reads (`reads`:
//                one that reads every reply)
//   idle         `clients` WebSockets without an Origin that ask for
//                almost no frames and send nothing
//   slowloris    `sockets` HTTP connections that send a header line a
//                second and never end their request (`silent`: that send
//                nothing at all)
//   selections   `clients` WebSockets that each ask for `names` in an order
//                of their own (`distinct`: each leaves out a name of its
//                own, so that no two selections are the same set), reading
//                everything (`asPage`: with the server's own Origin, as its
//                pages send it and as any program can, so as to take the
//                pages' slots as well)

const crypto = require('node:crypto');
const net = require('node:net');
const { parentPort, workerData } = require('node:worker_threads');
const WebSocket = require('ws');

const { kind, url } = workerData;
const { hostname, port } = new URL(url);
// What is open, as functions that end it.
const open = new Map();
const report = { kind, opened: 0, refused: {}, closed: {}, written: 0, frames: [] };
const count = (table, key) => { table[key] = (table[key] ?? 0) + 1; };

function track(connection, end) {
  open.set(connection, end);
  connection.once('close', () => open.delete(connection));
}

// A masked text frame, as a client must send it.
function clientFrame(text) {
  const payload = Buffer.from(text);
  const mask = crypto.randomBytes(4);
  const masked = payload.map((byte, i) => byte ^ mask[i % 4]);
  return Buffer.concat([Buffer.from([0x81, 0x80 | payload.length]), mask, masked]);
}

// A WebSocket handshake made by hand on a raw socket, so that the socket
// can stop reading for good once the server has answered.
function rawWebSocket(path) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname);
    track(socket, () => socket.destroy());
    socket.once('error', reject);
    socket.once('connect', () => socket.write(`GET ${path} HTTP/1.1\r\nHost: ${hostname}:${port}\r\n` +
      'Upgrade: websocket\r\nConnection: Upgrade\r\n' +
      `Sec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\nSec-WebSocket-Version: 13\r\n\r\n`));
    let head = '';
    socket.on('data', function onData(data) {
      head += data.toString('latin1');
      if (!head.includes('\r\n\r\n')) return;
      socket.off('data', onData);
      socket.pause();
      if (!head.startsWith('HTTP/1.1 101')) reject(new Error(`refused: ${head.split('\r\n')[0]}`));
      else resolve(socket);
    });
  });
}

async function floodReplies({ reads = false }) {
  if (reads) return floodRepliesReading();
  const socket = await rawWebSocket('/telemetry?vars=SessionTick&hz=1e-9');
  socket.on('error', () => {});
  socket.once('close', () => count(report.closed, 'socket'));
  report.opened = 1;
  const chunk = Buffer.concat(Array.from({ length: 4096 }, () => clientFrame('garbage')));
  const pump = () => {
    while (!socket.destroyed) {
      report.written += chunk.length;
      if (!socket.write(chunk)) {
        socket.once('drain', pump);
        return;
      }
    }
  };
  pump();
}

// The same flood from a client that takes every reply: one whose replies
// always drain.
async function floodRepliesReading() {
  const ws = await openWebSocket('vars=SessionTick&hz=1e-9', { onMessage: () => { report.frames[0] = (report.frames[0] ?? 0) + 1; } });
  ws.once('close', (code, reason) => { report.reason = String(reason); });
  const pump = () => {
    while (ws.readyState === WebSocket.OPEN && ws.bufferedAmount < 1 << 16) {
      ws.send('garbage');
      report.written += 7;
    }
    if (ws.readyState === WebSocket.OPEN) setImmediate(pump);
  };
  pump();
}

// A ws client that records how its handshake went and how it closed.
function openWebSocket(query, { onMessage, origin } = {}) {
  return new Promise((resolve) => {
    const ws = new WebSocket(`${url.replace(/^http/, 'ws')}/telemetry?${query}`, origin ? { headers: { Origin: origin } } : {});
    ws.on('error', () => {});
    ws.once('unexpected-response', (request, response) => {
      count(report.refused, response.statusCode);
      request.destroy();
      resolve(null);
    });
    ws.once('open', () => {
      report.opened += 1;
      track(ws, () => ws.terminate());
      resolve(ws);
    });
    ws.once('close', (code) => {
      count(report.closed, code);
      resolve(null);
    });
    if (onMessage) ws.on('message', onMessage);
  });
}

async function floodIdle({ clients }) {
  await Promise.all(Array.from({ length: clients }, () => openWebSocket('vars=SessionTick&hz=1e-9')));
}

async function floodSlowloris({ sockets: total, silent = false }) {
  await Promise.all(Array.from({ length: total }, () => new Promise((resolve) => {
    const socket = net.connect(Number(port), hostname);
    track(socket, () => socket.destroy());
    socket.on('error', () => {});
    socket.once('connect', () => {
      report.opened += 1;
      if (!silent) socket.write(`GET / HTTP/1.1\r\nHost: ${hostname}:${port}\r\n`);
      resolve();
    });
    socket.once('close', () => {
      count(report.closed, 'socket');
      resolve();
    });
  })));
  if (silent) return;
  const trickle = setInterval(() => {
    for (const socket of open.keys()) socket.write('X-Waiting: 1\r\n');
  }, 1000);
  trickle.unref();
}

async function floodSelections({ clients, names, distinct = false, asPage = false }) {
  const origin = asPage ? new URL(url).origin : undefined;
  await Promise.all(Array.from({ length: clients }, (_, i) => {
    const turned = [...names.slice(i % names.length), ...names.slice(0, i % names.length)];
    const chosen = distinct ? turned.slice(1) : turned;
    report.frames[i] = 0;
    return openWebSocket(`vars=${chosen.join(',')}`, { origin, onMessage: () => { report.frames[i] += 1; } });
  }));
}

const FLOODS = { replies: floodReplies, idle: floodIdle, slowloris: floodSlowloris, selections: floodSelections };

parentPort.on('message', (message) => {
  if (message === 'report') parentPort.postMessage({ ...report, open: open.size });
  if (message === 'stop') {
    const last = { ...report, open: open.size };
    for (const end of open.values()) end();
    parentPort.postMessage(last);
  }
});

FLOODS[kind](workerData).then(() => parentPort.postMessage('ready'), (error) => parentPort.postMessage({ error: error.message }));
