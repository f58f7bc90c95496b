#!/usr/bin/env node
'use strict';
// irsdk-serve: live telemetry for overlay pages and tools on this machine
// (HTTP and WebSocket), and optionally for engineers elsewhere through an
// MQTT broker. One poll of the module feeds both.

const { UsageError, parseFlags, numberFlag, runCommand, onExitSignal } = require('../lib/cli/command-line');

const USAGE = `Usage: irsdk-serve [options]
       irsdk-serve --mqtt URL --topic PREFIX [--vars A,B,C] [--hz N]

Serves the overlay pages and live telemetry (WebSocket /telemetry) at
http://127.0.0.1:8182/, and with --mqtt relays the telemetry to an MQTT
broker. Runs until Ctrl-C.

  --port N          port to listen on (default 8182; 0 takes a free one)
  --host ADDRESS    address to listen on (default 127.0.0.1); any other
                    address makes every connection need the access token
                    printed on start
  --origin URL      also let pages of this origin connect (repeatable)
  --allow-commands  let clients send simulator commands with the command
                    token printed on start
  --mqtt URL        publish to this broker (mqtt://, mqtts://, ws://, wss://);
                    a password goes in IRSDK_MQTT_PASSWORD, not the URL
  --topic PREFIX    topics PREFIX/telemetry, PREFIX/session, PREFIX/status
  --vars A,B,C      variables sent to the broker (default: what the
                    overlays read)
  --hz N            frames per second sent to the broker (default 10)
  --quiet           print only the addresses and tokens
  -h, --help        show this help
`;

const FLAGS = {
  port: { type: 'string' },
  host: { type: 'string' },
  origin: { type: 'string', multiple: true },
  'allow-commands': { type: 'boolean' },
  mqtt: { type: 'string' },
  topic: { type: 'string' },
  vars: { type: 'string' },
  hz: { type: 'string' },
  quiet: { type: 'boolean' },
  help: { type: 'boolean', short: 'h' },
};

function options(argv) {
  const values = parseFlags(argv, FLAGS);
  if (values.help) return { help: true };
  if ((values.topic !== undefined || values.vars !== undefined || values.hz !== undefined) && values.mqtt === undefined) {
    throw new UsageError('--topic, --vars and --hz go with --mqtt');
  }
  if (values.mqtt !== undefined) {
    if (values.topic === undefined) throw new UsageError('--mqtt needs --topic, for example --topic team/car42');
    try {
      const { protocol } = new URL(values.mqtt);
      if (!['mqtt:', 'mqtts:', 'ws:', 'wss:'].includes(protocol)) throw new Error();
    } catch {
      throw new UsageError('--mqtt needs a broker URL such as mqtt://broker.example:1883');
    }
  }
  const { normalizeOrigin } = require('../lib/serve/access');
  const origins = (values.origin ?? []).map((origin) => {
    try {
      return normalizeOrigin(origin);
    } catch (error) {
      throw new UsageError(`--origin: ${error.message}`);
    }
  });
  const vars = values.vars?.split(',').map((name) => name.trim()).filter((name) => name !== '');
  if (vars !== undefined && vars.length === 0) throw new UsageError('--vars needs variable names');
  return {
    port: numberFlag(values, 'port', { fallback: 8182, min: 0, max: 65535, integer: true }),
    host: values.host ?? '127.0.0.1',
    origins,
    allowCommands: values['allow-commands'] === true,
    mqtt: values.mqtt,
    topic: values.topic,
    vars,
    hz: numberFlag(values, 'hz', { fallback: undefined, above: 0, max: 1000 }),
    quiet: values.quiet === true,
  };
}

async function main(argv) {
  const settings = options(argv);
  if (settings.help) {
    process.stdout.write(USAGE);
    return 0;
  }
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
  let serve;
  try {
    serve = await startServe({ host: settings.host, port: settings.port, origins: settings.origins, allowCommands: settings.allowCommands, mqtt });
  } catch (error) {
    throw new Error(`cannot listen on ${settings.host}:${settings.port}: ${error.code ?? error.message}`, { cause: error });
  }
  serve.hub.on('status', ({ connected }) => note(connected ? 'simulator connected' : 'simulator not connected'));
  say(`irsdk-serve: listening on ${serve.url}/`);
  for (const overlay of serve.overlays) say(`  overlay: ${overlay.split('?')[0]}`);
  say(`  telemetry: ${serve.telemetryUrl.split('?')[0]}`);
  // The tokens are printed here, once each, and nowhere else.
  if (serve.accessToken !== null) say(`access token (every connection needs it; add ?token=TOKEN to the addresses above): ${serve.accessToken}`);
  if (serve.commandToken !== null) say(`command token (commands need it): ${serve.commandToken}`);
  if (mqtt !== undefined) say(`relaying to ${safeBrokerUrl(mqtt.url)} as ${mqtt.topic}/telemetry, /session, /status`);

  await new Promise((resolve) => onExitSignal(() => serve.close().then(resolve)));
  return 0;
}

runCommand('irsdk-serve', USAGE, main);
