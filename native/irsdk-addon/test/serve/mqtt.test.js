'use strict';
// irsdk-serve --mqtt against a real mosquitto: frames with the values the
// WebSocket gives, the retained session and status, the last will when the
// car's machine drops off, a broker that is down or restarts, and one that
// never acknowledges the goodbye.

const test = require('node:test');
const assert = require('node:assert/strict');
const { EventEmitter } = require('node:events');

const { createMqttRelay } = require('../../lib/serve/mqtt-relay');

const { startSim, startServe, openClient, startMosquitto, subscribe, freePort, tickSteps, median, waitFor, delay } = require('./helpers');

const TOPIC = 'team/car42';
const isStatus = (connected) => (m) => m.topic === `${TOPIC}/status` && m.message.connected === connected;

test('frames at the chosen rate with the right values, the retained session and status, and the last will', async () => {
  const broker = await startMosquitto();
  const sim = startSim({ cars: 8 });
  const serve = await startServe(['--mqtt', broker.url, '--topic', TOPIC, '--vars', 'SessionTick,Speed,CarIdxLapDistPct', '--hz', '20']);
  const local = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick,Speed,CarIdxLapDistPct`);
  const viewer = await subscribe(broker.url, `${TOPIC}/#`);
  try {
    await waitFor(() => viewer.received.filter((m) => m.topic === `${TOPIC}/telemetry`).length >= 20, { what: '20 frames' });
    const frames = viewer.received.filter((m) => m.topic === `${TOPIC}/telemetry`).map((m) => m.message);
    for (const frame of frames) {
      assert.equal(frame.type, 'frame');
      // A selection is a set: the values come sorted by name.
      assert.deepEqual(Object.keys(frame.values), ['CarIdxLapDistPct', 'SessionTick', 'Speed']);
    }
    assert.equal(median(tickSteps(frames)), 3, 'every third frame of 60 for 20 Hz');
    // The same tick carries the same values over both ways out.
    const byTick = new Map(local.frames().map((frame) => [frame.tick, frame.values]));
    const shared = frames.filter((frame) => byTick.has(frame.tick));
    assert.ok(shared.length >= 10);
    for (const frame of shared) assert.deepEqual(frame.values, byTick.get(frame.tick));

    // A viewer that comes later learns the session and status at once.
    const late = await subscribe(broker.url, `${TOPIC}/+`);
    const session = await late.next((m) => m.topic === `${TOPIC}/session`);
    assert.equal(session.retain, true);
    assert.equal(session.message.type, 'session');
    assert.equal(session.message.info.DriverInfo.Drivers.filter((d) => !d.CarIsPaceCar).length, 8);
    const status = await late.next((m) => m.topic === `${TOPIC}/status`);
    assert.deepEqual(status, { topic: `${TOPIC}/status`, retain: true, message: { type: 'status', connected: true } });
    await late.close();

    // The car's machine drops off without a word: the broker speaks for it.
    serve.child.kill('SIGKILL');
    const will = await viewer.next(isStatus(false), { what: 'the last will' });
    assert.deepEqual(will.message, { type: 'status', connected: false });
    const after = await subscribe(broker.url, `${TOPIC}/status`);
    assert.deepEqual((await after.next(() => true)).message, { type: 'status', connected: false });
    await after.close();
  } finally {
    local.close();
    await viewer.close();
    await serve.stop();
    await sim.stop();
    await broker.stop();
  }
});

test('a broker that is down costs the server nothing, and one that restarts gets everything again', async () => {
  const port = await freePort();
  const wsPort = await freePort();
  const sim = startSim({ cars: 4 });
  const serve = await startServe(['--mqtt', `mqtt://127.0.0.1:${port}`, '--topic', TOPIC, '--vars', 'SessionTick', '--hz', '30']);
  const local = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick`);
  let broker = null;
  try {
    // No broker yet: the overlays are served all the same.
    await waitFor(() => local.frames().length >= 60, { what: 'a second of frames' });
    assert.ok(Math.max(...tickSteps(local.frames())) <= 3);

    for (let round = 0; round < 2; round++) {
      broker = await startMosquitto({ port, wsPort });
      // mosquitto keeps nothing across a restart here: what a viewer finds
      // is what the relay published again once it was back.
      const viewer = await subscribe(broker.url, `${TOPIC}/#`);
      await viewer.next((m) => m.topic === `${TOPIC}/session` && m.message.info !== null, { timeout: 15000, what: `the session after start ${round}` });
      await viewer.next(isStatus(true));
      await viewer.next((m) => m.topic === `${TOPIC}/telemetry`);
      await viewer.close();
      await broker.stop();
      broker = null;
    }
    const count = local.frames().length;
    await waitFor(() => local.frames().length > count + 30, { what: 'frames after the broker went' });

    // A clean stop says goodbye itself.
    broker = await startMosquitto({ port, wsPort });
    const viewer = await subscribe(broker.url, `${TOPIC}/status`);
    await viewer.next(isStatus(true), { timeout: 15000 });
    await serve.stop();
    await viewer.next(isStatus(false));
    await viewer.close();
  } finally {
    local.close();
    await serve.stop();
    await sim.stop();
    await broker?.stop();
  }
});

// A hub and a race feed that the test drives itself: the session text
// and the race state change as often as the test says.
function fakeHub() {
  const hub = new EventEmitter();
  hub.status = { connected: true };
  hub.session = null;
  const raceFeed = new EventEmitter();
  let race = null;
  raceFeed.current = () => race;
  raceFeed.offer = (tick) => {
    race = JSON.stringify({ type: 'race', tick });
    raceFeed.emit('race', race);
  };
  return { hub, raceFeed };
}

test('--session-every: the session text at most that often, the newest when due; the race state retained, at most once a second', async (t) => {
  const broker = await startMosquitto();
  const cases = [
    // [sessionEvery, texts offered 50 ms apart, most published]
    [0, 10, 10],
    [0.4, 10, 3],
  ];
  const relays = [];
  try {
    for (const [sessionEvery, offered, most] of cases) {
      const topic = `team/every-${String(sessionEvery).replace('.', '-')}`;
      const { hub, raceFeed } = fakeHub();
      const relay = createMqttRelay({ hub, raceFeed, url: broker.url, topic, sessionEvery, hz: 10 });
      relays.push(relay);
      const viewer = await subscribe(broker.url, `${topic}/#`);
      await waitFor(() => relay.client.connected, { what: 'the relay connected' });
      for (let i = 1; i <= offered; i++) {
        hub.session = { type: 'session', update: i, info: { n: i } };
        hub.emit('session', hub.session);
        raceFeed.offer(i);
        await delay(50);
      }
      // The newest goes when due, however many came before it.
      const sessions = () => viewer.received.filter((m) => m.topic === `${topic}/session`);
      await viewer.next((m) => m.topic === `${topic}/session` && m.message.update === offered, { what: `session ${offered}` });
      await delay(sessionEvery * 1000 + 200);
      const updates = sessions().map((m) => m.message.update);
      t.diagnostic(`every ${sessionEvery} s: published ${updates.join(',')}`);
      assert.ok(updates.length <= most && updates.length >= Math.min(2, most), `every ${sessionEvery} s: ${updates}`);
      assert.deepEqual(updates, [...updates].sort((a, b) => a - b), 'in order');
      await viewer.next((m) => m.topic === `${topic}/race` && m.message.tick === offered, { what: `race state ${offered}` });
      const races = viewer.received.filter((m) => m.topic === `${topic}/race`).map((m) => m.message.tick);
      assert.ok(races.length >= 1 && races.length <= 2, `race state at most once a second: ${races}`);
      await relay.close();
      // What a late viewer finds: the newest race state, retained.
      const late = await subscribe(broker.url, `${topic}/race`);
      const retained = await late.next(() => true);
      assert.equal(retained.retain, true);
      assert.equal(retained.message.tick, offered);
      await late.close();
      await viewer.close();
    }
  } finally {
    await Promise.all(relays.map((relay) => relay.close()));
    await broker.stop();
  }
});

test('a broker that never acknowledges the goodbye does not keep the server from stopping', async () => {
  // Told nothing, the hostile broker answers the CONNECT and nothing else.
  const { startHostileBroker } = require('../reliability/floods/hostile-broker');
  const broker = await startHostileBroker();
  const serve = await startServe(['--mqtt', broker.url, '--topic', TOPIC]);
  try {
    await waitFor(() => /^broker connected: /m.test(serve.output().stdout), { what: 'the relay connected' });
    serve.child.kill('SIGTERM');
    const exited = await Promise.race([serve.exited, delay(15000).then(() => null)]);
    assert.notEqual(exited, null, 'irsdk-serve was still running 15 s after SIGTERM');
    assert.equal(exited.code, 0, exited.stderr);
  } finally {
    await serve.stop();
    await broker.stop();
  }
});
