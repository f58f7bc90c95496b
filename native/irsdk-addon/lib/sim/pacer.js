'use strict';
// The one clock of the stand-in and the replays: it calls a step function
// (publish one frame) when each step is due, keeping to the clock rather
// than to the time the steps and the timers take.
//
// Each step returns how many recorded milliseconds the next one comes
// after it (1000 / hz for the stand-in; a recording's own gaps for a
// replay), or null when there is none; step n is due `recorded / speed`
// milliseconds of our clock after the start. The one rule for a stall: a
// step due more than MAX_LAG_MS ago (a stalled process, a suspended
// laptop) makes the clock start anew from now, rather than rush out every
// step it missed; a step due less long ago runs at once. Catching up keeps
// giving the event loop a turn every SLICE_MS.

// Behind by more than this, the clock starts anew.
const MAX_LAG_MS = 1000;
// Steps that are due run one after another for at most this long before a
// timer gives the event loop a turn.
const SLICE_MS = 50;
// setTimeout takes a longer delay for 1 ms: a long pause waits in steps.
const MAX_TIMER_MS = 2 ** 31 - 1;
// Timers count whole milliseconds from the event loop's last look at the
// clock, so one fires up to a millisecond before the time it was set for
// (more after a long step): a step due within this is run, not waited for
// with a second timer.
const TIMER_SLACK_MS = 1;

const SYSTEM_CLOCK = { now: () => performance.now(), setTimeout, clearTimeout };

// Options:
//   step       () -> gap | null, or a promise of one: publishes one frame
//   speed      recorded milliseconds per millisecond of the clock (1)
//   delay      recorded milliseconds before the first step (0)
//   duration   recorded milliseconds after which no step runs (none): the
//              last step is the first whose time reaches it
//   clock      { now(), setTimeout, clearTimeout } (the system's)
// Returns { stop(), done }: `done` resolves to { steps } once the pacer
// ends (no next step, the duration reached, or stop()); it rejects with the
// error a step threw. stop() during a step ends the pacer once the step
// is done.
function startPacer({ step, speed = 1, delay = 0, duration, clock = SYSTEM_CLOCK }) {
  if (typeof step !== 'function') throw new TypeError('step must be a function');
  if (!(Number.isFinite(speed) && speed > 0)) throw new RangeError('speed must be a number above 0');
  if (!(Number.isFinite(delay) && delay >= 0)) throw new RangeError('delay must be a number of milliseconds from 0');
  if (duration !== undefined && !(duration >= 0)) throw new RangeError('duration must be a number of milliseconds from 0');
  let startedAt = clock.now();
  let sliceStart = startedAt;
  let recorded = delay; // recorded time of the next step
  // What the sum of the gaps lost to rounding: the stand-in's 1000 / hz
  // added up over a run stays that many periods exactly, so that a
  // duration of 7.5 s at 60 Hz is 450 frames, not 451.
  let lost = 0;
  let steps = 0;
  let stopped = false;
  let timer = null;
  let wake = null;

  const sleep = (ms) => new Promise((resolve) => {
    wake = resolve;
    timer = clock.setTimeout(resolve, Math.min(ms, MAX_TIMER_MS));
  });

  // Resolves once the next step is due, or the pacer stopped.
  async function due() {
    for (;;) {
      if (stopped) return;
      const now = clock.now();
      const at = startedAt + recorded / speed;
      if (now - at > MAX_LAG_MS) {
        startedAt = now - recorded / speed;
        return;
      }
      if (at - now < TIMER_SLACK_MS && now - sliceStart < SLICE_MS) return;
      await sleep(Math.max(0, at - now));
      timer = null;
      sliceStart = clock.now();
    }
  }

  async function run() {
    for (;;) {
      await due();
      if (stopped) break;
      const gap = await step();
      steps += 1;
      if (gap === null || stopped || (duration !== undefined && recorded >= duration)) break;
      if (!(typeof gap === 'number' && gap >= 0 && gap < Infinity)) throw new RangeError(`a step gave ${gap}, not a number of milliseconds from 0`);
      const add = gap - lost;
      const sum = recorded + add;
      lost = (sum - recorded) - add;
      recorded = sum;
    }
    stopped = true;
    return { steps };
  }

  const done = run();
  return {
    done,
    stop() {
      stopped = true;
      if (timer !== null) clock.clearTimeout(timer);
      timer = null;
      wake?.();
    },
  };
}

module.exports = { startPacer, MAX_LAG_MS, SLICE_MS };
