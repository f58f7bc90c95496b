'use strict';
// irsdk-serve against the stand-in: what each client asked for at the rate
// it asked for, one read per tick for all of them, a slow client and one
// that vanishes mid-frame, and the simulator going and coming back.

const test = require('node:test');
const assert = require('node:assert/strict');

const { startSim, startServe, openClient, tickSteps, median, waitFor, delay } = require('./helpers');

const CARS = 10;

test.describe('clients of one server', () => {
  let sim;
  let serve;
  test.before(async () => {
    sim = startSim({ cars: CARS });
    serve = await startServe();
    // The cases below expect the server to have found the stand-in before
    // they connect; on a busy machine the stand-in may publish its first
    // frame after the server is up.
    const probe = openClient(`${serve.wsUrl}/telemetry?hz=1`);
    await probe.next((m) => m.type === 'status' && m.connected, { timeout: 30000, what: 'the server connected to the stand-in' });
    probe.close();
  });
  test.after(async () => {
    await serve.stop();
    await sim.stop();
  });

  test('each client gets its own variables at its own rate, all read from the same ticks', async () => {
    // A selection is a set: the values come in the order of their names,
    // whatever the order asked for.
    const cases = [
      { query: 'vars=SessionTick,SessionTime,RPM', vars: ['RPM', 'SessionTick', 'SessionTime'], minStep: 1, typicalStep: 1 },
      { query: 'vars=SessionTime,RPM,SessionTick', vars: ['RPM', 'SessionTick', 'SessionTime'], minStep: 1, typicalStep: 1 },
      { query: 'vars=SessionTime,Gear,Throttle&hz=10', vars: ['Gear', 'SessionTime', 'Throttle'], minStep: 6, typicalStep: 6 },
      { query: 'vars=SessionTime,CarIdxLapDistPct&hz=30', vars: ['CarIdxLapDistPct', 'SessionTime'], minStep: 2, typicalStep: 2 },
      { query: 'hz=5', vars: null, minStep: 12, typicalStep: 12 },
      // Above the simulator's rate is every frame.
      { query: 'vars=SessionTime,Unknown_Name,Speed&hz=500', vars: ['SessionTime', 'Speed'], minStep: 1, typicalStep: 1 },
    ];
    const clients = cases.map(({ query }) => openClient(`${serve.wsUrl}/telemetry?${query}`));
    await Promise.all(clients.map((client) => client.opened));
    await waitFor(() => clients.every((client) => client.frames().length >= 15), { timeout: 15000, what: '15 frames for each client' });
    clients.forEach((client) => client.close());

    const byTick = new Map();
    for (const [i, { vars, minStep, typicalStep, query }] of cases.entries()) {
      const client = clients[i];
      const [status, session] = client.received;
      assert.deepEqual(status, { type: 'status', connected: true }, query);
      assert.equal(session.type, 'session', query);
      assert.equal(session.info.DriverInfo.Drivers.filter((d) => !d.CarIsPaceCar).length, CARS, query);
      const frames = client.frames();
      for (const frame of frames) {
        if (vars !== null) assert.deepEqual(Object.keys(frame.values), vars, query);
        // Every value of a frame is from the frame's tick (the stand-in
        // counts its frames as the buffers count their ticks).
        if (frame.values.SessionTick !== undefined) assert.equal(frame.values.SessionTick, frame.tick, query);
        const seen = byTick.get(frame.tick);
        if (seen !== undefined) assert.equal(frame.values.SessionTime, seen, `one read per tick (${query})`);
        byTick.set(frame.tick, frame.values.SessionTime);
      }
      const steps = tickSteps(frames);
      assert.ok(Math.min(...steps) >= minStep, `${query}: steps ${steps}`);
      assert.equal(median(steps), typicalStep, `${query}: steps ${steps}`);
    }
    const all = cases.findIndex(({ vars }) => vars === null);
    const everything = clients[all].frames()[0].values;
    for (const name of ['Speed', 'SessionTick', 'CarIdxLapDistPct', 'CarIdxOnPitRoad', 'FuelLevel']) assert.ok(name in everything, name);
    assert.equal(everything.CarIdxLapDistPct.length, 64);
  });

  test('the session message follows the counter and a client that connects later gets it at once', async () => {
    const early = openClient(`${serve.wsUrl}/telemetry?vars=Speed&hz=1`);
    // The stand-in rewrites the text when the race leaves the grid and as
    // laps are completed.
    const second = await early.next((m) => m.type === 'session' && early.others().filter((o) => o.type === 'session').length >= 2, { timeout: 15000, what: 'a second session message' });
    const versions = early.others().filter((m) => m.type === 'session').map((m) => m.version);
    assert.ok(versions.every((version, i) => i === 0 || version > versions[i - 1]), `versions ${versions}`);
    const late = openClient(`${serve.wsUrl}/telemetry?vars=Speed&hz=1`);
    const first = await late.next((m) => m.type === 'session');
    assert.ok(first.version >= second.version);
    assert.equal(late.received.indexOf(first), 1, 'status, then the session, before any frame');
    early.close();
    late.close();
  });

  test('the race state goes to the clients that ask, a few times a second and at once on connect', async () => {
    const cases = [
      { query: 'race=only', frames: false },
      { query: 'race=1&vars=SessionTick&hz=10', frames: true },
      { query: 'vars=SessionTick&hz=10', frames: true, race: false },
    ];
    const clients = cases.map(({ query }) => openClient(`${serve.wsUrl}/telemetry?${query}`));
    await waitFor(() => clients[0].received.filter((m) => m.type === 'race').length >= 5, { timeout: 15000, what: 'five race messages' });
    clients.forEach((client) => client.close());
    for (const [i, { query, frames, race = true }] of cases.entries()) {
      const received = clients[i].received;
      const races = received.filter((m) => m.type === 'race');
      assert.equal(received.some((m) => m.type === 'frame'), frames, `${query}: frames`);
      if (!race) {
        assert.equal(races.length, 0, query);
        continue;
      }
      // Status, session and the race state the server kept, at once.
      assert.deepEqual(received.slice(0, 3).map((m) => m.type), ['status', 'session', 'race'], query);
      const steps = races.slice(1).map((m, k) => m.tick - races[k].tick);
      assert.ok(steps.every((step) => step > 0), `${query}: ticks go forward: ${steps}`);
      // Twice a second (every 30 ticks of 60), and besides those at once
      // when the flags change.
      const flagged = (m, k) => k > 0 && m.session.flags.join() !== races[k - 1].session.flags.join();
      const regular = races.slice(1).filter((m, k) => !flagged(m, k + 1));
      const regularSteps = regular.slice(1).map((m, k) => m.tick - regular[k].tick);
      assert.equal(median(regularSteps), 30, `${query}: ${steps}`);
      assert.ok(regularSteps.every((step) => step >= 28), `${query}: ${steps}`);
      const { standings, relative, stint, session } = races.at(-1);
      assert.equal(standings.length, CARS, query);
      assert.equal(relative.filter((row) => row.player).length, 1, query);
      assert.equal(stint.carIdx, session.playerCarIdx, query);
    }
    // A client that comes later gets the newest at once, not after a wait.
    const late = openClient(`${serve.wsUrl}/telemetry?race=only`);
    const first = await late.next((m) => m.type === 'race');
    assert.ok(first.tick >= clients[0].received.filter((m) => m.type === 'race').at(-1).tick, 'the newest kept');
    late.close();
  });

  test('a slow client misses frames, counted, while the others get every one', async () => {
    const fast = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick`);
    const slow = openClient(`${serve.wsUrl}/telemetry`);
    await Promise.all([fast.opened, slow.opened]);
    await slow.next((m) => m.type === 'frame');
    // Every variable in every frame (some 14 KB), and a socket that stops
    // reading: the kernel's socket buffers (a few MB here) take about five
    // seconds of frames before the server sees them back up.
    slow.ws.pause();
    await delay(8000);
    slow.ws.resume();
    const pausedUntil = fast.frames().at(-1).tick;
    const caught = await slow.next((m) => m.type === 'frame' && m.tick > pausedUntil, { timeout: 10000, what: 'the slow client to get a frame from after its pause' });
    await fast.next((m) => m.type === 'frame' && m.tick >= caught.tick);
    fast.close();
    slow.close();

    const slowFrames = slow.frames().filter((f) => f.tick <= caught.tick);
    const fastFrames = fast.frames().filter((f) => f.tick >= slowFrames[0].tick && f.tick <= caught.tick);
    const skipped = slowFrames.reduce((sum, frame) => sum + (frame.skipped ?? 0), 0);
    assert.ok(skipped > 0, 'the slow client was skipped');
    assert.ok(slowFrames.length < fastFrames.length * 0.9, `slow ${slowFrames.length}, fast ${fastFrames.length}`);
    // What the slow client got and what it was told it missed add up to
    // what a client that keeps up got.
    assert.equal(slowFrames.length + skipped, fastFrames.length);
    assert.ok(Math.max(...tickSteps(fastFrames)) <= 3, `the fast client kept up: ${tickSteps(fastFrames)}`);
  });

  test('a client that vanishes in the middle of frames leaves the others undisturbed', async () => {
    const steady = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick`);
    await steady.opened;
    for (let i = 0; i < 5; i++) {
      const leaving = openClient(`${serve.wsUrl}/telemetry`);
      await leaving.opened;
      // Reset the connection while frames of every variable are under way.
      await new Promise((resolve) => leaving.ws._socket.once('data', resolve));
      leaving.ws._socket.resetAndDestroy();
    }
    const before = steady.frames().length;
    await waitFor(() => steady.frames().length >= before + 30, { what: '30 more frames' });
    assert.ok(Math.max(...tickSteps(steady.frames())) <= 3, 'the steady client kept up');
    const newcomer = openClient(`${serve.wsUrl}/telemetry?vars=Speed`);
    await newcomer.next((m) => m.type === 'frame');
    steady.close();
    newcomer.close();
  });
});

test('the simulator stopping and starting again is a status message each way, and frames resume', async () => {
  const serve = await startServe();
  const client = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick&hz=30`);
  let sim = null;
  try {
    await client.opened;
    assert.deepEqual(await client.next(() => true), { type: 'status', connected: false });
    for (let round = 0; round < 2; round++) {
      const from = client.received.length;
      sim = startSim({ cars: 4 + round });
      await client.next((m) => m.type === 'status' && m.connected, { from, timeout: 10000 });
      const session = await client.next((m) => m.type === 'session', { from });
      assert.equal(session.info.DriverInfo.Drivers.filter((d) => !d.CarIsPaceCar).length, 4 + round);
      await waitFor(() => client.received.slice(from).filter((m) => m.type === 'frame').length >= 10, { what: '10 frames' });
      const stopAt = client.received.length;
      await sim.stop();
      sim = null;
      await client.next((m) => m.type === 'status' && !m.connected, { from: stopAt, timeout: 10000 });
      await delay(300);
      const after = client.received.slice(stopAt);
      assert.deepEqual(after.filter((m) => m.type !== 'frame'), [{ type: 'status', connected: false }]);
    }
    // A new block counts its ticks from the start again, and the rate with it.
    const steps = tickSteps(client.frames());
    assert.ok(steps.some((step) => step < 0), 'the second block counted from the start');
    // 30 Hz of a 60 Hz block: every second tick, on average. A frame the
    // poll saw late is followed by one a tick sooner, so count, not gaps.
    const forward = steps.filter((step) => step > 0);
    assert.equal(median(forward), 2, `30 Hz in both blocks: ${steps}`);
    const ticksCovered = forward.reduce((sum, step) => sum + step, 0);
    assert.ok(forward.length <= ticksCovered / 2 + 2, `no more than 30 Hz: ${steps}`);
  } finally {
    client.close();
    await sim?.stop();
    await serve.stop();
  }
});
