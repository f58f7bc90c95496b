'use strict';
// The watcher against blocks published by this process or by a child
// process, written frame by frame at the simulator's 60 Hz.

require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { fork } = require('node:child_process');
const { once } = require('node:events');
const { setTimeout: sleep } = require('node:timers/promises');

const irsdk = require('../..');
const native = require('../../lib/load-binary').loadBinary('irsdk.node');
const { createWatcher } = require('../../lib/watcher');
const { startBlock } = require('./fixtures/stepped-block');

const FRAME_MS = 1000 / 60;

// Records every event of a watcher in order.
function record(watcher) {
  const events = [];
  for (const name of ['connected', 'disconnected', 'snapshot', 'session', 'error']) {
    watcher.on(name, (value) => events.push({ name, value }));
  }
  const of = (name) => events.filter((e) => e.name === name).map((e) => e.value);
  return Object.defineProperties(events, {
    of: { value: of },
    times: { value: () => of('snapshot').map((s) => s.data.SessionTime) },
  });
}

function waitFor(watcher, name, ms = 5000) {
  return once(watcher, name, { signal: AbortSignal.timeout(ms) }).then(([value]) => value);
}

// Writes `count` frames from a 60 Hz timer in this process.
function writeFrames(live, count, firstTime) {
  return new Promise((resolve) => {
    const times = [];
    const timer = setInterval(() => {
      times.push(live.frame(firstTime + times.length / 60));
      if (times.length === count) {
        clearInterval(timer);
        resolve(times);
      }
    }, FRAME_MS);
  });
}

// Replaces native functions for one test and puts them back afterwards.
function patchNative(t, replacements) {
  const saved = {};
  for (const [name, fn] of Object.entries(replacements)) {
    saved[name] = native[name];
    native[name] = fn(saved[name]);
  }
  t.after(() => Object.assign(native, saved));
}

let live = null;
let watcher = null;
test.afterEach(() => {
  watcher?.close();
  watcher = null;
  live?.remove();
  live = null;
  native.stop();
});

test('the package hands out every native function unchanged beside the helpers', () => {
  const functions = Object.keys(native).filter((name) => typeof native[name] === 'function');
  // The six that began the module are among them.
  for (const name of ['getStatus', 'start', 'stop', 'getSnapshot', 'getAllVariables', 'getSessionInfo']) assert.ok(functions.includes(name), name);
  for (const name of functions) assert.equal(irsdk[name], native[name], name);
  assert.equal(irsdk.createWatcher, createWatcher);
  assert.equal(irsdk.parseSessionInfo, require('../../lib/session-info').parseSessionInfo);
});

test('options are checked', () => {
  const cases = [
    [null, TypeError], ['fast', TypeError],
    [{ intervalMs: 0 }, RangeError], [{ intervalMs: -8 }, RangeError], [{ intervalMs: '8' }, RangeError],
    [{ sessionIntervalMs: Infinity }, RangeError], [{ staleAfterMs: NaN }, RangeError],
    [{ searchIntervalMs: 0 }, RangeError],
  ];
  for (const [options, type] of cases) {
    assert.throws(() => createWatcher(options), type, JSON.stringify(options));
  }
});

// Frames written from a timer in the watcher's own loop: between two 60 Hz
// writes there is always a poll, since the 8 ms poll timer is due before
// the next write and timers run in the order they fall due. So every frame
// must come out exactly once.
test('one snapshot per frame written in the same process, none dropped or doubled', async () => {
  live = startBlock({ sessionTime: 0 });
  watcher = createWatcher();
  const events = record(watcher);
  await waitFor(watcher, 'connected');
  const written = await writeFrames(live, 180, 1);
  await sleep(50);
  assert.deepEqual(events.times(), [0, ...written]);
  assert.equal(events.of('disconnected').length, 0);
});

// Across processes the watcher cannot see a frame that was replaced before
// its next poll, so the check is made against the polls that really
// happened: a frame that stayed newest around one whole getSnapshot call
// must be emitted, none may be emitted twice, and only written frames may
// appear.
test('one snapshot per frame written by another process at 60 Hz', async (t) => {
  const polls = [];
  patchNative(t, {
    getSnapshot: (original) => () => {
      const start = process.hrtime.bigint();
      const snapshot = original();
      polls.push([start, process.hrtime.bigint()]);
      return snapshot;
    },
  });
  const child = fork(path.join(__dirname, 'fixtures', 'frame-writer.js'), { stdio: 'inherit' });
  t.after(() => child.exitCode === null && child.kill());
  const messages = [];
  child.on('message', (message) => messages.push(message));
  const message = async (key) => {
    const deadline = Date.now() + 15000;
    while (!messages.some((m) => m[key])) {
      if (Date.now() > deadline) throw new Error(`no ${key} message from the writer`);
      await sleep(10);
    }
    return messages.find((m) => m[key])[key];
  };
  await message('ready');

  watcher = createWatcher();
  const events = record(watcher);
  await waitFor(watcher, 'connected');
  child.send({ write: { count: 240, hz: 60 } });
  const written = (await message('written')).map((w) => ({ ...w, start: BigInt(w.start), end: BigInt(w.end) }));
  await sleep(50);
  watcher.close();
  const exited = once(child, 'exit');
  child.send({ exit: true });
  await exited;

  const emitted = events.times();
  assert.equal(emitted[0], 0);
  const frames = emitted.slice(1);
  for (let i = 1; i < frames.length; i++) assert.ok(frames[i] > frames[i - 1], `emitted twice or out of order at ${frames[i]}`);
  const writtenTimes = new Set(written.map((w) => w.time));
  for (const time of frames) assert.ok(writtenTimes.has(time), `not written: ${time}`);

  const seen = new Set(frames);
  let mustSee = 0;
  written.forEach((w, k) => {
    const until = k + 1 < written.length ? written[k + 1].start : BigInt(Number.MAX_SAFE_INTEGER) * 1000n;
    const observable = polls.some(([start, end]) => start >= w.end && end <= until);
    if (observable) {
      mustSee++;
      assert.ok(seen.has(w.time), `frame ${w.time} stayed newest across a poll but was not emitted`);
    }
  });
  t.diagnostic(`${written.length} frames written, ${frames.length} emitted, ${mustSee} observable by the polls`);
  // Not a timing target: a watcher that hardly polled would make the
  // check above vacuous.
  assert.ok(mustSee >= written.length / 2, `only ${mustSee} of ${written.length} frames were observable`);
});

test('no events without a block; connects when one appears', async () => {
  watcher = createWatcher();
  const events = record(watcher);
  await sleep(100);
  assert.deepEqual(events, []);
  live = startBlock({ sessionTime: 5 });
  const status = await waitFor(watcher, 'connected');
  assert.deepEqual(status, { available: true, connected: true });
  await sleep(30);
  assert.deepEqual(events.times(), [5]);
});

// While searching, each look is a getStatus; while connected, a readFrame
// (the status is read ten times a second beside it).
test('looks less and less often while searching, every intervalMs while connected', async (t) => {
  const calls = { getStatus: 0, readFrame: 0 };
  patchNative(t, Object.fromEntries(Object.keys(calls).map((name) => [name, (original) => (...args) => {
    calls[name]++;
    return original(...args);
  }])));
  watcher = createWatcher({ intervalMs: 8, searchIntervalMs: 50, waking: 'polling' });
  await sleep(1600);
  // At 0, 50, 150, 350, 750, 1150 and 1550 ms: the gap doubles up to eight
  // times searchIntervalMs (a fixed one would have looked 32 times).
  assert.ok(calls.getStatus >= 4 && calls.getStatus <= 10, `${calls.getStatus} looks in 1.6 s without a block`);
  live = startBlock({ sessionTime: 1 });
  await waitFor(watcher, 'connected');
  calls.getStatus = 0;
  calls.readFrame = 0;
  await sleep(500);
  assert.ok(calls.readFrame >= 10, `only ${calls.readFrame} looks in 500 ms while connected`);
  assert.ok(calls.getStatus >= 2 && calls.getStatus <= 10, `${calls.getStatus} status reads in 500 ms while connected`);
});

test('a block that says it is not connected is connected only once its bit is set', async () => {
  live = startBlock({ sessionTime: 1, connected: false });
  watcher = createWatcher({ staleAfterMs: 200 });
  const events = record(watcher);
  // Long enough for the watcher to let go of the block and take it up again.
  await sleep(500);
  assert.deepEqual(events, []);
  live.setConnected(true);
  await waitFor(watcher, 'connected');
  live.frame(2);
  await sleep(30);
  assert.deepEqual(events.times(), [1, 2]);
});

// Each way a simulator can go away, then a new one comes up: the watcher
// must say so once, let go of the old block and attach to the new one.
const endings = [
  { name: 'clears its connected bit, then removes the block', reason: 'notConnected',
    end: (block) => { block.setConnected(false); block.remove(); } },
  { name: 'is removed without clearing the bit (a crash)', reason: 'stale',
    end: (block) => block.remove() },
];
for (const ending of endings) {
  test(`a simulator that ${ending.name} is left, and a new one is found`, async (t) => {
    let stops = 0;
    patchNative(t, { stop: (original) => () => { stops++; return original(); } });
    live = startBlock({ sessionTime: 100, sessionInfo: 'A: 1\n' });
    watcher = createWatcher({ staleAfterMs: 300, searchIntervalMs: 20 });
    const events = record(watcher);
    await waitFor(watcher, 'connected');
    live.frame(101);
    await sleep(30);
    const old = live;
    ending.end(old);
    // On POSIX a new block can take the name while the old one is still
    // mapped; on Windows the name is free only once the watcher lets go.
    if (process.platform !== 'win32' && ending.reason === 'stale') live = startBlock({ sessionTime: 0, sessionInfo: 'A: 1\n' });
    const stopsAtLoss = new Promise((resolve) => watcher.once('disconnected', () => resolve(stops)));
    const { reason } = await waitFor(watcher, 'disconnected');
    assert.equal(reason, ending.reason);
    assert.equal(await stopsAtLoss, 1, 'the module is detached when the loss is reported');
    if (live === old) live = startBlock({ sessionTime: 0, sessionInfo: 'A: 1\n' });
    await waitFor(watcher, 'connected');
    live.frame(0.5);
    await sleep(50);
    assert.deepEqual(events.times(), [100, 101, 0, 0.5]);
    // The new simulator's text comes again, though it reads the same.
    assert.deepEqual(events.map((e) => e.name).filter((n) => n !== 'snapshot'),
      ['connected', 'session', 'disconnected', 'connected', 'session']);
  });
}

test('a block without SessionTime gives one snapshot, then goes stale and stays left', async () => {
  const publisher = require('../../lib/sim/publisher');
  const block = publisher.publish({ variables: [{ name: 'Speed', type: 'float', value: 3 }] },
    { replace: process.platform !== 'win32' });
  live = { remove: () => block.remove() };
  watcher = createWatcher({ staleAfterMs: 200, searchIntervalMs: 20 });
  const events = record(watcher);
  const { reason } = await waitFor(watcher, 'disconnected', 2000);
  assert.equal(reason, 'stale');
  await sleep(600);
  assert.deepEqual(events.map((e) => e.name), ['connected', 'snapshot', 'disconnected']);
  assert.equal(events.of('snapshot')[0].data.Speed, 3);
});

test('a frozen SessionTime goes stale once, and the same block is taken up again when it moves', async (t) => {
  let stops = 0;
  patchNative(t, { stop: (original) => () => { stops++; return original(); } });
  live = startBlock({ sessionTime: 7 });
  watcher = createWatcher({ staleAfterMs: 200 });
  const events = record(watcher);
  await waitFor(watcher, 'connected');
  const { reason } = await waitFor(watcher, 'disconnected', 2000);
  assert.equal(reason, 'stale');
  assert.ok(stops >= 1, 'the stale block was not let go');
  // The frozen block stays put: no second disconnect, no reconnect.
  await sleep(700);
  assert.deepEqual(events.map((e) => e.name), ['connected', 'snapshot', 'disconnected']);
  live.frame(8);
  await waitFor(watcher, 'connected');
  await sleep(30);
  assert.deepEqual(events.times(), [7, 8]);
});

test('session text: emitted on connect and on change, parsed where it parses', async () => {
  live = startBlock({ sessionTime: 1, sessionInfo: '---\nWeekendInfo:\n TrackName: spa #1\n...\n' });
  watcher = createWatcher({ sessionIntervalMs: 50 });
  const events = record(watcher);
  const first = await waitFor(watcher, 'session');
  assert.deepEqual(first.info, { WeekendInfo: { TrackName: 'spa #1' } });
  assert.equal(first.error, null);
  // The text comes before the first frame, so names are known for it.
  assert.deepEqual(events.map((e) => e.name), ['connected', 'session', 'snapshot']);

  live.setSessionInfo('A: 1\n  B: 2\n');
  const broken = await waitFor(watcher, 'session');
  assert.equal(broken.text, 'A: 1\n  B: 2\n');
  assert.equal(broken.info, null);
  assert.ok(broken.error instanceof SyntaxError);
  assert.equal(broken.error.line, 2);
  // A text that does not parse leaves the watcher running.
  live.frame(2);
  await sleep(30);
  assert.deepEqual(events.times(), [1, 2]);

  await sleep(200);
  assert.equal(events.of('session').length, 2, 'an unchanged text is not emitted again');
  live.setSessionInfo('A: 3\n');
  assert.deepEqual((await waitFor(watcher, 'session')).info, { A: 3 });
});

test('session text is read only when its counter moves; without a counter, at most once per sessionIntervalMs', async (t) => {
  let reads = 0;
  patchNative(t, { getSessionInfo: (original) => () => { reads++; return original(); } });
  live = startBlock({ sessionTime: 1, sessionInfo: 'A: 1\n' });
  watcher = createWatcher({ sessionIntervalMs: 200 });
  const events = record(watcher);
  await waitFor(watcher, 'connected');
  const timer = setInterval(() => live.frame(live.tick), FRAME_MS);
  t.after(() => clearInterval(timer));
  await sleep(500);
  assert.equal(reads, 1, 'read once, on connecting');
  live.setSessionInfo('A: 2\n');
  await waitFor(watcher, 'session');
  live.setSessionInfo('A: 3\n');
  await waitFor(watcher, 'session');
  await sleep(100);
  assert.equal(reads, 3);
  const versions = events.of('session').map((update) => update.version);
  assert.deepEqual(versions, [1, 2, 3].map((n) => versions[0] + n - 1), 'each text with its counter');
  watcher.close();

  // A module without the counter: the text is compared now and then.
  reads = 0;
  const { getSessionInfoVersion, ...withoutCounter } = native;
  void getSessionInfoVersion;
  watcher = createWatcher({ binding: withoutCounter, sessionIntervalMs: 200 });
  await waitFor(watcher, 'connected');
  await sleep(1000);
  assert.ok(reads >= 3 && reads <= 7, `${reads} reads in 1 s`);
});

test('telemetry events carry the chosen variables of each frame, all from its tick', async () => {
  live = startBlock({ sessionTime: 0 });
  watcher = createWatcher({ variables: ['SessionTime', 'Speed', 'NotInTheBlock'] });
  const events = record(watcher);
  const telemetry = [];
  watcher.on('telemetry', (update) => telemetry.push(update));
  await waitFor(watcher, 'connected');
  // Each frame's Speed is its SessionTime doubled, so a mix would show.
  const timer = setInterval(() => {
    const time = (live.tick - 3) / 60;
    live.frame(time, time * 2);
  }, FRAME_MS);
  await sleep(800);
  clearInterval(timer);
  await sleep(50);
  assert.ok(telemetry.length >= 30, `${telemetry.length} events`);
  assert.deepEqual(telemetry.map((u) => u.values.SessionTime), events.times(), 'one per frame, beside the snapshots');
  telemetry.forEach(({ tick, values }, i) => {
    assert.deepEqual(Object.keys(values), ['SessionTime', 'Speed']);
    assert.equal(values.Speed, Math.fround(values.SessionTime * 2), `event ${i}`);
    if (i > 0) assert.ok(tick > telemetry[i - 1].tick);
  });
});

test('frame events carry a copy of each frame with the layout to decode it', async () => {
  live = startBlock({ sessionTime: 0 });
  watcher = createWatcher({ frames: true });
  const frames = [];
  watcher.on('frame', (frame) => frames.push(frame));
  await waitFor(watcher, 'connected');
  const written = await writeFrames(live, 30, 1);
  await sleep(50);
  const times = frames.map(({ bytes, layout }) => irsdk.decodeFrame(layout, bytes).SessionTime);
  assert.deepEqual(times, [0, ...written]);
  assert.equal(new Set(frames.map((f) => f.bytes.buffer)).size, frames.length, 'each frame its own bytes');
  assert.deepEqual(frames[0].layout, native.getLayout());
});

test('the binding passed in is the one polled', async () => {
  const calls = new Map();
  const binding = {};
  for (const [name, fn] of Object.entries(native)) {
    binding[name] = (...args) => {
      calls.set(name, (calls.get(name) ?? 0) + 1);
      return fn(...args);
    };
  }
  live = startBlock({ sessionTime: 4 });
  watcher = createWatcher({ binding, variables: ['SessionTime'] });
  const update = await waitFor(watcher, 'telemetry');
  assert.equal(update.values.SessionTime, 4);
  for (const name of ['getStatus', 'readFrame', 'getLayout', 'getSessionInfoVersion']) assert.ok(calls.get(name) > 0, name);
  assert.throws(() => createWatcher({ variables: 'SessionTime' }), TypeError);
  assert.throws(() => createWatcher({ frames: 'yes' }), TypeError);
  assert.throws(() => createWatcher({ binding: {} }), TypeError);
});

test('a failing native call is reported as an error event and the watcher goes on', async (t) => {
  let failures = 1;
  patchNative(t, {
    getSnapshot: (original) => () => {
      if (failures > 0) {
        failures--;
        throw new Error('napi failure');
      }
      return original();
    },
  });
  live = startBlock({ sessionTime: 3 });
  watcher = createWatcher();
  const events = record(watcher);
  const error = await waitFor(watcher, 'error');
  assert.equal(error.message, 'napi failure');
  await waitFor(watcher, 'connected');
  await sleep(30);
  assert.deepEqual(events.times(), [3]);
});

test('close() ends the polling; a listener that closes stops the rest of its poll', async (t) => {
  let polls = 0;
  patchNative(t, { getStatus: (original) => () => { polls++; return original(); } });
  live = startBlock({ sessionTime: 1, sessionInfo: 'A: 1\n' });
  watcher = createWatcher();
  const events = record(watcher);
  watcher.once('connected', () => watcher.close());
  await sleep(100);
  assert.deepEqual(events.map((e) => e.name), ['connected']);
  assert.equal(polls, 1);
  assert.equal(watcher.connected, true);
  watcher.close();
});
