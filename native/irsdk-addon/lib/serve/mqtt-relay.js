'use strict';
// The relay to an MQTT broker, for engineers elsewhere: the same frame,
// session and status messages as the WebSocket endpoint, under one topic
// prefix. PREFIX/status and PREFIX/session are retained, so a viewer that
// subscribes late learns the state at once, and the broker publishes the
// last will { type: 'status', connected: false } when this machine drops
// off. A broker that is down costs a retry timer: frames are dropped, not
// queued, and the telemetry loop never waits on the network. A broker is
// outside input: what it may send the relay is in broker-guard.js.

const mqtt = require('mqtt');
const crypto = require('node:crypto');

const { guardBrokerConnections } = require('./broker-guard');
const { createFrameRate } = require('./frame-rate');
const { createValuesEncoder } = require('./frame-json');
const messages = require('./messages');
const { OVERLAY_VARS } = require('./overlays');

const DEFAULT_HZ = 10;
const RECONNECT_MS = 2000;
const GOODBYE_MS = 3000;
const BROKER_PROTOCOLS = ['mqtt:', 'mqtts:', 'ws:', 'wss:'];
// The topics the relay publishes under its prefix.
const TOPIC_NAMES = ['telemetry', 'session', 'status'];
const MAX_TOPIC_BYTES = 65535;

// What is wrong with a broker URL, or null.
function brokerUrlProblem(url) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch {
    return `not a URL: ${url}`;
  }
  if (!BROKER_PROTOCOLS.includes(parsed.protocol)) return `a broker URL starts with ${BROKER_PROTOCOLS.map((p) => `${p}//`).join(', ')}, not ${parsed.protocol}//`;
  if (parsed.hostname === '') return 'the broker URL names no host';
  return null;
}

// What is wrong with a topic prefix, or null: the topics the relay makes of
// it must be MQTT topic names a broker takes and forwards.
function topicPrefixProblem(prefix) {
  if (typeof prefix !== 'string' || prefix === '') return 'the topic prefix is empty; give one such as team/car42';
  if (prefix.startsWith('$')) return 'topics starting with "$" are reserved for the broker; give one such as team/car42';
  if (/[#+]/.test(prefix)) return '"#" and "+" are wildcards, which a topic name must not hold';
  if (prefix.includes('\0')) return 'a topic name must not hold the character NUL';
  if (!prefix.isWellFormed()) return 'a topic name must be UTF-8, and this one holds a lone surrogate';
  if (prefix.endsWith('/')) return `the prefix must not end with "/": the relay adds ${TOPIC_NAMES.map((name) => `/${name}`).join(', ')}`;
  const longest = Math.max(...TOPIC_NAMES.map((name) => Buffer.byteLength(`${prefix}/${name}`)));
  if (longest > MAX_TOPIC_BYTES) return `a topic is at most ${MAX_TOPIC_BYTES} bytes of UTF-8, and with /telemetry added this prefix makes one of ${longest}`;
  return null;
}

// Throws a TypeError for options no relay can work with.
function checkRelayOptions({ url, topic }) {
  const problem = brokerUrlProblem(url) ?? topicPrefixProblem(topic);
  if (problem !== null) throw new TypeError(problem);
}

// The URL without its user name and password, for printing.
function safeBrokerUrl(url) {
  const parsed = new URL(url);
  parsed.username = '';
  parsed.password = '';
  return parsed.toString();
}

// Options: hub, url (mqtt://, mqtts://, ws:// or wss://), topic (prefix),
// names (variables; default what the overlays read, null for all), hz (10),
// username, password (or in the URL), mqttOptions (more for mqtt.connect).
// Events go to onEvent({ type: 'connected' | 'offline' | 'error', message }).
function createMqttRelay({ hub, url, topic, names = OVERLAY_VARS, hz = DEFAULT_HZ, username, password, mqttOptions = {}, onEvent = () => {} }) {
  checkRelayOptions({ url, topic });
  const topics = Object.fromEntries(TOPIC_NAMES.map((name) => [name, `${topic}/${name}`]));
  const offlineStatus = messages.statusMessage(false);
  const client = mqtt.connect(url, {
    clientId: `irsdk-serve-${crypto.randomBytes(6).toString('hex')}`,
    username,
    password,
    reconnectPeriod: RECONNECT_MS,
    connectTimeout: 10000,
    // Frames published while the broker is away are dropped, not queued.
    queueQoSZero: false,
    will: { topic: topics.status, payload: offlineStatus, qos: 1, retain: true },
    ...mqttOptions,
  });
  const rate = createFrameRate(hz);
  const encode = createValuesEncoder(names);
  let closed = false;
  let sessionJson = hub.session ? JSON.stringify(hub.session) : null;
  let missed = 0;
  const stats = { sent: 0, skipped: 0, dropped: 0 };

  // Errors of a publish show as the client's 'error' or 'offline' events.
  const ignore = () => {};
  const publishRetained = (name, payload, done = ignore) => client.publish(topics[name], payload, { qos: 1, retain: true }, done);

  client.on('connect', () => {
    // Anything retained from an earlier run is replaced at once.
    publishRetained('status', messages.statusMessage(hub.status.connected));
    if (sessionJson !== null) publishRetained('session', sessionJson);
    onEvent({ type: 'connected' });
  });
  const guard = guardBrokerConnections(client, (message) => onEvent({ type: 'error', message }));
  // A connection the relay dropped has been said, with the reason.
  client.on('offline', () => {
    if (!guard.refusing()) onEvent({ type: 'offline' });
  });
  client.on('error', (error) => {
    if (!guard.refusing()) onEvent({ type: 'error', message: error.message });
  });

  const onStatus = ({ connected }) => {
    if (client.connected) publishRetained('status', messages.statusMessage(connected));
  };
  const onSession = (session) => {
    sessionJson = JSON.stringify(session);
    if (client.connected) publishRetained('session', sessionJson);
  };
  const onFrame = ({ tick, tickRate }) => {
    if (!rate.due(tick)) return;
    if (!client.connected) {
      stats.dropped += 1;
      rate.sent(tick, tickRate);
      return;
    }
    // The socket has not taken the last frame: the newest one goes later.
    if ((client.stream?.writableLength ?? 0) > 0) {
      stats.skipped += 1;
      missed += 1;
      return;
    }
    const payload = messages.frameMessage(tick, encode(hub.reader), missed);
    client.publish(topics.telemetry, payload, { qos: 0 }, ignore);
    rate.sent(tick, tickRate);
    stats.sent += 1;
    missed = 0;
  };
  hub.on('status', onStatus);
  hub.on('session', onSession);
  hub.on('frame', onFrame);

  return {
    client,
    topics,
    stats,
    // Says goodbye as the will would (the broker sends no will after a
    // clean disconnect), then disconnects; a broker that does not take the
    // goodbye within GOODBYE_MS is left.
    close() {
      if (closed) return Promise.resolve();
      closed = true;
      hub.off('status', onStatus);
      hub.off('session', onSession);
      hub.off('frame', onFrame);
      return new Promise((resolve) => {
        let ending = false;
        const end = (force) => {
          ending = true;
          client.end(force, {}, () => {
            clearTimeout(timer);
            resolve();
          });
        };
        // A clean end already under way waits for the socket to flush.
        const timer = setTimeout(() => (ending ? client.stream.destroy() : end(true)), GOODBYE_MS);
        if (client.connected) publishRetained('status', offlineStatus, () => ending || end(false));
        else end(true);
      });
    },
  };
}

module.exports = { createMqttRelay, checkRelayOptions, brokerUrlProblem, topicPrefixProblem, safeBrokerUrl, MAX_TOPIC_BYTES };
