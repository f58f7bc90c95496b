'use strict';
// The poller's rules against a native module in plain JavaScript (the
// block's every field set by the test, every call counted) and a stand-in
// for the event waker; and, in child processes against a real block, a
// listener that throws, the same from the watcher and from the hub.

require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { EventEmitter, once } = require('node:events');
const { spawnSync } = require('node:child_process');
const { setTimeout: sleep } = require('node:timers/promises');

const { createPoller, SILENT_TICKS } = require('../../lib/poller');
const { fakeBinding, wakerDouble } = require('./fixtures/fake-binding');

const FAST = { searchIntervalMs: 20, staleAfterMs: 300, intervalMs: 5 };
const NAMES = ['connected', 'disconnected', 'session', 'frame'];

// A poller over `fake` whose hooks emit each step under its own name, with
// every event recorded in order; polling on a timer unless asked.
function startPoller(t, fake, { errors = true, ...options } = {}) {
  const emitter = new EventEmitter();
  const events = [];
  const names = errors ? [...NAMES, 'error'] : NAMES;
  for (const name of names) emitter.on(name, (value) => events.push({ name, value }));
  const poller = createPoller({
    binding: fake.binding,
    emitter,
    waking: 'polling',
    ...FAST,
    ...options,
    hooks: {
      connected: (status, emit) => emit('connected', status),
      disconnected: (reason, emit) => emit('disconnected', reason),
      session(update, emit) {
        emit('session', update);
        return update.text;
      },
      frame: (frame, emit) => emit('frame', frame),
    },
  });
  t.after(() => poller.close());
  const of = (name) => events.filter((e) => e.name === name).map((e) => e.value);
  return { poller, emitter, events, of, ticks: () => of('frame').map((frame) => frame.tick), names: () => events.map((e) => e.name) };
}

async function until(condition, what, timeout = 3000) {
  const end = performance.now() + timeout;
  while (!condition()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(5);
  }
}

// Moves the block on a frame every 16 ms until the test ends.
function keepTicking(t, fake) {
  const timer = setInterval(() => fake.advance(), 16);
  t.after(() => clearInterval(timer));
  return () => clearInterval(timer);
}

test.describe('frames and the connection', () => {
  test('on connecting the session comes before the first frame, and each new frame comes once', async (t) => {
    const fake = fakeBinding();
    const run = startPoller(t, fake);
    await until(() => run.ticks().length === 1, 'the first frame');
    assert.deepEqual(run.names(), ['connected', 'session', 'frame']);
    assert.deepEqual(run.of('connected'), [{ available: true, connected: true }]);
    assert.deepEqual(run.of('session'), [{ text: 'A: 1\n', version: 1 }]);
    assert.equal(run.poller.session, 'A: 1\n', 'what the session hook returned is kept');
    for (let i = 0; i < 5; i++) {
      fake.advance();
      await sleep(40);
    }
    assert.deepEqual(run.ticks(), [1, 2, 3, 4, 5, 6]);
    assert.ok(fake.calls.readFrame > 12, `${fake.calls.readFrame} looks: frames were looked at more often than they came`);
    const [frame] = run.of('frame');
    assert.equal(frame.tickRate, 60);
    assert.equal(typeof frame.readAt, 'bigint');
    assert.equal(frame.snapshot, null, 'no snapshot unless one is wanted');
    assert.equal(fake.calls.getSnapshot, undefined);
    assert.deepEqual(run.poller.status, { available: true, connected: true, waking: 'polling', reason: 'requested' });
  });

  // Each way a simulator goes: said once with its reason, let go with
  // stop() where the module is attached, and the next one found, its text
  // handed on again though it reads the same.
  const endings = [
    { name: 'clears its connected bit', reason: 'notConnected', stops: true, end: (block) => { block.connected = false; }, back: (block) => { block.connected = true; } },
    { name: 'removes its block', reason: 'unavailable', stops: false, end: (block) => { block.available = false; }, back: (block) => { block.available = true; } },
    { name: 'stops moving its tick', reason: 'stale', stops: true, end: () => {}, back: () => {} },
  ];
  for (const ending of endings) {
    test(`a simulator that ${ending.name} is lost as '${ending.reason}', and found again`, async (t) => {
      const fake = fakeBinding();
      const run = startPoller(t, fake);
      const stopTicking = keepTicking(t, fake);
      await until(() => run.ticks().length >= 3, 'frames');
      if (ending.reason === 'stale') stopTicking();
      const stopsBefore = fake.calls.stop ?? 0;
      let stopsAtLoss = null;
      run.emitter.on('disconnected', () => { stopsAtLoss = fake.calls.stop ?? 0; });
      ending.end(fake.block);
      await until(() => stopsAtLoss !== null, 'the loss');
      assert.deepEqual(run.of('disconnected'), [ending.reason]);
      assert.equal(stopsAtLoss - stopsBefore, ending.stops ? 1 : 0, 'let go with stop() when attached');
      assert.equal(run.poller.connected, false);
      assert.equal(run.poller.session, null);
      if (ending.reason === 'stale') {
        // The frozen block stays lost until its tick moves.
        await sleep(3 * FAST.staleAfterMs);
        assert.equal(run.of('connected').length, 1);
        assert.match(run.poller.status.message, /^stale: its tick has not moved for 300 ms$/);
        keepTicking(t, fake);
      }
      ending.back(fake.block);
      await until(() => run.of('connected').length === 2, 'the simulator found again');
      await until(() => run.of('frame').length > run.of('session').length, 'a frame after it');
      const names = run.names().filter((name) => name !== 'frame');
      assert.deepEqual(names, ['connected', 'session', 'disconnected', 'connected', 'session']);
    });
  }

  test('a block that never says it is connected is let go every staleAfterMs and never taken up', async (t) => {
    const fake = fakeBinding({ connected: false });
    const run = startPoller(t, fake, { staleAfterMs: 100, searchIntervalMs: 10 });
    keepTicking(t, fake);
    await sleep(700);
    assert.deepEqual(run.events, []);
    assert.ok(fake.calls.stop >= 2, `let go ${fake.calls.stop} times in 700 ms`);
    assert.equal(fake.calls.readFrame, undefined, 'no frame is read from it');
    assert.deepEqual(run.poller.status, { available: true, connected: false, message: 'iRacing not connected.', waking: 'polling', reason: 'requested' });
  });

  test('searching backs off to eight times searchIntervalMs, and starts again fast after a loss', async (t) => {
    const fake = fakeBinding({ available: false });
    const looks = [];
    const { getStatus } = fake.binding;
    fake.binding.getStatus = () => {
      looks.push(performance.now());
      return getStatus();
    };
    const run = startPoller(t, fake, { searchIntervalMs: 40 });
    await sleep(1300);
    // At 0, 40, 120, 280, 600, 920 and 1240 ms (a fixed interval: 33 looks).
    const gaps = looks.slice(1).map((at, i) => at - looks[i]);
    const expected = [40, 80, 160, 320, 320, 320];
    gaps.slice(0, expected.length).forEach((gap, i) => assert.ok(gap >= expected[i] - 2, `gap ${i} of ${gap.toFixed(1)} ms: ${gaps.map(Math.round)}`));
    assert.ok(looks.length >= 4 && looks.length <= 9, `${looks.length} looks in 1.3 s`);
    fake.block.available = true;
    await until(() => run.poller.connected, 'the block found', 2000);
    fake.block.available = false;
    await until(() => run.of('disconnected').length === 1, 'the loss');
    const lostAt = performance.now();
    const count = looks.length;
    await until(() => looks.length > count, 'a look after the loss');
    assert.ok(looks.at(-1) - lostAt < 40 + 60, `the first look after the loss came ${(looks.at(-1) - lostAt).toFixed(0)} ms later`);
  });
});

// Polling keeps in step with the block's frames: its first look for a
// frame comes when the frame is due, at the pace the block's ticks show
// (here faster than its tick rate says), so nearly every look finds one;
// and a pause does not make it look late once frames come again.
test.describe('polling in step with the frames', () => {
  test('the frames of a block written faster than its tick rate, at under two looks a frame, through a pause', async (t) => {
    const fake = fakeBinding();
    const run = startPoller(t, fake, { staleAfterMs: 2000 });
    await until(() => run.ticks().length === 1, 'the first frame');
    const ticking = (ms, count) => new Promise((resolve) => {
      let left = count;
      const timer = setInterval(() => {
        fake.advance();
        if (--left === 0) {
          clearInterval(timer);
          resolve();
        }
      }, ms);
    });
    await ticking(10, 40);
    await sleep(30);
    const learned = run.ticks().length;
    const looks = fake.calls.readFrame;
    await ticking(10, 60);
    await sleep(30);
    // Looking at the tick rate's pace (16.7 ms) finds some three in four;
    // a loaded machine may make a look late now and then.
    assert.ok(run.ticks().length - learned >= 54, `${run.ticks().length - learned} of 60 frames once the pace is known`);
    const perFrame = (fake.calls.readFrame - looks) / 60;
    assert.ok(perFrame < 2, `${perFrame.toFixed(2)} looks a frame`);
    await sleep(300);
    const beforePause = run.ticks().length;
    await ticking(10, 30);
    await sleep(30);
    assert.ok(run.ticks().length - beforePause >= 27, `${run.ticks().length - beforePause} of 30 frames after a pause`);
    assert.deepEqual(run.ticks(), [...new Set(run.ticks())].sort((a, b) => a - b), 'each frame once, in order');
  });
});

test.describe('the session text', () => {
  test('the counter is read at every look, the text only when it moved, and handed on only when it changed', async (t) => {
    const fake = fakeBinding();
    const run = startPoller(t, fake);
    keepTicking(t, fake);
    await sleep(300);
    assert.equal(fake.calls.getSessionInfo, 1, 'read once, on connecting');
    assert.ok(fake.calls.getSessionInfoVersion >= fake.calls.readFrame - 1, 'the counter at every look');
    fake.setSession('A: 2\n');
    await until(() => run.of('session').length === 2, 'the new text');
    assert.equal(fake.calls.getSessionInfo, 2);
    // The counter moves, the text stays: read, not handed on.
    fake.setSession('A: 2\n');
    await until(() => fake.calls.getSessionInfo === 3, 'the text read again');
    await sleep(100);
    assert.deepEqual(run.of('session'), [{ text: 'A: 1\n', version: 1 }, { text: 'A: 2\n', version: 2 }]);
  });

  test('a text that comes with a frame is handed on before it', async (t) => {
    const fake = fakeBinding();
    const run = startPoller(t, fake);
    await until(() => run.ticks().length === 1, 'the first frame');
    for (let i = 2; i <= 4; i++) {
      fake.setSession(`A: ${i}\n`);
      fake.advance();
      await until(() => run.ticks().length === i, `frame ${i}`);
    }
    assert.deepEqual(run.names(), ['connected', 'session', 'frame', 'session', 'frame', 'session', 'frame', 'session', 'frame']);
  });

  test('without a counter the text is read at most every sessionIntervalMs, and has no version', async (t) => {
    const fake = fakeBinding();
    delete fake.binding.getSessionInfoVersion;
    const run = startPoller(t, fake, { sessionIntervalMs: 100 });
    keepTicking(t, fake);
    await sleep(650);
    assert.ok(fake.calls.getSessionInfo >= 3 && fake.calls.getSessionInfo <= 8, `${fake.calls.getSessionInfo} reads in 650 ms`);
    assert.deepEqual(run.of('session'), [{ text: 'A: 1\n', version: null }]);
  });
});

test.describe('snapshots', () => {
  test('read only when wanted, once per new SessionTime, even when the block moved on before the read', async (t) => {
    const fake = fakeBinding();
    let wanted = false;
    const run = startPoller(t, fake, { wantSnapshot: () => wanted });
    await until(() => run.ticks().length === 1, 'the first frame');
    assert.equal(fake.calls.getSnapshot, undefined);
    wanted = true;
    fake.advance();
    const second = fake.block.sessionTime;
    await until(() => run.ticks().length === 2, 'frame 2');
    // The snapshot of frame 3 is read when frame 4 is already there; at
    // frame 4 the same SessionTime is not handed on again.
    fake.advance();
    const ahead = fake.block.sessionTime + 1 / 60;
    fake.block.snapshotTime = ahead;
    await until(() => run.ticks().length === 3, 'frame 3');
    fake.advance();
    await until(() => run.ticks().length === 4, 'frame 4');
    const snapshots = run.of('frame').map((frame) => frame.snapshot?.data.SessionTime ?? null);
    assert.deepEqual(snapshots, [null, second, ahead, null]);
    assert.equal(fake.calls.getSnapshot, 3);
  });
});

test.describe('a native call that fails', () => {
  // Each function the poll of a connecting block calls, failing once: the
  // poll emits the error alone and changes nothing, and the next poll does
  // it all, once.
  for (const name of ['getStatus', 'readFrame', 'getLayout', 'getSessionInfoVersion', 'getSessionInfo', 'getSnapshot']) {
    test(`${name} failing: the error alone, then the poll again from where it was`, async (t) => {
      const fake = fakeBinding();
      const failure = new Error(`${name} failed`);
      fake.block.failing.set(name, failure);
      const run = startPoller(t, fake, { wantSnapshot: () => true });
      await until(() => run.ticks().length === 1, 'the first frame');
      await sleep(50);
      assert.deepEqual(run.names(), ['error', 'connected', 'session', 'frame']);
      assert.equal(run.events[0].value, failure);
      assert.equal(run.of('frame')[0].snapshot.data.SessionTime, fake.block.sessionTime);
    });
  }

  test('without an error listener nothing is emitted for it and the poll goes on', async (t) => {
    const fake = fakeBinding();
    fake.block.failing.set('readFrame', new Error('readFrame failed'));
    const run = startPoller(t, fake, { errors: false });
    await until(() => run.ticks().length === 1, 'the first frame');
    assert.deepEqual(run.names(), ['connected', 'session', 'frame']);
  });
});

test.describe('waking', () => {
  test('woken by the event, each signal is a look at once and the timer looks only after a quiet block', async (t) => {
    const fake = fakeBinding();
    const double = wakerDouble();
    const run = startPoller(t, fake, { waking: 'event', createWaker: double.createWaker, statusIntervalMs: 1000 });
    assert.equal(double.open().length, 1);
    assert.equal(double.wakers[0].binding, fake.binding);
    await until(() => run.ticks().length === 1, 'the first frame');
    const looks = fake.calls.readFrame;
    for (let i = 2; i <= 6; i++) {
      fake.advance();
      double.signal();
      // The look and its events come inside the signal.
      assert.equal(run.ticks().length, i);
      await sleep(20);
    }
    assert.equal(fake.calls.readFrame, looks + 5, 'no look but the signalled ones');
    assert.deepEqual(run.poller.status, { available: true, connected: true, waking: 'event' });
  });

  // The waker wakes a reader of a silent publisher once a tick by its
  // wait's bound (signal(false)); the count starts at its first call.
  test(`a publisher whose tick runs ${SILENT_TICKS} ticks from the waker's first call without a signal is polled instead, and said so`, async (t) => {
    const fake = fakeBinding();
    const double = wakerDouble();
    const run = startPoller(t, fake, { waking: 'event', createWaker: double.createWaker, statusIntervalMs: 30 });
    await until(() => run.ticks().length === 1, 'the first frame');
    // Ticks before the waker's first call, and the timer's looks, do not count.
    fake.advance(SILENT_TICKS);
    await sleep(100);
    double.signal(false);
    for (let i = 1; i < SILENT_TICKS; i++) {
      fake.advance();
      double.signal(false);
    }
    await sleep(100);
    assert.equal(run.poller.status.waking, 'event', `${SILENT_TICKS - 1} ticks without a signal`);
    fake.advance(1);
    double.signal(false);
    assert.deepEqual(run.poller.status, { available: true, connected: true, waking: 'polling', reason: 'silent' });
    assert.equal(double.open().length, 0, 'the waker is closed');
    // Polled now: every frame comes without a signal.
    const seen = run.ticks().length;
    for (let i = 0; i < 10; i++) {
      fake.advance();
      await sleep(25);
    }
    assert.equal(run.ticks().length, seen + 10);
    // The next block may signal: the waker is opened again when this one goes.
    fake.block.available = false;
    await until(() => run.of('disconnected').length === 1, 'the loss');
    assert.equal(double.open().length, 1);
    assert.equal(run.poller.status.waking, 'event');
  });

  // The waker finds a block that appeared on its own, within half a second:
  // until it calls, the frames are polled for as without it.
  test('until the waker\'s first call for a block, its frames are polled for', async (t) => {
    const fake = fakeBinding();
    const double = wakerDouble();
    const run = startPoller(t, fake, { waking: 'event', createWaker: double.createWaker, statusIntervalMs: 1000 });
    await until(() => run.ticks().length === 1, 'the first frame');
    for (let i = 0; i < 10; i++) {
      fake.advance();
      await sleep(25);
    }
    assert.equal(run.ticks().length, 11, 'every frame without a wake');
    // Woken once, the timer looks only after a quiet block.
    double.signal();
    const looks = fake.calls.readFrame;
    fake.advance();
    await sleep(200);
    assert.equal(fake.calls.readFrame, looks, 'no look without a wake');
    assert.equal(run.ticks().length, 11);
    double.signal();
    assert.equal(run.ticks().length, 12);
  });

  // An event that wakes one waiter of many gives this reader only some of
  // the signals; the waker's bound finds the other ticks.
  test('a publisher whose signals reach this reader now and then stays woken by the event', async (t) => {
    const fake = fakeBinding();
    const double = wakerDouble();
    const run = startPoller(t, fake, { waking: 'event', createWaker: double.createWaker, statusIntervalMs: 30 });
    await until(() => run.ticks().length === 1, 'the first frame');
    for (let i = 1; i <= SILENT_TICKS * 4; i++) {
      fake.advance();
      double.signal(i === SILENT_TICKS - 1);
    }
    await sleep(100);
    assert.deepEqual(run.poller.status, { available: true, connected: true, waking: 'event' });
    assert.equal(run.ticks().length, SILENT_TICKS * 4 + 1, 'every tick read as it was woken');
    assert.equal(double.open().length, 1);
  });

  const unwoken = [
    { name: 'waking: polling', options: { waking: 'polling' }, reason: 'requested', wakers: 0 },
    { name: 'no event here', options: { waking: 'event', available: false }, reason: 'unsupported', wakers: 0 },
    { name: 'the default, with a module that has no waitForData', options: {}, reason: 'unsupported', wakers: null },
  ];
  for (const { name, options, reason, wakers } of unwoken) {
    test(`polling for ${name}`, async (t) => {
      const fake = fakeBinding();
      const double = wakerDouble({ available: options.available ?? true });
      const chosen = Object.hasOwn(options, 'waking') ? { waking: options.waking, createWaker: double.createWaker } : { waking: undefined };
      const run = startPoller(t, fake, chosen);
      if (wakers !== null) assert.equal(double.wakers.length, wakers);
      assert.deepEqual(run.poller.status, { available: false, connected: false, waking: 'polling', reason });
      keepTicking(t, fake);
      await until(() => run.ticks().length >= 5, 'frames by polling');
    });
  }

  test('close() closes the waker and ends every look', async (t) => {
    const fake = fakeBinding();
    const double = wakerDouble();
    const run = startPoller(t, fake, { waking: 'event', createWaker: double.createWaker });
    keepTicking(t, fake);
    await until(() => run.ticks().length === 1, 'the first frame');
    run.poller.close();
    assert.equal(double.open().length, 0);
    const calls = { ...fake.calls };
    double.wakers[0].onData();
    await sleep(300);
    assert.deepEqual(fake.calls, calls);
    assert.equal(run.ticks().length, 1);
  });
});

// The same in the watcher and the hub: a listener that throws at every
// frame reaches the event loop as an uncaught exception, every time, and
// the poll goes on at the simulator's rate; it is never an `error` event.
test.describe('a listener that throws', () => {
  const child = path.join(__dirname, 'fixtures', 'throwing-listener.js');
  const run = (adapter, handled, waking) => spawnSync(process.execPath, [child, adapter, handled ? 'handled' : 'unhandled', waking],
    { encoding: 'utf8', timeout: 20000 });
  for (const [adapter, waking] of [['watcher', 'polling'], ['hub', 'polling'], ['watcher', 'event'], ['hub', 'event']]) {
    test(`from the ${adapter} ${waking === 'event' ? 'woken by the event' : 'polling'}: an uncaught exception per frame, and the next frame on time`, () => {
      const result = run(adapter, true, waking);
      assert.equal(result.status, 0, result.stderr);
      const report = JSON.parse(result.stdout.trim().split('\n').at(-1));
      assert.deepEqual(report.errors, [], 'no error event');
      assert.deepEqual(report.caught, ['listener connected', ...report.thrown.map((n) => `listener ${n}`)], 'each exception as it was thrown');
      assert.equal(report.sessions, 1, 'the events after a throw are still emitted');
      assert.ok(report.thrown.length >= report.written * 0.8, `${report.thrown.length} frames of ${report.written}`);
      assert.ok(report.longestGapMs < 120, `a gap of ${report.longestGapMs} ms between frames`);
    });
    test(`from the ${adapter} ${waking === 'event' ? 'woken by the event' : 'polling'}: without a handler, the process ends with the listener's error`, () => {
      const result = run(adapter, false, waking);
      assert.equal(result.status, 1);
      assert.match(result.stderr, /Error: listener connected\b/);
    });
  }
});

// The watcher and the hub over the module's own data waker: against a
// block published in this process, which signals each frame or never, and
// beside the stand-in in another process.
test.describe('with the module\'s data waker', () => {
  const native = require('../../lib/load-binary').loadBinary('irsdk.node');
  const { startBlock } = require('./fixtures/stepped-block');
  const { createWatcher } = require('../../lib/watcher');
  const { createTelemetryHub } = require('../../lib/serve/telemetry-hub');
  const { startCommand } = require('./processes');

  // Each adapter over `binding`: its event for a new frame, and its status.
  const ADAPTERS = {
    watcher: (binding, waking) => {
      const source = createWatcher({ binding, waking, variables: ['SessionTime'] });
      return { source, frameEvent: 'telemetry', connectedEvent: 'connected', status: () => source.status };
    },
    hub: (binding, waking) => {
      const source = createTelemetryHub({ binding, waking });
      return { source, frameEvent: 'frame', connectedEvent: 'status', status: () => source.waking };
    },
  };

  // Opens `adapter` over the module with its readFrame calls counted, and
  // notes each frame's tick and the status at it.
  function open(t, adapter, waking) {
    const counts = { readFrame: 0 };
    const binding = { ...native, readFrame: (target) => { counts.readFrame += 1; return native.readFrame(target); } };
    const reader = ADAPTERS[adapter](binding, waking);
    const ticks = [];
    const statuses = [];
    reader.source.on(reader.frameEvent, ({ tick }) => {
      ticks.push(tick);
      statuses.push(reader.status());
    });
    t.after(() => {
      reader.source.close();
      native.stop();
    });
    const connected = once(reader.source, reader.connectedEvent, { signal: AbortSignal.timeout(10000) });
    return { ...reader, counts, ticks, statuses, connected };
  }

  function publishBlock(t, options) {
    const live = startBlock({ sessionTime: 0, sessionInfo: 'A: 1\n', ...options });
    t.after(() => live.remove());
    return live;
  }

  // Writes `count` frames, `gapOf(i)` ms apart.
  async function writeFrames(live, count, gapOf) {
    for (let i = 1; i <= count; i++) {
      await sleep(gapOf(i));
      live.frame(i / 60);
    }
    await sleep(50);
  }

  const consecutive = (ticks) => ticks.every((tick, i) => i === 0 || tick === ticks[i - 1] + 1);

  // At uneven gaps a poll cannot know when the next frame is due, and looks
  // again and again; woken by the event, each frame is one look.
  for (const adapter of Object.keys(ADAPTERS)) {
    test(`the ${adapter} woken by the event looks once a frame at uneven gaps, where polling looks again and again`, async (t) => {
      const FRAMES = 30;
      const gapOf = (i) => 20 + ((i * 17) % 41);
      const looksPerFrame = {};
      for (const waking of ['event', 'polling']) {
        const live = publishBlock(t);
        const reader = open(t, adapter, waking);
        await reader.connected;
        await sleep(100);
        const before = { looks: reader.counts.readFrame, frames: reader.ticks.length };
        await writeFrames(live, FRAMES, gapOf);
        assert.equal(reader.ticks.length - before.frames, FRAMES, `${waking}: every frame`);
        assert.ok(consecutive(reader.ticks), `${waking}: ticks ${reader.ticks}`);
        assert.equal(reader.statuses.at(-1).waking, waking);
        looksPerFrame[waking] = (reader.counts.readFrame - before.looks) / FRAMES;
        reader.source.close();
        live.remove();
        native.stop();
      }
      t.diagnostic(`looks a frame: ${JSON.stringify(looksPerFrame)}`);
      assert.ok(looksPerFrame.event <= 1.25, `${looksPerFrame.event} looks a frame woken by the event`);
      assert.ok(looksPerFrame.polling >= 3, `${looksPerFrame.polling} looks a frame polling`);
    });

    test(`the ${adapter} over a publisher that never signals falls back to polling, says so, and misses no frame`, async (t) => {
      const live = publishBlock(t, { signals: false });
      const reader = open(t, adapter);
      await reader.connected;
      assert.equal(reader.status().waking, 'event');
      const FRAMES = SILENT_TICKS + 40;
      await writeFrames(live, FRAMES, () => 16);
      assert.deepEqual(reader.status(), { available: true, connected: true, waking: 'polling', reason: 'silent' });
      // Until then the waker's bound found the ticks, a tick period apart
      // at most, so that a frame may be covered by the next; then polled,
      // every frame.
      const fellBack = reader.statuses.findIndex((status) => status.waking === 'polling');
      const ticksBefore = reader.ticks[fellBack] - reader.ticks[0];
      assert.ok(ticksBefore >= SILENT_TICKS && ticksBefore <= SILENT_TICKS + 20, `polling after ${ticksBefore} ticks`);
      assert.ok(fellBack >= ticksBefore * 0.85, `${fellBack} frames of ${ticksBefore} seen before`);
      assert.ok(consecutive(reader.ticks.slice(fellBack)), `ticks ${reader.ticks.slice(fellBack)}`);
      assert.equal(reader.ticks.at(-1), live.tick);
    });
  }

  // Two readers in this process beside the stand-in, which signals every
  // tick: each sees every tick (a tick may be covered by the next on a
  // loaded machine), woken by the event throughout.
  test('the watcher and the hub beside the stand-in: woken by the event throughout, each tick seen', async (t) => {
    native.stop();
    const sim = startCommand('irsdk-sim', ['--duration', '30', '--quiet']);
    t.after(() => sim.stop());
    const readers = ['watcher', 'hub'].map((adapter) => ({ adapter, ...open(t, adapter) }));
    await Promise.all(readers.map((reader) => reader.connected));
    await sleep(2500);
    for (const { adapter, ticks, statuses, status } of readers) {
      assert.ok(ticks.length > SILENT_TICKS * 2, `${adapter}: ${ticks.length} frames`);
      assert.ok(ticks.every((tick, i) => i === 0 || tick > ticks[i - 1]), `${adapter}: a tick twice or out of order`);
      const span = ticks.at(-1) - ticks[0] + 1;
      assert.ok(ticks.length >= span * 0.9, `${adapter}: ${ticks.length} of ${span} ticks`);
      assert.deepEqual(statuses.filter((s) => s.waking !== 'event'), [], `${adapter}: polled`);
      assert.equal(status().waking, 'event');
    }
  });
});
