'use strict';
// irsdk-serve as a library: one telemetry hub feeding the overlay server
// and, when a broker is named, the MQTT relay. bin/irsdk-serve.js is this
// with a command line. The hub calls the module's stop() when the simulator
// goes, which detaches every user of the module in the process.

const { createTelemetryHub } = require('./telemetry-hub');
const { createOverlayServer, DEFAULT_PORT } = require('./server');
const { createToken, isLoopbackHost } = require('./access');
const { OVERLAYS } = require('./static-files');

// Options: host ('127.0.0.1'), port (8182; 0 for a free one), origins,
// allowCommands (false), mqtt ({ url, topic, names?, hz?, username?,
// password?, onEvent? } or undefined), limits (the server's heartbeat,
// idle time and message rate, { heartbeatMs, idleMs, messagesPerSecond }),
// binding (the native module).
// Resolves to { url, overlays, accessToken, commandToken, hub, server,
// relay, close() }; a token is null when it is not needed.
async function startServe({ host = '127.0.0.1', port = DEFAULT_PORT, origins = [], allowCommands = false, mqtt, limits, binding } = {}) {
  const accessToken = isLoopbackHost(host) ? null : createToken();
  let commandGate = null;
  let commandToken = null;
  if (allowCommands) {
    const { createCommandGate } = require('./command-gate');
    commandToken = createToken();
    commandGate = createCommandGate({ commands: require('../commands').commands, token: commandToken });
  }
  const hub = createTelemetryHub({ binding });
  const server = createOverlayServer({ hub, host, port, accessToken, origins, commandGate, limits });
  let address;
  try {
    address = await server.listen();
  } catch (error) {
    hub.close();
    throw error;
  }
  let relay = null;
  if (mqtt !== undefined) {
    const { createMqttRelay } = require('./mqtt-relay');
    relay = createMqttRelay({ hub, ...mqtt });
  }
  const query = accessToken === null ? '' : `?token=${accessToken}`;
  return {
    url: address.url,
    port: address.port,
    overlays: Object.keys(OVERLAYS).map((name) => `${address.url}/overlay/${name}${query}`),
    telemetryUrl: `${address.url.replace(/^http/, 'ws')}/telemetry${query}`,
    accessToken,
    commandToken,
    hub,
    server,
    relay,
    async close() {
      hub.close();
      await Promise.all([server.close(), relay?.close()]);
    },
  };
}

module.exports = { startServe, DEFAULT_PORT };
