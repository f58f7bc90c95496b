'use strict';
// Who may connect to irsdk-serve and what a client may send it: origins,
// host names, the access token beyond loopback, commands only with
// --allow-commands and its token, and bad or oversized messages.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startSim, startServe, openClient, handshakeStatus, httpGet, waitFor, delay } = require('./helpers');

test.describe('a server on loopback', () => {
  let sim;
  let serve;
  test.before(async () => {
    sim = startSim({ cars: 4 });
    serve = await startServe(['--origin', 'https://overlays.example', '--origin', 'http://localhost:3000']);
  });
  test.after(async () => {
    await serve.stop();
    await sim.stop();
  });

  test('WebSocket handshakes: own and listed origins in, any other page out', async () => {
    const { port } = new URL(serve.url);
    const cases = [
      { origin: undefined, status: 101, why: 'a program, not a page' },
      { origin: `http://127.0.0.1:${port}`, status: 101, why: 'our own pages' },
      { origin: `http://localhost:${port}`, status: 101, why: 'our own pages by name' },
      { origin: 'https://overlays.example', status: 101, why: 'listed with --origin' },
      { origin: 'http://localhost:3000', status: 101, why: 'listed with --origin' },
      { origin: 'https://evil.example', status: 403, why: 'a site the user visits' },
      { origin: `http://127.0.0.1:${port + 1}`, status: 403, why: 'another port is another origin' },
      { origin: 'http://overlays.example', status: 403, why: 'the listed origin is https' },
      { origin: 'null', status: 403, why: 'a file or sandboxed page' },
    ];
    for (const { origin, status, why } of cases) {
      const headers = origin === undefined ? {} : { Origin: origin };
      assert.equal(await handshakeStatus(`${serve.wsUrl}/telemetry?vars=Speed`, headers), status, `${origin}: ${why}`);
    }
  });

  test('requests naming a foreign host are refused, pages and WebSocket alike', async () => {
    // A page on a name that resolves to 127.0.0.1 (DNS rebinding) sends
    // its own name as Host.
    const { port } = new URL(serve.url);
    const page = await httpGet(`${serve.url}/overlay/relative`, { Host: `rebind.example:${port}` });
    assert.equal(page.status, 421);
    assert.equal(await handshakeStatus(`${serve.wsUrl}/telemetry`, { Host: `rebind.example:${port}` }), 421);
    const own = await httpGet(`${serve.url}/overlay/relative`);
    assert.equal(own.status, 200);
    assert.match(own.headers['content-security-policy'], /default-src 'self'/);
  });

  test('a request line whose address does not parse gets 400 and the server goes on', async () => {
    const net = require('node:net');
    const { port } = new URL(serve.url);
    const statusLine = (head) => new Promise((resolve) => {
      const socket = net.connect(Number(port), '127.0.0.1', () => socket.write(head));
      let reply = '';
      socket.setEncoding('utf8').on('data', (text) => { reply += text; });
      socket.on('close', () => resolve(reply.split('\r\n')[0]));
    });
    const upgrade = 'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n';
    for (const extra of ['Connection: close\r\n', upgrade]) {
      assert.equal(await statusLine(`GET http://[::1 HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${extra}\r\n`), 'HTTP/1.1 400 Bad Request');
    }
    assert.equal((await httpGet(`${serve.url}/`)).status, 200);
  });

  test('handshakes with a bad query or path are refused', async () => {
    for (const [query, status] of [['/telemetry?hz=0', 400], ['/telemetry?hz=fast', 400], ['/telemetry?vars=', 400],
      ['/telemetry?vars=Speed;drop', 400], ['/telemetry?race=yes', 400], ['/telemetry?race=only&vars=Speed', 400],
      ['/telemetry?race=only&hz=5', 400], ['/elsewhere', 404]]) {
      assert.equal(await handshakeStatus(`${serve.wsUrl}${query}`), status, query);
    }
  });

  test('malformed messages get one error message each, and the client stays', async () => {
    const client = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick&hz=30`);
    await client.next((m) => m.type === 'frame');
    const cases = [
      'hello',
      '[1, 2]',
      'null',
      '{"type":"subscribe","vars":["Speed"]}',
      Buffer.from([1, 2, 3]),
      '{"type":"command","name":5}',
      '{"type":"command","name":"camera.switchToCar","args":"12"}',
      '{"type":"command","name":"camera.switchToCar","args":[[1]]}',
      '{"type":"command","id":{"a":1},"name":"pit.fuel"}',
    ];
    for (const message of cases) {
      const from = client.others().length;
      client.send(message);
      await waitFor(() => client.others().length > from, { what: `a reply to ${message}` });
      await delay(50);
      const replies = client.others().slice(from);
      assert.equal(replies.length, 1, String(message));
      assert.equal(replies[0].type, 'error', String(message));
      assert.equal(typeof replies[0].message, 'string');
    }
    // A well-formed command still reaches no command on this server.
    client.send({ type: 'command', id: 7, token: 'anything', name: 'camera.switchToCar', args: [1, 0, 0] });
    const reply = await client.next((m) => m.id === 7);
    assert.equal(reply.type, 'error');
    assert.match(reply.message, /--allow-commands/);
    const framesBefore = client.frames().length;
    await waitFor(() => client.frames().length > framesBefore + 5, { what: 'frames after the bad messages' });
    client.close();
  });

  test('an oversized message closes that client only', async () => {
    const bystander = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick`);
    const sender = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick`);
    await Promise.all([bystander.opened, sender.opened]);
    sender.send(JSON.stringify({ type: 'command', name: 'pit.fuel', args: ['x'.repeat(5000)] }));
    const { code } = await sender.closed;
    assert.equal(code, 1009);
    const count = bystander.frames().length;
    await waitFor(() => bystander.frames().length > count + 10, { what: 'the bystander to keep receiving' });
    bystander.close();
  });
});

test('beyond loopback every connection needs the access token', async () => {
  // The wildcard address; all traffic of the test still goes to 127.0.0.1.
  const serve = await startServe(['--host', '0.0.0.0']);
  try {
    assert.match(serve.accessToken, /^[A-Za-z0-9_-]{32}$/);
    const local = serve.wsUrl;
    for (const [query, headers, status] of [
      ['', {}, 401],
      ['?token=', {}, 401],
      [`?token=${serve.accessToken.slice(0, -1)}`, {}, 401],
      [`?token=${serve.accessToken}x`, {}, 401],
      [`?token=${serve.accessToken}`, {}, 101],
      ['', { Authorization: `Bearer ${serve.accessToken}` }, 101],
      ['', { Authorization: 'Bearer wrong' }, 401],
    ]) {
      assert.equal(await handshakeStatus(`${local}/telemetry${query}`, headers), status, `${query} ${JSON.stringify(headers)}`);
    }
    // Printed on start, on its own line and in the addresses that need it,
    // and nowhere else.
    const { stdout, stderr } = serve.output();
    const holding = stdout.split('\n').filter((line) => line.includes(serve.accessToken));
    assert.equal(holding.filter((line) => line.startsWith('access token')).length, 1, stdout);
    for (const line of holding.filter((line) => !line.startsWith('access token'))) {
      assert.match(line, new RegExp(`^ {2}(overlay|telemetry): \\S+\\?token=${serve.accessToken}$`), stdout);
    }
    assert.ok(!stderr.includes(serve.accessToken), stderr);
  } finally {
    await serve.stop();
  }
});

test('commands: only with --allow-commands, only with its token, only those on the list', async () => {
  // The stand-in listens for commands, acts on them and prints each one.
  const sim = startSim({ cars: 6, quiet: false });
  const serve = await startServe(['--allow-commands']);
  const client = openClient(`${serve.wsUrl}/telemetry?vars=CamCarIdx,PitSvFuel`);
  try {
    const session = (await client.next((m) => m.type === 'session')).info;
    const target = session.DriverInfo.Drivers.find((d) => !d.CarIsPaceCar && d.CarIdx !== session.DriverInfo.DriverCarIdx);
    let id = 0;
    const send = async (message) => {
      id += 1;
      client.send({ type: 'command', id, ...message });
      return client.next((m) => m.id === id);
    };
    assert.match(serve.commandToken, /^[A-Za-z0-9_-]{32}$/);
    const token = serve.commandToken;
    const switchCamera = { name: 'camera.switchToCar', args: [Number(target.CarNumber), 0, 0] };
    const refusals = [
      switchCamera,
      { ...switchCamera, token: '' },
      { ...switchCamera, token: `${token.slice(0, -1)}${token.endsWith('A') ? 'B' : 'A'}` },
      { token, name: 'chat.macro', args: [1] },
      { token, name: 'forceFeedback.setMaxForce', args: [30] },
      { token, name: 'constructor', args: [] },
      { token, name: 'camera.__proto__', args: [] },
    ];
    for (const message of refusals) {
      const reply = await send(message);
      assert.equal(reply.type, 'error', JSON.stringify(message));
    }
    await delay(200);
    assert.doesNotMatch(sim.output().stdout, /^irsdk-sim: command /m, 'nothing reached the simulator');

    assert.deepEqual(await send({ ...switchCamera, token }), { type: 'result', success: true, id });
    await client.next((m) => m.type === 'frame' && m.values.CamCarIdx === target.CarIdx, { what: 'the camera on the chosen car' });
    assert.equal((await send({ token, name: 'pit.fuel', args: [20] })).success, true);
    await client.next((m) => m.type === 'frame' && m.values.PitSvFuel === 20, { what: 'the fuel asked for' });
    const bad = await send({ token, name: 'pit.fuel', args: [-5] });
    assert.equal(bad.success, false);
    assert.match(bad.message, /litres/);
    await delay(200);
    assert.equal(sim.output().stdout.match(/^irsdk-sim: command /gm)?.length, 2, JSON.stringify(sim.output()));
  } finally {
    client.close();
    await serve.stop();
    await sim.stop();
  }
});
