'use strict';
// irsdk-serve as a library: one telemetry hub feeding the overlay server
// and, when a broker is named, the MQTT relay. bin/irsdk-serve.js is this
// with a command line. The hub calls the module's stop() when the simulator
// goes, which detaches every user of the module in the process.

const { createTelemetryHub } = require('./telemetry-hub');
const { createOverlayServer, DEFAULT_PORT } = require('./server');
const { createRaceFeed } = require('./race-feed');
const { createToken, isLoopbackHost } = require('./access');
const { browserHosts } = require('./addresses');
const { OVERLAYS } = require('./overlays');

// Why a port cannot be listened on, for the codes a user can act on.
const LISTEN_FAILURES = {
  EADDRINUSE: 'the port is in use (another irsdk-serve?)',
  EACCES: 'not allowed to listen there',
  EADDRNOTAVAIL: 'not an address of this machine',
  ENOTFOUND: 'no such host',
  EAI_AGAIN: 'the host name could not be looked up',
};

function listenFailure(error, host, port) {
  const reason = Object.hasOwn(LISTEN_FAILURES, error.code ?? '') ? `${LISTEN_FAILURES[error.code]} (${error.code})` : error.code ?? error.message;
  return Object.assign(new Error(`cannot listen on ${host}:${port}: ${reason}`, { cause: error }), { code: error.code });
}

// Where a browser finds the server at `host` (one of browserHosts).
function addressOf({ name, host }, port, query) {
  const url = `http://${host}:${port}`;
  return {
    name,
    url,
    overlays: Object.keys(OVERLAYS).map((overlay) => `${url}/overlay/${overlay}${query}`),
    telemetryUrl: `ws://${host}:${port}/telemetry${query}`,
  };
}

// Options: host ('127.0.0.1'), port (8182; 0 for a free one), origins,
// allowCommands (false), mqtt ({ url, topic, names?, hz?, sessionEvery?,
// username?, password?, onEvent? } or undefined), limits (the server's
// heartbeat, idle time and message rate, { heartbeatMs, idleMs,
// messagesPerSecond }), binding (the native module), waking ('event', the
// default where the module can wait for the simulator's signal, or
// 'polling'), routes (pages of their own, as the server takes them:
// irsdk-ibt view's analysis page).
// Resolves to { query, url, overlays, telemetryUrl, addresses, accessToken,
// commandToken, hub, raceFeed, server, relay, close() }: addresses holds one
// { name, url, overlays, telemetryUrl } for each address a browser can
// open the server at (each interface's, for a wildcard host; the
// addresses carry the access token), and url, overlays and telemetryUrl
// are the first one's; a token is null when it is not needed. Options no
// server or relay can work with reject before anything starts; a failure
// while starting closes what had started.
async function startServe({ host = '127.0.0.1', port = DEFAULT_PORT, origins = [], allowCommands = false, mqtt, limits, binding, waking, routes = null } = {}) {
  const relays = mqtt === undefined ? null : require('./mqtt-relay');
  relays?.checkRelayOptions(mqtt);
  const accessToken = isLoopbackHost(host) ? null : createToken();
  let commandGate = null;
  let commandToken = null;
  if (allowCommands) {
    const { createCommandGate } = require('./command-gate');
    commandToken = createToken();
    const { commands, createCommands } = require('../commands');
    commandGate = createCommandGate({ commands: binding === undefined ? commands : createCommands({ binding }), token: commandToken });
  }
  let hub = null;
  let raceFeed = null;
  let server = null;
  let relay = null;
  const close = async () => {
    hub?.close();
    raceFeed?.close();
    await Promise.all([server?.close(), relay?.close()]);
  };
  let bound;
  try {
    hub = createTelemetryHub({ binding, waking });
    raceFeed = createRaceFeed({ hub });
    server = createOverlayServer({ hub, raceFeed, host, port, accessToken, origins, commandGate, limits, routes });
    try {
      ({ port: bound } = await server.listen());
    } catch (error) {
      throw listenFailure(error, host, port);
    }
    if (relays !== null) relay = relays.createMqttRelay({ hub, raceFeed, ...mqtt });
  } catch (error) {
    await close();
    throw error;
  }
  const query = accessToken === null ? '' : `?token=${accessToken}`;
  const addresses = browserHosts(host).map((entry) => addressOf(entry, bound, query));
  const [first] = addresses;
  return {
    query,
    url: first.url,
    port: bound,
    overlays: first.overlays,
    telemetryUrl: first.telemetryUrl,
    addresses,
    accessToken,
    commandToken,
    hub,
    raceFeed,
    server,
    relay,
    close,
  };
}

module.exports = { startServe };
