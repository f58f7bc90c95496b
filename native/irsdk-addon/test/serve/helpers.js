'use strict';
// Shared set-up for the server's suites: the stand-in and irsdk-serve
// started as a user starts them, WebSocket clients that keep what they
// receive, and free loopback ports.
//
// The stand-in publishes under names of this run's own (test/own-names.js);
// the servers' ports are the machine's, found free when a test starts.

require('../own-names');
const http = require('node:http');
const net = require('node:net');
const WebSocket = require('ws');

const { startCommand, waitFor, delay } = require('../js/processes');

// irsdk-sim with a field of `cars`; stop() ends it as Ctrl-C would.
function startSim({ cars = 12, quiet = true, args = [] } = {}) {
  return startCommand('irsdk-sim', [...(quiet ? ['--quiet'] : []), '--cars', String(cars), ...args], { timeout: 120000 });
}

// The addresses irsdk-serve printed: [{ url, name, overlays, telemetry }],
// one for each "listening on" line (name: the interface, or null).
function printedAddresses(stdout) {
  const addresses = [];
  for (const line of stdout.split('\n')) {
    const listening = /^irsdk-serve: listening on (\S+)\/(?: \((.+)\))?$/.exec(line);
    const item = /^ {2}(overlay|telemetry): (\S+)$/.exec(line);
    if (listening) addresses.push({ url: listening[1], name: listening[2] ?? null, overlays: [], telemetry: null });
    else if (item && item[1] === 'overlay') addresses.at(-1).overlays.push(item[2]);
    else if (item) addresses.at(-1).telemetry = item[2];
  }
  return addresses;
}

// irsdk-serve on a free port; resolves once it prints its addresses (all in
// one write), with what it printed: { url, wsUrl, addresses, accessToken,
// commandToken, printed, process }. url is the loopback address when one
// was printed.
async function startServe(args = []) {
  const command = startCommand('irsdk-serve', ['--port', '0', ...args], { timeout: 120000 });
  const printed = await waitFor(() => {
    const { stdout } = command.output();
    return /^irsdk-serve: listening on /m.test(stdout) && /^ {2}telemetry: .*\n/m.test(stdout) ? stdout : null;
  }, { timeout: 10000, what: `irsdk-serve to start (${JSON.stringify(command.output())})` });
  const addresses = printedAddresses(printed);
  const { url } = addresses.find((address) => address.url.startsWith('http://127.0.0.1:')) ?? addresses[0];
  return {
    ...command,
    url,
    wsUrl: url.replace(/^http/, 'ws'),
    addresses,
    accessToken: /access token[^:]*: (\S+)/.exec(printed)?.[1] ?? null,
    commandToken: /command token[^:]*: (\S+)/.exec(printed)?.[1] ?? null,
    printed,
  };
}

// A WebSocket client that keeps every message it gets, parsed.
function openClient(url, options = {}) {
  const ws = new WebSocket(url, options);
  const received = [];
  const client = {
    ws,
    received,
    frames: () => received.filter((m) => m.type === 'frame'),
    others: () => received.filter((m) => m.type !== 'frame'),
    opened: new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
      ws.once('unexpected-response', (request, response) => reject(Object.assign(new Error(`refused: ${response.statusCode}`), { status: response.statusCode })));
    }),
    closed: new Promise((resolve) => ws.once('close', (code, reason) => resolve({ code, reason: String(reason) }))),
    // The first message (after `from`) that satisfies `test`.
    next(test, { from = 0, timeout = 10000, what = 'a message' } = {}) {
      return waitFor(() => received.slice(from).find(test), { timeout, what });
    },
    send: (data) => ws.send(typeof data === 'string' || Buffer.isBuffer(data) ? data : JSON.stringify(data)),
    close: () => ws.terminate(),
  };
  ws.on('message', (data) => received.push(JSON.parse(String(data))));
  ws.on('error', () => {});
  return client;
}

// The HTTP status a WebSocket handshake at `url` gets: 101 when accepted.
async function handshakeStatus(url, headers = {}) {
  const client = openClient(url, { headers });
  try {
    await client.opened;
    return 101;
  } catch (error) {
    if (error.status) return error.status;
    throw error;
  } finally {
    client.close();
  }
}

// A GET with the headers given as they are (fetch will not send a Host of
// our choosing); resolves to { status, headers, body }.
function httpGet(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      let body = '';
      response.setEncoding('utf8').on('data', (text) => { body += text; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
    }).on('error', reject);
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Differences between successive frame ticks.
const tickSteps = (frames) => frames.slice(1).map((frame, i) => frame.tick - frames[i].tick);
const median = (numbers) => [...numbers].sort((a, b) => a - b)[Math.floor(numbers.length / 2)];

module.exports = { startSim, startServe, openClient, handshakeStatus, httpGet, freePort, tickSteps, median, waitFor, delay };

// A mosquitto broker of our own on loopback ports, with a WebSocket
// listener for pages in broker mode. Anonymous access is for this test
// broker only: a real one needs users (and TLS beyond the machine).
async function startMosquitto({ port, wsPort } = {}) {
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const { spawn } = require('node:child_process');
  port ??= await freePort();
  wsPort ??= await freePort();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-mosquitto-'));
  const config = path.join(dir, 'mosquitto.conf');
  fs.writeFileSync(config, [
    `listener ${port} 127.0.0.1`,
    `listener ${wsPort} 127.0.0.1`,
    'protocol websockets',
    'allow_anonymous true',
    'persistence false',
    '',
  ].join('\n'));
  // Debian puts it in /usr/sbin, which a user's PATH may lack.
  const command = process.env.MOSQUITTO_PATH ?? (fs.existsSync('/usr/sbin/mosquitto') ? '/usr/sbin/mosquitto' : 'mosquitto');
  const child = spawn(command, ['-c', config], { stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.setEncoding('utf8').on('data', (text) => { stderr += text; });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const accepting = () => new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
  const end = Date.now() + 10000;
  while (!(await accepting())) {
    if (child.exitCode !== null || Date.now() > end) throw new Error(`mosquitto did not start: ${stderr}`);
    await delay(50);
  }
  return {
    port,
    wsPort,
    url: `mqtt://127.0.0.1:${port}`,
    wsUrl: `ws://127.0.0.1:${wsPort}`,
    async stop() {
      if (child.exitCode === null) child.kill('SIGTERM');
      await exited;
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// An MQTT subscriber to `topic` that keeps { topic, retain, message }.
async function subscribe(url, topic) {
  const mqtt = require('mqtt');
  const client = await mqtt.connectAsync(url, { reconnectPeriod: 0 });
  const received = [];
  client.on('message', (name, payload, packet) => received.push({ topic: name, retain: packet.retain, message: JSON.parse(String(payload)) }));
  await client.subscribeAsync(topic);
  return {
    received,
    next: (test, { timeout = 10000, what = 'an MQTT message' } = {}) => waitFor(() => received.find(test), { timeout, what }),
    close: () => client.endAsync(true),
  };
}

module.exports.startMosquitto = startMosquitto;
module.exports.subscribe = subscribe;
