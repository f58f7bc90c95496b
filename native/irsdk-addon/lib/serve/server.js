'use strict';
// The overlay server: the pages over HTTP and live telemetry over the
// WebSocket endpoint /telemetry, all fed by one telemetry hub. Each client
// keeps only its selection, its rate and its count of skipped frames; a
// client whose socket has not taken the last message misses frames until
// it has, so it always gets the newest one and never a queue.

const http = require('node:http');
const { WebSocketServer } = require('ws');

const { createAccess, isLoopbackHost, normalizeOrigin } = require('./access');
const { createFrameRate } = require('./frame-rate');
const { createValuesEncoder } = require('./frame-json');
const { lookup, PAGE_POLICY } = require('./static-files');
const messages = require('./messages');

const DEFAULT_PORT = 8182;
// Client messages are short commands; anything longer is not one of ours.
const MAX_MESSAGE_BYTES = 4096;
const MAX_NAMES = 1024;
// Enough for every overlay and tool of a streamer or a team many times over.
const MAX_CLIENTS = 256;
// Frames wait for a client's socket to drain, so only status messages can
// add to this; a client this far behind is not reading at all.
const MAX_BACKLOG_BYTES = 1 << 20;
const NAME_PATTERN = /^[A-Za-z0-9_]{1,64}$/;

class Refusal extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The selection and rate a client asks for in its URL:
// /telemetry?vars=Speed,RPM&hz=30 (no vars: every variable; no hz: every
// frame). Throws a Refusal for a query we cannot serve.
function readSelection(params) {
  let names = null;
  const vars = params.get('vars');
  if (vars !== null) {
    names = [...new Set(vars.split(',').map((name) => name.trim()).filter((name) => name !== ''))];
    if (names.length === 0 || names.length > MAX_NAMES || !names.every((name) => NAME_PATTERN.test(name))) {
      throw new Refusal(400, 'vars must be a comma-separated list of variable names');
    }
  }
  let hz = null;
  const rate = params.get('hz');
  if (rate !== null) {
    hz = Number(rate);
    if (rate.trim() === '' || !Number.isFinite(hz) || hz <= 0) throw new Refusal(400, 'hz must be a number above 0');
  }
  return { names, hz };
}

function bearerToken(header) {
  const match = /^Bearer\s+(\S+)$/i.exec(header ?? '');
  return match ? match[1] : undefined;
}

// The request's URL, or null for one that does not parse (a request line
// of a client of its own making).
function requestUrl(request) {
  try {
    return new URL(request.url, 'http://server');
  } catch {
    return null;
  }
}

function refuseUpgrade(socket, { status, message }) {
  const body = `${message}\n`;
  socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\nConnection: close\r\n` +
    `Content-Type: text/plain; charset=utf-8\r\nContent-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
}

// Options: hub (createTelemetryHub), host ('127.0.0.1'), port (8182; 0 for
// a free one), accessToken (needed by every connection; required beyond
// loopback), origins (extra origins whose pages may connect), commandGate
// (from createCommandGate, or null: no commands over the network).
function createOverlayServer({ hub, host = '127.0.0.1', port = DEFAULT_PORT, accessToken = null, origins = [], commandGate = null }) {
  if (!isLoopbackHost(host) && accessToken === null) {
    throw new Error('listening beyond this machine needs an access token');
  }
  const extraOrigins = origins.map(normalizeOrigin);
  const clients = new Set();
  // One encoder per distinct selection, shared by the clients that have it.
  const encoders = new Map();
  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_MESSAGE_BYTES, perMessageDeflate: false, clientTracking: false });
  const httpServer = http.createServer(handleRequest);
  let access = null;

  function handleRequest(request, response) {
    const headers = { 'X-Content-Type-Options': 'nosniff', 'Referrer-Policy': 'no-referrer', 'Cache-Control': 'no-cache' };
    if (!access.hostAllowed(request.headers.host)) {
      response.writeHead(421, { ...headers, 'Content-Type': 'text/plain' }).end('unknown host\n');
      return;
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405, { ...headers, Allow: 'GET, HEAD', 'Content-Type': 'text/plain' }).end('method not allowed\n');
      return;
    }
    const url = requestUrl(request);
    if (url === null) {
      response.writeHead(400, { ...headers, 'Content-Type': 'text/plain' }).end('bad request\n');
      return;
    }
    const { pathname } = url;
    if (pathname === '/favicon.ico') {
      response.writeHead(204, headers).end();
      return;
    }
    const file = lookup(pathname);
    if (file === null) {
      response.writeHead(404, { ...headers, 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    if (file.html) headers['Content-Security-Policy'] = PAGE_POLICY;
    response.writeHead(200, { ...headers, 'Content-Type': file.type, 'Content-Length': Buffer.byteLength(file.body) });
    response.end(request.method === 'HEAD' ? undefined : file.body);
  }

  function checkUpgrade(request) {
    const url = requestUrl(request);
    if (url === null) throw new Refusal(400, 'bad request');
    if (url.pathname !== '/telemetry') throw new Refusal(404, 'the WebSocket endpoint is /telemetry');
    if (!access.hostAllowed(request.headers.host)) throw new Refusal(421, 'unknown host');
    if (!access.originAllowed(request.headers.origin)) throw new Refusal(403, 'pages of this origin may not connect');
    const token = url.searchParams.get('token') ?? bearerToken(request.headers.authorization);
    if (!access.tokenAllowed(token)) throw new Refusal(401, 'a valid token is needed');
    if (clients.size >= MAX_CLIENTS) throw new Refusal(503, 'too many clients');
    return readSelection(url.searchParams);
  }

  function handleUpgrade(request, socket, head) {
    socket.on('error', () => socket.destroy());
    let selection;
    try {
      selection = checkUpgrade(request);
    } catch (error) {
      if (!(error instanceof Refusal)) throw error;
      refuseUpgrade(socket, error);
      return;
    }
    wss.handleUpgrade(request, socket, head, (ws) => addClient(ws, selection));
  }

  function addClient(ws, { names, hz }) {
    const key = names === null ? '*' : names.join(',');
    if (!encoders.has(key)) encoders.set(key, { encode: createValuesEncoder(names), users: 0 });
    encoders.get(key).users += 1;
    const client = { ws, names, key, rate: createFrameRate(hz), sent: 0, skipped: 0, missed: 0, sessionDue: false };
    clients.add(client);
    ws.on('error', () => {}); // an oversized message or a broken socket: 'close' follows
    ws.on('close', () => {
      clients.delete(client);
      const encoder = encoders.get(key);
      if (--encoder.users === 0) encoders.delete(key);
    });
    ws.on('message', (data, isBinary) => handleMessage(client, data, isBinary));
    ws.send(messages.statusMessage(hub.status.connected));
    if (hub.session) ws.send(sessionJson());
  }

  async function handleMessage(client, data, isBinary) {
    const parsed = messages.parseClientMessage(data, isBinary);
    let reply;
    if (parsed.error) reply = messages.errorMessage(parsed.error, parsed.id);
    else if (commandGate === null) reply = messages.errorMessage('commands are off; the server was started without --allow-commands', parsed.message.id);
    else reply = await commandGate.run(parsed.message);
    if (client.ws.readyState === client.ws.OPEN) client.ws.send(reply);
  }

  // The parsed session is sent to every client; it is made into text once.
  let sessionText = { session: null, json: '' };
  function sessionJson() {
    if (sessionText.session !== hub.session) sessionText = { session: hub.session, json: JSON.stringify(hub.session) };
    return sessionText.json;
  }

  // A client that has stopped reading altogether is let go before even
  // the few status messages pile up.
  function backedUp(client) {
    const { ws } = client;
    if (ws.bufferedAmount > MAX_BACKLOG_BYTES) ws.terminate();
    return ws.bufferedAmount > 0;
  }

  function sendStatus(connected) {
    const text = messages.statusMessage(connected);
    for (const client of clients) if (client.ws.readyState === client.ws.OPEN && !backedUp(client)) client.ws.send(text);
  }

  // A session text can be large: a backed-up client gets the newest one
  // once it has caught up, not every one on the way.
  function sendSession(client) {
    client.sessionDue = backedUp(client);
    if (!client.sessionDue) client.ws.send(sessionJson());
  }

  function sendFrame({ tick, tickRate }) {
    const encoded = new Map();
    for (const client of clients) {
      const { ws, rate } = client;
      if (ws.readyState !== ws.OPEN) continue;
      if (client.sessionDue && hub.session) sendSession(client);
      if (!rate.due(tick)) continue;
      if (backedUp(client)) {
        client.skipped += 1;
        client.missed += 1;
        continue;
      }
      let values = encoded.get(client.key);
      if (values === undefined) {
        values = encoders.get(client.key).encode(hub.reader);
        encoded.set(client.key, values);
      }
      ws.send(messages.frameMessage(tick, values, client.missed));
      rate.sent(tick, tickRate);
      client.sent += 1;
      client.missed = 0;
    }
  }

  const onStatus = ({ connected }) => sendStatus(connected);
  const onSession = () => {
    for (const client of clients) if (client.ws.readyState === client.ws.OPEN) sendSession(client);
  };
  hub.on('status', onStatus);
  hub.on('session', onSession);
  hub.on('frame', sendFrame);
  httpServer.on('upgrade', handleUpgrade);

  return {
    // Resolves to { host, port, url } once listening.
    listen() {
      return new Promise((resolve, reject) => {
        httpServer.once('error', reject);
        httpServer.listen(port, host, () => {
          httpServer.off('error', reject);
          const bound = httpServer.address().port;
          access = createAccess({ host, port: bound, accessToken, extraOrigins });
          const shown = host.includes(':') ? `[${host}]` : host;
          resolve({ host, port: bound, url: `http://${shown}:${bound}` });
        });
      });
    },
    // Per client: { names, hz, sent, skipped } (skipped: frames missed to
    // back-pressure).
    clients: () => [...clients].map(({ names, rate, sent, skipped }) => ({ names, hz: rate.hz, sent, skipped })),
    close() {
      hub.off('status', onStatus);
      hub.off('session', onSession);
      hub.off('frame', sendFrame);
      for (const { ws } of clients) ws.terminate();
      return new Promise((resolve) => httpServer.close(() => resolve()));
    },
  };
}

module.exports = { createOverlayServer, readSelection, DEFAULT_PORT, MAX_MESSAGE_BYTES };
