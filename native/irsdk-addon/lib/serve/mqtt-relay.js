'use strict';
// The relay to an MQTT broker, for engineers elsewhere: the same frame,
// session and status messages as the WebSocket endpoint, under one topic
// prefix. PREFIX/status and PREFIX/session are retained, so a viewer that
// subscribes late learns the state at once, and the broker publishes the
// last will { type: 'status', connected: false } when this machine drops
// off. A broker that is down costs a retry timer: frames are dropped, not
// queued, and the telemetry loop never waits on the network.

const mqtt = require('mqtt');
const crypto = require('node:crypto');

const { createFrameRate } = require('./frame-rate');
const { createValuesEncoder } = require('./frame-json');
const messages = require('./messages');

// What the four overlays read (each page's VARS), so that a team's viewers
// see every page.
const OVERLAY_VARS = [
  'Throttle', 'Brake', 'Clutch', 'SteeringWheelAngle', 'SteeringWheelAngleMax',
  'RPM', 'Gear', 'Speed', 'ShiftIndicatorPct', 'DisplayUnits',
  'PlayerCarIdx', 'CarIdxLapDistPct', 'CarIdxEstTime', 'CarIdxOnPitRoad', 'CarIdxPosition', 'CarIdxLapCompleted',
  'FuelLevel', 'FuelLevelPct', 'Lap', 'SessionLapsRemainEx', 'SessionLapsRemain', 'SessionTime',
];
const DEFAULT_HZ = 10;
const RECONNECT_MS = 2000;

// The URL without its user name and password, for printing.
function safeBrokerUrl(url) {
  const parsed = new URL(url);
  parsed.username = '';
  parsed.password = '';
  return parsed.toString();
}

// Options: hub, url (mqtt://, mqtts://, ws:// or wss://), topic (prefix),
// names (variables; default OVERLAY_VARS, null for all), hz (10),
// username, password (or in the URL), mqttOptions (more for mqtt.connect).
// Events go to onEvent({ type: 'connected' | 'offline' | 'error', message }).
function createMqttRelay({ hub, url, topic, names = OVERLAY_VARS, hz = DEFAULT_HZ, username, password, mqttOptions = {}, onEvent = () => {} }) {
  if (typeof topic !== 'string' || topic === '' || /[#+\0]/.test(topic) || topic.endsWith('/')) {
    throw new TypeError('the topic prefix must be a topic without wildcards, such as team/car42');
  }
  const topics = { telemetry: `${topic}/telemetry`, session: `${topic}/session`, status: `${topic}/status` };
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
  client.on('offline', () => onEvent({ type: 'offline' }));
  client.on('error', (error) => onEvent({ type: 'error', message: error.message }));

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
    // clean disconnect), then disconnects.
    close() {
      if (closed) return Promise.resolve();
      closed = true;
      hub.off('status', onStatus);
      hub.off('session', onSession);
      hub.off('frame', onFrame);
      return new Promise((resolve) => {
        const end = () => client.end(false, {}, () => resolve());
        if (client.connected) publishRetained('status', offlineStatus, end);
        else client.end(true, {}, () => resolve());
      });
    },
  };
}

module.exports = { createMqttRelay, safeBrokerUrl, OVERLAY_VARS, DEFAULT_HZ };
