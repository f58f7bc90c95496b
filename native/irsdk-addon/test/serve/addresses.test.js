'use strict';
// The addresses irsdk-serve prints: for a wildcard host one for each
// address of this machine a browser can open, never the wildcard itself,
// each carrying the access token, and each working.

const test = require('node:test');
const assert = require('node:assert/strict');

const { browserHosts } = require('../../lib/serve/addresses');
const { OVERLAYS } = require('../../lib/serve/overlays');
const { startServe, handshakeStatus, httpGet } = require('./helpers');

// As os.networkInterfaces() gives them.
const v4 = (address, internal = false) => ({ address, family: 'IPv4', internal, scopeid: undefined });
const v6 = (address, scopeid = 0, internal = false) => ({ address, family: 'IPv6', internal, scopeid });
const INTERFACES = {
  lo: [v4('127.0.0.1', true), v6('::1', 0, true)],
  eth0: [v4('192.168.1.20'), v6('2001:db8::20'), v6('fe80::a00:27ff:fe4e:66a1', 2)],
  wlan0: [v4('10.0.0.7'), v6('fe80::1', 3)],
};

test('the hosts a browser can use, for each kind of listening address', () => {
  const cases = [
    ['0.0.0.0', [['lo', '127.0.0.1'], ['eth0', '192.168.1.20'], ['wlan0', '10.0.0.7']]],
    // Both families on ::; the link-local ones need a zone, which no
    // browser takes and which names an interface of the machine dialling.
    ['::', [['lo', '127.0.0.1'], ['lo', '[::1]'], ['eth0', '192.168.1.20'], ['eth0', '[2001:db8::20]'], ['wlan0', '10.0.0.7']]],
    ['192.168.1.20', [[null, '192.168.1.20']]],
    ['2001:db8::20', [[null, '[2001:db8::20]']]],
    ['::1', [[null, '[::1]']]],
    ['localhost', [[null, 'localhost']]],
    ['car-pc.local', [[null, 'car-pc.local']]],
  ];
  for (const [host, expected] of cases) {
    assert.deepEqual(browserHosts(host, INTERFACES).map(({ name, host: shown }) => [name, shown]), expected, host);
  }
  assert.deepEqual(browserHosts('0.0.0.0', {}), [{ name: null, host: 'localhost' }], 'no interfaces at all');
  assert.deepEqual(browserHosts('0.0.0.0', { lo: [v6('::1')] }), [{ name: null, host: 'localhost' }], 'no IPv4 address');
});

test('--host 0.0.0.0 and --host :: print every address of this machine, with the token, and each one works', async () => {
  for (const host of ['0.0.0.0', '::']) {
    const serve = await startServe(['--host', host]);
    try {
      const { accessToken, addresses, printed } = serve;
      const port = new URL(serve.url).port;
      assert.doesNotMatch(printed, /0\.0\.0\.0|\[::\]/, printed);
      const expected = browserHosts(host).map(({ name, host: shown }) => ({ name, url: `http://${shown}:${port}` }));
      assert.deepEqual(addresses.map(({ name, url }) => ({ name, url })), expected, printed);
      for (const { url, overlays, telemetry } of addresses) {
        // Every page of the manifest, in its order.
        assert.deepEqual(overlays, Object.keys(OVERLAYS).map((name) => `${url}/overlay/${name}?token=${accessToken}`));
        assert.equal(telemetry, `${url.replace(/^http/, 'ws')}/telemetry?token=${accessToken}`);
        assert.equal((await httpGet(overlays[0])).status, 200, overlays[0]);
        // As the page opens it: from the server's own origin, with the token.
        assert.equal(await handshakeStatus(telemetry, { Origin: url }), 101, telemetry);
      }
    } finally {
      await serve.stop();
    }
  }
});

test('on loopback the addresses need no token and carry none', async () => {
  const serve = await startServe();
  try {
    assert.equal(serve.accessToken, null);
    assert.deepEqual(serve.addresses.map(({ name, url }) => ({ name, url })), [{ name: null, url: serve.url }]);
    assert.match(serve.url, /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.doesNotMatch(serve.printed, /token/);
  } finally {
    await serve.stop();
  }
});
