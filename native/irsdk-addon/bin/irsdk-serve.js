#!/usr/bin/env node
'use strict';
// irsdk-serve: live telemetry for overlay pages and tools on this machine
// (HTTP and WebSocket), and optionally for engineers elsewhere through an
// MQTT broker. One poll of the module feeds both.

const { UsageError, runCommand } = require('../lib/cli/command-line');
const { onExitSignal } = require('../lib/exit-signal');

const USAGE = `Usage: irsdk-serve [options]
       irsdk-serve --mqtt URL --topic PREFIX [--vars A,B,C] [--hz N]

Serves the overlay pages and live telemetry (WebSocket /telemetry) at
http://127.0.0.1:8182/, and with --mqtt relays the telemetry to an MQTT
broker. Runs until Ctrl-C. Exit codes: 1 when it cannot start (the port in
use, say), 2 for a wrong command line.

  --port N          port to listen on (default 8182; 0 takes a free one)
  --host ADDRESS    address to listen on (default 127.0.0.1); any other
                    address makes every connection need the access token
                    printed on start; 0.0.0.0 (or ::) is every interface,
                    and each interface's address is printed
  --origin URL      also let pages of this origin connect (repeatable)
  --allow-commands  let clients send simulator commands with the command
                    token printed on start
  --mqtt URL        publish to this broker (mqtt://, mqtts://, ws://, wss://);
                    a password goes in IRSDK_MQTT_PASSWORD, not the URL
  --topic PREFIX    topics PREFIX/telemetry, PREFIX/session, PREFIX/status
                    (an MQTT topic name: no # or +, not starting with $)
  --vars A,B,C      variables sent to the broker (default: what the
                    overlays read)
  --hz N            frames per second sent to the broker (default 10)
  --quiet           print only the addresses and tokens
  -h, --help        show this help
`;

const FLAGS = {
  port: { type: 'number', min: 0, max: 65535, integer: true },
  host: { type: 'string' },
  origin: { type: 'string', multiple: true },
  'allow-commands': { type: 'boolean' },
  mqtt: { type: 'string' },
  topic: { type: 'string' },
  vars: { type: 'list', example: 'Speed,RPM' },
  hz: { type: 'number', above: 0, max: 1000 },
  quiet: { type: 'boolean' },
};

// A flag's value, checked by `problem` (null or what is wrong with it).
function checked(flag, value, problem) {
  const message = problem(value);
  if (message !== null) throw new UsageError(`--${flag}: ${message}`);
  return value;
}

// Every flag is checked here, before anything starts.
function options(values) {
  if ((values.topic !== undefined || values.vars !== undefined || values.hz !== undefined) && values.mqtt === undefined) {
    throw new UsageError('--topic, --vars and --hz go with --mqtt');
  }
  const { brokerUrlProblem, topicPrefixProblem } = require('../lib/serve/mqtt-relay');
  if (values.mqtt !== undefined) {
    checked('mqtt', values.mqtt, brokerUrlProblem);
    if (values.topic === undefined) throw new UsageError('--mqtt needs --topic, for example --topic team/car42');
    checked('topic', values.topic, topicPrefixProblem);
  }
  const { normalizeOrigin } = require('../lib/serve/access');
  const origins = (values.origin ?? []).map((origin) => {
    try {
      return normalizeOrigin(origin);
    } catch (error) {
      throw new UsageError(`--origin: ${error.message}`);
    }
  });
  let vars;
  if (values.vars !== undefined) {
    // The names a WebSocket client may ask for, by the server's own rule.
    const { selectionNames } = require('../lib/serve/selection');
    const selection = selectionNames(values.vars);
    if (selection.error !== undefined) throw new UsageError(`--vars: ${selection.error}, such as Speed,RPM`);
    vars = selection.names;
  }
  return {
    port: values.port,
    host: values.host ?? '127.0.0.1',
    origins,
    allowCommands: values['allow-commands'] === true,
    mqtt: values.mqtt,
    topic: values.topic,
    vars,
    hz: values.hz,
    quiet: values.quiet === true,
  };
}

async function main(values) {
  const settings = options(values);
  const { startServe } = require('../lib/serve');
  const { safeBrokerUrl } = require('../lib/serve/mqtt-relay');
  const say = (line) => process.stdout.write(`${line}\n`);
  const note = (line) => { if (!settings.quiet) say(line); };

  let mqtt;
  const brokerLines = new Set();
  if (settings.mqtt !== undefined) {
    const shown = safeBrokerUrl(settings.mqtt);
    mqtt = {
      url: settings.mqtt,
      topic: settings.topic,
      ...(settings.vars !== undefined && { names: settings.vars }),
      ...(settings.hz !== undefined && { hz: settings.hz }),
      username: process.env.IRSDK_MQTT_USERNAME || undefined,
      password: process.env.IRSDK_MQTT_PASSWORD || undefined,
      // Each retry fails the same way while the broker is away: each line
      // is said once until the broker is back.
      onEvent: ({ type, message }) => {
        const line = type === 'connected' ? `broker connected: ${shown}`
          : type === 'offline' ? `broker unreachable, retrying: ${shown}` : `broker: ${message}`;
        if (type === 'connected') brokerLines.clear();
        if (!brokerLines.has(line)) note(line);
        brokerLines.add(line);
      },
    };
  }
  // A failure while starting closes whatever had started; its message is
  // the reason (exit code 1).
  const serve = await startServe({ host: settings.host, port: settings.port, origins: settings.origins, allowCommands: settings.allowCommands, mqtt });
  serve.hub.on('status', ({ connected }) => note(connected ? 'simulator connected' : 'simulator not connected'));
  // One write, so that a reader finds every address at once. The tokens
  // are printed here and nowhere else: the access token in the addresses
  // that need it and on its own line.
  const lines = [];
  for (const { name, url, overlays, telemetryUrl } of serve.addresses) {
    lines.push(`irsdk-serve: listening on ${url}/${name === null ? '' : ` (${name})`}`);
    for (const overlay of overlays) lines.push(`  overlay: ${overlay}`);
    lines.push(`  telemetry: ${telemetryUrl}`);
  }
  if (serve.accessToken !== null) lines.push(`access token (every connection needs it; the addresses above carry it): ${serve.accessToken}`);
  if (serve.commandToken !== null) lines.push(`command token (commands need it): ${serve.commandToken}`);
  if (mqtt !== undefined) lines.push(`relaying to ${safeBrokerUrl(mqtt.url)} as ${mqtt.topic}/telemetry, /session, /status`);
  process.stdout.write(`${lines.join('\n')}\n`);

  await new Promise((resolve) => onExitSignal(() => serve.close().then(resolve)));
  return 0;
}

runCommand('irsdk-serve', { usage: USAGE, flags: FLAGS }, main);
