'use strict';
// Timing: a function and its floor measured in alternating samples of one
// run, so that a machine that drifts (frequency, other load) moves both.

// Each sample times `batch` calls, long enough that the clock's own cost
// (tens of nanoseconds) plays no part; the sample is the mean per call.
const SAMPLE_TARGET_NS = 20000;

// Results go here so that the calls cannot be optimised away.
let sink; // eslint-disable-line no-unused-vars

function timeCalls(fn, batch) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < batch; i += 1) sink = fn();
  return Number(process.hrtime.bigint() - start) / batch;
}

function percentile(sorted, p) {
  const rank = Math.min(sorted.length - 1, Math.max(0, Math.ceil(p * sorted.length) - 1));
  return sorted[rank];
}

function summarise(samples) {
  const sorted = Float64Array.from(samples).sort();
  return { median: percentile(sorted, 0.5), p99: percentile(sorted, 0.99) };
}

// Alternates samples of `a` and `b` (which one goes first switches every
// round) for about `budgetMs` in all. `prepare(which)`, when given, runs
// before every call of 'a' or 'b' outside the timed region, and each
// sample is then a single call.
function compare(a, b, { budgetMs, prepare }) {
  let batch = 1;
  const sample = prepare
    ? (fn, which) => { prepare(which); return timeCalls(fn, 1); }
    : (fn) => timeCalls(fn, batch);

  // Warm-up, which also estimates the cost of the slower of the two.
  let slowest = 0;
  for (const [fn, which] of [[a, 'a'], [b, 'b']]) {
    const first = sample(fn, which);
    const calls = Math.max(3, Math.min(500, Math.floor((budgetMs * 1e5) / first)));
    let total = 0;
    for (let i = 0; i < calls; i += 1) total += sample(fn, which);
    slowest = Math.max(slowest, total / calls);
  }
  if (!prepare) batch = Math.max(1, Math.ceil(SAMPLE_TARGET_NS / slowest));
  const rounds = Math.max(21, Math.min(200000, Math.floor((budgetMs * 1e6) / (2 * batch * slowest))));

  const timesA = new Float64Array(rounds);
  const timesB = new Float64Array(rounds);
  for (let r = 0; r < rounds; r += 1) {
    if (r % 2 === 0) {
      timesA[r] = sample(a, 'a');
      timesB[r] = sample(b, 'b');
    } else {
      timesB[r] = sample(b, 'b');
      timesA[r] = sample(a, 'a');
    }
  }
  return { a: summarise(timesA), b: summarise(timesB), batch, rounds };
}

module.exports = { compare };
