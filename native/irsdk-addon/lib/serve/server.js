'use strict';
// The overlay server: the pages over HTTP and live telemetry over the
// WebSocket endpoint /telemetry, all fed by one telemetry hub, and the
// race state of the server's one race model (race-feed.js) to the clients
// that ask for it. Each client keeps only its selection, its rate and its
// count of skipped frames; a client whose socket has not taken the last
// message misses frames until it has, so it always gets the newest one and
// never a queue.
//
// Any program on the machine can connect, so what one client can cost is
// bounded: what is queued for it, the slots it can hold, the work of a
// frame, and the HTTP connections it can keep waiting.

const http = require('node:http');
const { WebSocketServer } = require('ws');

const { createAccess, isLoopbackHost, normalizeOrigin } = require('./access');
const { createFrameRate } = require('./frame-rate');
const { createMessageRate } = require('./message-rate');
const { createValuesEncoder } = require('./frame-json');
const { readSelection, selectionKey } = require('./selection');
const { startHeartbeat } = require('./heartbeat');
const { capWaitingConnections } = require('./waiting-connections');
const { lookup, PAGE_POLICY } = require('./static-files');
const messages = require('./messages');

const DEFAULT_PORT = 8182;
// Client messages are short commands; anything longer is not one of ours,
// and so is a client that sends more of them a second than the limits'
// messagesPerSecond (in bursts of as many).
const MAX_MESSAGE_BYTES = 4096;
const RATE_CLOSE = 1008;
// A client we close (idle, or over the message rate) has this long to
// answer the close before its connection is dropped.
const CLOSE_TIMEOUT_MS = 2000;
// Enough for every overlay and tool of a streamer or a team many times over.
const MAX_CLIENTS = 256;
// Of those, the last ones are only for pages (clients that send an allowed
// Origin), so that programs, which send none, cannot take them all.
const PAGE_SLOTS = 32;
// Frames and sessions wait for a client's socket to drain, and a client's
// messages are not read while its replies wait; a client with this much
// queued beyond one session message is not reading at all.
const MAX_BACKLOG_BYTES = 1 << 20;
// The share of a frame's interval that sending it to all clients may take,
// so that the poll and the next frame stay on time.
const FRAME_SHARE = 0.25;
// HTTP: a request must come whole within a few seconds, and a connection
// that sends nothing goes after as long; at most 256 connections wait for
// a request (the longest waiting is dropped for a new one); and no more
// connections than those and every client slot, with room for refusals
// on their way out, hold descriptors at once: well under the 1,024 a
// process may have open on many systems.
const HTTP_LIMITS = { headersTimeout: 5000, requestTimeout: 10000, connectionsCheckingInterval: 1000 };
const HTTP_IDLE_MS = 5000;
const MAX_WAITING_CONNECTIONS = 256;
const MAX_CONNECTIONS = 640;
// A client that answers no ping within the heartbeat goes; one sent
// nothing and sending nothing for the idle time, while frames come, is
// closed.
const DEFAULT_LIMITS = { heartbeatMs: 10000, idleMs: 60000, messagesPerSecond: 100 };
// Messages go out as text frames made from Buffers: a text is made into
// bytes once for every client that gets it (a string is encoded again in
// each socket's write).
const TEXT_FRAME = { binary: false };

class Refusal extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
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

// Options: hub (createTelemetryHub), raceFeed (createRaceFeed over the same
// hub, or null: no race state), host ('127.0.0.1'), port (8182; 0 for
// a free one), accessToken (needed by every connection; required beyond
// loopback), origins (extra origins whose pages may connect), commandGate
// (from createCommandGate, or null: no commands over the network), limits
// ({ heartbeatMs, idleMs, messagesPerSecond }, DEFAULT_LIMITS for what is
// left out).
function createOverlayServer({ hub, raceFeed = null, host = '127.0.0.1', port = DEFAULT_PORT, accessToken = null, origins = [], commandGate = null, limits = {} }) {
  if (!isLoopbackHost(host) && accessToken === null) {
    throw new Error('listening beyond this machine needs an access token');
  }
  const { heartbeatMs, idleMs, messagesPerSecond } = { ...DEFAULT_LIMITS, ...limits };
  const messageRate = { perSecond: messagesPerSecond, burst: messagesPerSecond };
  const extraOrigins = origins.map(normalizeOrigin);
  const clients = new Set();
  let programs = 0;
  // One encoder per distinct selection, shared by the clients that have it;
  // `bytes` is the length of its last encoding, the measure of its cost.
  const encoders = new Map();
  const wss = new WebSocketServer({ noServer: true, maxPayload: MAX_MESSAGE_BYTES, perMessageDeflate: false, clientTracking: false, closeTimeout: CLOSE_TIMEOUT_MS });
  const httpServer = http.createServer(HTTP_LIMITS, handleRequest);
  httpServer.maxConnections = MAX_CONNECTIONS;
  // The header timeout counts from a request's first byte; this is for
  // connections that never send one (a WebSocket turns it off for itself).
  httpServer.timeout = HTTP_IDLE_MS;
  capWaitingConnections(httpServer, { max: MAX_WAITING_CONNECTIONS });
  const heartbeat = startHeartbeat({ clients, intervalMs: heartbeatMs, idleMs });
  let access = null;
  let sessionText = { session: null, bytes: Buffer.alloc(0) };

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
    const page = request.headers.origin !== undefined;
    if (clients.size >= MAX_CLIENTS) throw new Refusal(503, 'too many clients');
    if (!page && programs >= MAX_CLIENTS - PAGE_SLOTS) {
      throw new Refusal(503, `too many clients without an Origin; the last ${PAGE_SLOTS} places are kept for pages`);
    }
    const selection = readSelection(url.searchParams);
    if (selection.error) throw new Refusal(400, selection.error);
    if (selection.race && raceFeed === null) throw new Refusal(400, 'this server keeps no race state');
    return { ...selection, page };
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

  function addClient(ws, { names, hz, page, race, frames }) {
    const key = selectionKey(names);
    if (!encoders.has(key)) encoders.set(key, { encode: createValuesEncoder(names), users: 0, bytes: 0 });
    const encoder = encoders.get(key);
    encoder.users += 1;
    const client = { ws, names, key, encoder, page, race, frames, rate: createFrameRate(hz), sent: 0, sentTick: -Infinity, skipped: 0, missed: 0, sessionDue: false, raceDue: false, replies: 0, messages: createMessageRate(messageRate) };
    clients.add(client);
    if (!page) programs += 1;
    heartbeat.watch(client);
    ws.on('error', () => {}); // an oversized message or a broken socket: 'close' follows
    ws.on('close', () => {
      clients.delete(client);
      if (!page) programs -= 1;
      if (--encoder.users === 0) encoders.delete(key);
    });
    ws.on('message', (data, isBinary) => handleMessage(client, data, isBinary));
    send(client, messages.statusMessage(hub.status.connected));
    if (hub.session) send(client, sessionJson());
    // The state the server has kept, at once: a page that reloads shows
    // the race as it was.
    if (race && raceFeed.current() !== null) send(client, raceFeed.current());
  }

  async function handleMessage(client, data, isBinary) {
    const { ws } = client;
    // Messages already read when the client was closed come still.
    if (ws.readyState !== ws.OPEN) return;
    const now = performance.now();
    if (!client.messages.take(now)) {
      // Said once, in the close frame; nothing more is read from it.
      ws.close(RATE_CLOSE, `more than ${messagesPerSecond} messages a second`);
      ws.pause();
      return;
    }
    client.activeAt = now;
    const parsed = messages.parseClientMessage(data, isBinary);
    let text;
    if (parsed.error) text = messages.errorMessage(parsed.error, parsed.id);
    else if (commandGate === null) text = messages.errorMessage('commands are off; the server was started without --allow-commands', parsed.message.id);
    else text = await commandGate.run(parsed.message);
    reply(client, text);
  }

  // Every message to a client goes through here, so that nothing is queued
  // for a client that is over the backlog limit: it is let go instead.
  // `message` is a text or the bytes of one.
  function send(client, message, done) {
    const { ws } = client;
    if (ws.readyState !== ws.OPEN || overBacklog(client)) return false;
    ws.send(message, TEXT_FRAME, done);
    return true;
  }

  // One session message and one race message may be large; the limit is
  // what is queued beyond them.
  function overBacklog(client) {
    const large = sessionText.bytes.length + (client.race ? raceFeed.current()?.length ?? 0 : 0);
    if (client.ws.bufferedAmount <= MAX_BACKLOG_BYTES + large) return false;
    client.ws.terminate();
    return true;
  }

  // A client whose replies do not drain is not read from until they have:
  // what it goes on sending waits in its own socket, not in our memory.
  function reply(client, text) {
    const { ws } = client;
    const drained = () => {
      client.replies -= 1;
      if (client.replies === 0 && ws.readyState === ws.OPEN) ws.resume();
    };
    if (!send(client, text, drained)) return;
    client.replies += 1;
    if (ws.bufferedAmount > 0) ws.pause();
  }

  // The parsed session is sent to every client; it is made into text once.
  function sessionJson() {
    if (sessionText.session !== hub.session) sessionText = { session: hub.session, bytes: Buffer.from(JSON.stringify(hub.session)) };
    return sessionText.bytes;
  }

  const backedUp = (client) => client.ws.bufferedAmount > 0;

  function sendStatus(connected) {
    heartbeat.live(connected);
    const bytes = Buffer.from(messages.statusMessage(connected));
    for (const client of clients) if (!backedUp(client)) send(client, bytes);
  }

  // A session text can be large: a backed-up client gets the newest one
  // once it has caught up, not every one on the way.
  function sendSession(client) {
    client.sessionDue = backedUp(client);
    if (!client.sessionDue) send(client, sessionJson());
  }

  // The race state likewise: the newest once a backed-up client has
  // caught up. It counts as a frame for the idle rule.
  function sendRace(client) {
    client.raceDue = backedUp(client);
    if (client.raceDue) return;
    if (send(client, raceFeed.current())) client.activeAt = performance.now();
  }

  function missFrame(client) {
    client.skipped += 1;
    client.missed += 1;
  }

  // Clients in the order a frame serves them: by the size of their frames
  // in powers of two, smallest first, so that when the frame's time runs
  // out the greediest are the ones that miss it; within a size, the one
  // that has waited longest first, so that those of one size take turns.
  const byCost = (a, b) => Math.clz32(b.encoder.bytes) - Math.clz32(a.encoder.bytes) || a.sentTick - b.sentTick;

  function sendFrame({ tick, tickRate }) {
    const startedAt = performance.now();
    const budgetMs = (FRAME_SHARE * 1000) / tickRate;
    const due = [];
    for (const client of clients) {
      const { ws, rate } = client;
      // The backlog first: a client that is not reading goes whether or
      // not its rate wants this frame.
      if (ws.readyState !== ws.OPEN || overBacklog(client)) continue;
      if (client.sessionDue && hub.session) sendSession(client);
      if (client.raceDue && raceFeed.current() !== null) sendRace(client);
      if (!client.frames || !rate.due(tick)) continue;
      if (backedUp(client)) missFrame(client);
      else due.push(client);
    }
    due.sort(byCost);
    // Each selection's values once a frame, and its message once for the
    // clients that missed nothing.
    const encoded = new Map();
    for (const client of due) {
      if (performance.now() - startedAt > budgetMs) {
        missFrame(client);
        continue;
      }
      let frame = encoded.get(client.key);
      if (frame === undefined) {
        const values = client.encoder.encode(hub.reader);
        client.encoder.bytes = values.length;
        frame = { values, message: null };
        encoded.set(client.key, frame);
      }
      const message = client.missed > 0 ? messages.frameMessage(tick, frame.values, client.missed)
        : (frame.message ??= Buffer.from(messages.frameMessage(tick, frame.values)));
      send(client, message);
      client.rate.sent(tick, tickRate);
      client.sent += 1;
      client.sentTick = tick;
      client.missed = 0;
      client.activeAt = startedAt;
    }
  }

  const onStatus = ({ connected }) => sendStatus(connected);
  const onSession = () => {
    for (const client of clients) sendSession(client);
  };
  const onRace = () => {
    for (const client of clients) if (client.race) sendRace(client);
  };
  hub.on('status', onStatus);
  hub.on('session', onSession);
  hub.on('frame', sendFrame);
  raceFeed?.on('race', onRace);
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
    // back-pressure or to the frame's time running out).
    clients: () => [...clients].map(({ names, rate, sent, skipped }) => ({ names, hz: rate.hz, sent, skipped })),
    close() {
      hub.off('status', onStatus);
      hub.off('session', onSession);
      hub.off('frame', sendFrame);
      raceFeed?.off('race', onRace);
      heartbeat.stop();
      for (const { ws } of clients) ws.terminate();
      const closed = new Promise((resolve) => httpServer.close(() => resolve()));
      // Requests that never end would hold the close until they time out.
      httpServer.closeAllConnections();
      return closed;
    },
  };
}

module.exports = { createOverlayServer, DEFAULT_PORT, MAX_CLIENTS, PAGE_SLOTS };
