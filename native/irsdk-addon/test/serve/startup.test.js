'use strict';
// irsdk-serve's start: every option is checked before anything starts, a
// wrong one exits 2 naming the rule it breaks, and a failure while starting
// closes what had started and exits 1 with the reason.

const test = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const { runCommand } = require('../js/processes');
const { topicPrefixProblem, MAX_TOPIC_BYTES } = require('../../lib/serve/mqtt-relay');
const { freePort } = require('./helpers');

// The longest suffix the relay adds is /telemetry, ten bytes.
const LONGEST_PREFIX = MAX_TOPIC_BYTES - '/telemetry'.length;

test('topic prefixes: the MQTT rules for the topics the relay makes of them', () => {
  const cases = [
    ['team/car42', null],
    ['team car 42/é/车', null],
    ['/team', null],
    ['a'.repeat(LONGEST_PREFIX), null],
    ['é'.repeat((LONGEST_PREFIX - 1) / 2) + 'a', null],
    ['', /empty/],
    [undefined, /empty/],
    ['$SYS/car42', /starting with "\$" are reserved for the broker/],
    ['$share', /reserved for the broker/],
    ['team/#', /wildcards/],
    ['team/+/car42', /wildcards/],
    ['team#42', /wildcards/],
    ['team\0car42', /NUL/],
    ['team/\ud800', /lone surrogate/],
    ['team/car42/', /must not end with "\/"/],
    ['a'.repeat(LONGEST_PREFIX + 1), /at most 65535 bytes of UTF-8, .* makes one of 65536/],
    // Counted in bytes, not characters: 32,764 characters, 65,526 bytes.
    ['é'.repeat((LONGEST_PREFIX - 1) / 2) + 'aa', /makes one of 65536/],
    ['a'.repeat(70000), /makes one of 70010/],
  ];
  for (const [prefix, expected] of cases) {
    const problem = topicPrefixProblem(prefix);
    const shown = JSON.stringify(prefix?.slice(0, 40));
    if (expected === null) assert.equal(problem, null, shown);
    else assert.match(problem ?? 'accepted', expected, shown);
  }
});

test('a wrong option exits 2 with the rule it breaks, before anything listens', async () => {
  const port = await freePort();
  const relay = ['--mqtt', 'mqtt://127.0.0.1:1883'];
  const cases = [
    [[...relay, '--topic', 'team/#'], /--topic: "#" and "\+" are wildcards/],
    [[...relay, '--topic', 'team/+/car42'], /--topic: "#" and "\+" are wildcards/],
    [[...relay, '--topic', '$SYS/car42'], /--topic: topics starting with "\$" are reserved for the broker/],
    [[...relay, '--topic', 'a'.repeat(70000)], /--topic: a topic is at most 65535 bytes of UTF-8/],
    [[...relay, '--topic', 'team/car42/'], /--topic: the prefix must not end with "\/"/],
    [[...relay, '--topic', ''], /--topic: the topic prefix is empty/],
    [[...relay], /--mqtt needs --topic/],
    [['--mqtt', 'ftp://broker.example', '--topic', 'team/car42'], /--mqtt: a broker URL starts with mqtt:\/\/, mqtts:\/\/, ws:\/\/, wss:\/\/, not ftp:\/\//],
    [['--mqtt', 'mqtt://', '--topic', 'team/car42'], /--mqtt: the broker URL names no host/],
    [['--mqtt', 'broker.example', '--topic', 'team/car42'], /--mqtt: not a URL: broker.example/],
    [[...relay, '--topic', 'team/car42', '--vars', 'Speed;RPM'], /--vars: vars must be a comma-separated list of variable names/],
    [[...relay, '--topic', 'team/car42', '--vars', ','], /--vars needs a comma list such as Speed,RPM, not ","/],
    [[...relay, '--topic', 'team/car42', '--hz', '0'], /--hz needs a number above 0/],
    [['--topic', 'team/car42'], /--topic, --vars and --hz go with --mqtt/],
    [['--origin', 'ftp://x'], /--origin: not a web origin/],
    [['--port', '65536'], /--port needs a whole number from 0 to 65535/],
  ];
  for (const [args, message] of cases) {
    const line = args.join(' ').slice(0, 80);
    const { code, signal, stdout, stderr } = await runCommand('irsdk-serve', ['--port', String(port), ...args], { timeout: 10000 });
    assert.equal(signal, null, `${line}: still running after 10 s`);
    assert.equal(code, 2, `${line}: ${stderr}`);
    assert.match(stderr, message, line);
    assert.match(stderr, /\n\nUsage: irsdk-serve/, line);
    assert.equal(stdout, '', line);
  }
});

test('a port in use exits 1 with the reason, and nothing is left running', async () => {
  const blocker = net.createServer();
  await new Promise((resolve) => blocker.listen(0, '127.0.0.1', resolve));
  const { port } = blocker.address();
  try {
    const { code, signal, stdout, stderr } = await runCommand('irsdk-serve', ['--port', String(port)], { timeout: 10000 });
    assert.equal(signal, null, 'still running after 10 s');
    assert.equal(code, 1, stderr);
    assert.equal(stderr, `irsdk-serve: cannot listen on 127.0.0.1:${port}: the port is in use (another irsdk-serve?) (EADDRINUSE)\n`);
    assert.equal(stdout, '');
  } finally {
    await new Promise((resolve) => blocker.close(resolve));
  }
});

test('startServe: options no relay can use reject before anything listens, and a relay that fails to start closes the server', async (t) => {
  const cases = [
    { what: 'a topic reserved for the broker', mqtt: { url: 'mqtt://127.0.0.1:1', topic: '$SYS/car42' }, error: /reserved for the broker/ },
    { what: 'a wildcard', mqtt: { url: 'mqtt://127.0.0.1:1', topic: 'team/#' }, error: /wildcards/ },
    { what: 'not a broker URL', mqtt: { url: 'http://127.0.0.1:1', topic: 'team/car42' }, error: /a broker URL starts with/ },
    // Found by the TLS layer only once the server listens.
    { what: 'a TLS key that is none', mqtt: { url: 'mqtts://127.0.0.1:1', topic: 'team/car42', mqttOptions: { key: 'not a key', cert: 'not a cert' } }, error: /PEM/ },
  ];
  const child = path.join(__dirname, 'start-failure-child.js');
  for (const { what, mqtt, error } of cases) {
    await t.test(what, async () => {
      const port = await freePort();
      const { status, stdout, stderr, signal } = spawnSync(process.execPath, [child, String(port), JSON.stringify(mqtt)], { encoding: 'utf8', timeout: 10000 });
      // A hub still polling or a server still open would keep it running.
      assert.equal(signal, null, `still running after 10 s: ${stdout}`);
      assert.equal(status, 0, stderr);
      const result = JSON.parse(stdout);
      assert.match(result.error ?? 'started', error);
      assert.equal(result.accepting, false, 'the overlay server was closed');
    });
  }
});
