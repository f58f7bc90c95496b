'use strict';
// The floor of bench/serve.js: the least a server can spend to send
// irsdk-serve's messages to its clients. The same `ws` WebSocket server
// with the same options, the same clients, and the very messages irsdk-serve
// sent them in the round before (the clients kept them), made into Buffers
// before the measured time and sent at the recorded ticks' pace from one
// timer a frame. It has no module, no poll, no encoding, no bookkeeping per
// client: whatever irsdk-serve spends above it is its own.
//
// parent -> { script } (first), 'start', 'stop'
// child  -> { url }, { cpu: { user, system, wallUs } }

const http = require('node:http');
const { WebSocketServer } = require('ws');
const { measureOnRequest } = require('./serve-cpu');

// The server's own options (lib/serve/server.js).
const WS_OPTIONS = { noServer: true, maxPayload: 4096, perMessageDeflate: false, clientTracking: false, closeTimeout: 2000 };
const TEXT = { binary: false };

// script: { opening: [[text...] per client], ticks: [{ tick, sends: [[client, text]...] }] }
function prepare({ opening, ticks }) {
  return {
    opening: opening.map((texts) => texts.map((text) => Buffer.from(text))),
    ticks: ticks.map(({ tick, sends }) => ({ tick, sends: sends.map(([client, text]) => [client, Buffer.from(text)]) })),
  };
}

function serve(script) {
  const sockets = [];
  const wss = new WebSocketServer(WS_OPTIONS);
  const server = http.createServer((request, response) => response.writeHead(404).end());
  server.on('upgrade', (request, socket, head) => {
    const client = Number(new URL(request.url, 'http://floor').searchParams.get('client'));
    socket.on('error', () => socket.destroy());
    wss.handleUpgrade(request, socket, head, (ws) => {
      ws.on('error', () => {});
      sockets[client] = ws;
      for (const buffer of script.opening[client] ?? []) ws.send(buffer, TEXT);
    });
  });

  // The recorded ticks, from the first, each at its tick's time; round
  // and round again if the measured time outlasts them.
  const frameMs = 1000 / 60;
  const count = script.ticks.length;
  const offsets = script.ticks.map(({ tick }) => tick - script.ticks[0].tick);
  const period = offsets.at(-1) + 1;
  let timer = null;
  let startedAt = 0;
  let next = 0;
  function sendDue() {
    for (const [client, buffer] of script.ticks[next % count].sends) {
      const ws = sockets[client];
      if (ws !== undefined && ws.readyState === ws.OPEN) ws.send(buffer, TEXT);
    }
    next += 1;
    const at = offsets[next % count] + Math.floor(next / count) * period;
    timer = setTimeout(sendDue, Math.max(0, startedAt + at * frameMs - performance.now()));
  }
  function begin() {
    startedAt = performance.now();
    sendDue();
  }
  return { server, begin, end: () => clearTimeout(timer) };
}

process.once('message', ({ script }) => {
  const floor = serve(prepare(script));
  floor.begin();
  floor.server.listen(0, '127.0.0.1', () => {
    process.send({ url: `http://127.0.0.1:${floor.server.address().port}` });
  });
  measureOnRequest(() => {
    floor.end();
    return { report: { reads: [] } };
  });
});
