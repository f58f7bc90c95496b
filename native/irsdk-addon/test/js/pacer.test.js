'use strict';
// The one clock of the stand-in and the replays, on a clock of the test's
// own: steps keep to the clock whatever the timers do, a stall of more than
// a second starts the clock anew, speed divides the gaps, and stop and the
// duration end it.
const test = require('node:test');
const assert = require('node:assert/strict');

const { startPacer, MAX_LAG_MS, SLICE_MS } = require('../../lib/sim/pacer');

// A clock whose time moves only when the test says: run(ms) fires the timers
// that come due on the way, each `late` ms after its time (as a busy event
// loop fires them). Steps may move the time too (clock.now += ...).
function fakeClock({ late = 0 } = {}) {
  let time = 1000;
  let timers = [];
  let id = 0;
  const settle = () => new Promise((resolve) => setImmediate(resolve));
  const clock = {
    now: () => time,
    advance(ms) { time += ms; },
    setTimeout(callback, ms) {
      timers.push({ at: time + ms + late, callback, id: ++id });
      return id;
    },
    clearTimeout(which) { timers = timers.filter((timer) => timer.id !== which); },
    get pending() { return timers.length; },
    // Runs the clock to `until` (absolute), firing due timers in order.
    async runTo(until) {
      await settle();
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        const next = timers[0];
        if (next === undefined || next.at > until) break;
        timers.shift();
        time = Math.max(time, next.at);
        next.callback();
        await settle();
      }
      time = Math.max(time, until);
      await settle();
    },
  };
  return clock;
}

// A pacer whose every step notes the clock's time and gives `gap`.
function recordingPacer(clock, { gap = 10, ...options } = {}) {
  const times = [];
  const pacer = startPacer({ clock, step: () => { times.push(clock.now() - 1000); return typeof gap === 'function' ? gap(times.length) : gap; }, ...options });
  return { pacer, times };
}

test('steps keep to the clock, not to the timers: late timers never make them drift', async () => {
  for (const late of [0, 3, 9]) {
    const clock = fakeClock({ late });
    const { pacer, times } = recordingPacer(clock, { gap: 10 });
    await clock.runTo(1000 + 1000);
    pacer.stop();
    assert.deepEqual(await pacer.done, { steps: times.length }, `late ${late}`);
    // Each step comes at its time or, after a late timer, as soon as the
    // timer fires; the next one is due by the clock, not by the last step.
    times.forEach((time, n) => assert.ok(time >= 10 * n && time <= 10 * n + late, `late ${late}: step ${n} at ${time}`));
    assert.ok(times.length >= 100 && times.length <= 101, `late ${late}: ${times.length} steps in a second of 10 ms steps`);
  }
});

test('speed divides the recorded gaps, and each step gives its own gap', async () => {
  const cases = [
    [1, 20, [0, 20, 40, 60, 80, 100]],
    [2, 20, [0, 10, 20, 30, 40, 50]],
    [0.5, 20, [0, 40, 80]],
    // A recording's own gaps: 5, 10, 15, ... recorded milliseconds.
    [1, (n) => 5 * n, [0, 5, 15, 30, 50, 75, 105]],
  ];
  for (const [speed, gap, expected] of cases) {
    const clock = fakeClock();
    const { pacer, times } = recordingPacer(clock, { gap, speed });
    await clock.runTo(1000 + expected.at(-1));
    pacer.stop();
    await pacer.done;
    assert.deepEqual(times, expected, `speed ${speed}`);
  }
});

// The times of the steps of a pacer of `gap` ms whose step n (from 0)
// stalls the process for `stall` ms, run until `until`.
async function stalledTimes({ gap, stalling, stall, until }) {
  const clock = fakeClock();
  const { pacer, times } = recordingPacer(clock, {
    gap: (n) => {
      if (n === stalling + 1) clock.advance(stall);
      return gap;
    },
  });
  await clock.runTo(1000 + until);
  pacer.stop();
  await pacer.done;
  return times;
}

test('after a stall of more than a second the clock starts anew; a shorter one is caught up at once', async () => {
  // The step at 20 stalls for five seconds: one step right after it, not
  // the 500 it missed, and the steps after it keep their gaps from there.
  const long = await stalledTimes({ gap: 10, stalling: 2, stall: 5000, until: 5100 });
  assert.deepEqual(long.slice(0, 7), [0, 10, 20, 5020, 5030, 5040, 5050]);
  assert.ok(long.slice(3).every((time, i) => time === 5020 + 10 * i), 'nothing rushed out');
  // The step at 200 stalls for 900 ms: the steps due at 300 to 1100, missed
  // during the stall, run at once; then the clock goes on as it was.
  const short = await stalledTimes({ gap: 100, stalling: 2, stall: MAX_LAG_MS - 100, until: 1200 });
  assert.deepEqual(short, [0, 100, 200, ...Array(9).fill(1100), 1200]);
});

test('catching up gives the event loop a turn every slice, also after a stall', async () => {
  const clock = fakeClock();
  // Each step takes 7 ms and asks for the next 1 ms later: always behind,
  // and a second behind every 170 steps or so.
  let inSlice = 0;
  let longest = 0;
  let turns = 0;
  const setTimer = clock.setTimeout;
  clock.setTimeout = (callback, ms) => {
    turns += 1;
    inSlice = 0;
    return setTimer(callback, ms);
  };
  const pacer = startPacer({
    clock,
    step: () => {
      clock.advance(7);
      inSlice += 7;
      longest = Math.max(longest, inSlice);
      return 1;
    },
  });
  await clock.runTo(1000 + 3000);
  pacer.stop();
  await pacer.done;
  assert.ok(turns > 3000 / (SLICE_MS + 7), `${turns} turns in 3 s`);
  assert.ok(longest <= SLICE_MS + 7, `${longest} ms of steps without a turn`);
});

test('stop, the duration, the delay, a step that ends and a step that throws end the pacer', async (t) => {
  await t.test('stop during a wait ends it at once', async () => {
    const clock = fakeClock();
    const { pacer, times } = recordingPacer(clock, { gap: 1000 });
    await clock.runTo(1000 + 10);
    pacer.stop();
    assert.deepEqual(await pacer.done, { steps: 1 });
    assert.equal(clock.pending, 0, 'no timer left');
    await clock.runTo(1000 + 5000);
    assert.deepEqual(times, [0]);
  });
  await t.test('stop during a step ends it once the step is done', async () => {
    const clock = fakeClock();
    let release;
    const steps = [];
    const pacer = startPacer({
      clock,
      step: () => new Promise((resolve) => {
        steps.push(clock.now() - 1000);
        release = () => resolve(10);
      }),
    });
    await clock.runTo(1000);
    pacer.stop();
    release();
    assert.deepEqual(await pacer.done, { steps: 1 });
    assert.deepEqual(steps, [0]);
  });
  await t.test('the duration: the last step is the first to reach it', async () => {
    for (const [duration, expected] of [[30, [10, 20, 30]], [35, [10, 20, 30, 40]], [0, [10]]]) {
      const clock = fakeClock();
      const { pacer, times } = recordingPacer(clock, { gap: 10, delay: 10, duration });
      await clock.runTo(1000 + 200);
      assert.deepEqual(await pacer.done, { steps: expected.length }, `duration ${duration}`);
      assert.deepEqual(times, expected, `duration ${duration}: the first step after the delay`);
    }
  });
  await t.test('a duration of whole periods of 1000 / hz ends after as many steps, however long', async () => {
    for (const [hz, seconds] of [[60, 7.5], [60, 600], [7, 3], [1000, 30]]) {
      const clock = fakeClock();
      const period = 1000 / hz;
      const pacer = startPacer({ clock, step: () => period, delay: period, duration: seconds * 1000 });
      await clock.runTo(1000 + seconds * 1000 + 10 * period);
      assert.deepEqual(await pacer.done, { steps: Math.round(hz * seconds) }, `${seconds} s at ${hz} Hz`);
    }
  });
  await t.test('a step that gives null is the last', async () => {
    const clock = fakeClock();
    const { pacer, times } = recordingPacer(clock, { gap: (n) => (n === 3 ? null : 10) });
    await clock.runTo(1000 + 200);
    assert.deepEqual(await pacer.done, { steps: 3 });
    assert.deepEqual(times, [0, 10, 20]);
  });
  await t.test('a step that throws rejects done with its error; a step that gives no number is refused', async () => {
    const clock = fakeClock();
    const failure = new Error('the file went bad');
    const thrower = assert.rejects(startPacer({ clock, step: () => { throw failure; } }).done, (error) => error === failure);
    await clock.runTo(1000);
    await thrower;
    for (const gap of [undefined, -1, NaN, Infinity, '10']) {
      const wrong = assert.rejects(startPacer({ clock, step: () => gap }).done, RangeError, String(gap));
      await clock.runTo(clock.now());
      await wrong;
    }
  });
});

test('a pause longer than a timer can take is waited in pieces, not skipped', async () => {
  const clock = fakeClock();
  const days = 30 * 24 * 3600e3;
  const { pacer, times } = recordingPacer(clock, { gap: days });
  await clock.runTo(1000 + days - 1);
  assert.deepEqual(times, [0], 'not yet');
  await clock.runTo(1000 + days);
  pacer.stop();
  await pacer.done;
  assert.deepEqual(times, [0, days]);
});

test('a pacer is refused a bad speed, delay or duration', () => {
  const step = () => 1;
  for (const options of [{ speed: 0 }, { speed: -1 }, { speed: Infinity }, { delay: -1 }, { duration: -5 }, { step: 'no' }]) {
    assert.throws(() => startPacer({ step, ...options }), /must be/, JSON.stringify(options));
  }
});
