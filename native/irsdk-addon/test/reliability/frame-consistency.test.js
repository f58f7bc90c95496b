'use strict';
// Whole frames under a live writer: eight worker threads read the tagged
// block every way while a writer process rewrites every value on every
// tick; no result may mix two ticks. Then a writer whose tick counts move
// during every read: every call still returns, without an error.
require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { Worker } = require('node:worker_threads');
const { once } = require('node:events');
const path = require('node:path');
const readline = require('node:readline');

const WORKERS = 8;
const MILLISECONDS = Number(process.env.IRSDK_CONCURRENCY_MS ?? 4000);

async function withWriter(mode, buffers, body) {
  const writer = spawn(process.execPath,
    [path.join(__dirname, 'tagged-writer.js'), String(MILLISECONDS + 2000), mode, String(buffers)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: writer.stdout })[Symbol.asyncIterator]();
  assert.equal((await lines.next()).value, 'ready');
  try {
    return await body();
  } finally {
    writer.stdin.end();
    await once(writer, 'exit');
  }
}

function readers(count, options) {
  return Promise.all(Array.from({ length: count }, (_, index) => new Promise((resolve) => {
    const worker = new Worker(path.join(__dirname, 'tagged-reader.js'), { workerData: options });
    worker.once('message', (message) => resolve({ name: `worker ${index}`, ...message }));
    worker.once('error', (error) => resolve({ name: `worker ${index}`, ok: false, error: String(error) }));
  })));
}

// Two buffers, the fewest the check of the newest tick applies to: the
// writer comes round to the buffer being copied after a single tick, which
// a copy of some kilobytes sometimes lasts.
for (const buffers of [2, 4]) {
  test(`eight workers never see two ticks in one result (${buffers} buffers)`, { timeout: MILLISECONDS * 3 + 30_000 }, async () => {
    const results = await withWriter('tagged', buffers, () =>
      readers(WORKERS, { milliseconds: MILLISECONDS / 2, checkValues: true }));
    const total = {};
    for (const result of results) {
      assert.ok(result.ok, `${result.name}: ${result.error}`);
      for (const [kind, n] of Object.entries(result.counts)) total[kind] = (total[kind] ?? 0) + n;
      for (const kind of ['telemetry', 'selected', 'frames', 'readerValues', 'selection']) {
        assert.ok(result.counts[kind] > 0, `${result.name} got no ${kind}`);
      }
    }
    console.log(`# ${WORKERS} workers, ${buffers} buffers, ${MILLISECONDS / 2} ms: ${JSON.stringify(total)}`);
  });
}

test('tick counts that move during every read: every call returns', { timeout: MILLISECONDS * 3 + 30_000 }, async () => {
  const results = await withWriter('spin', 4, () => readers(2, { milliseconds: MILLISECONDS / 4, checkValues: false }));
  for (const result of results) {
    assert.ok(result.ok, `${result.name}: ${result.error}`);
    console.log(`# ${result.name}: ${JSON.stringify(result.counts)}, slowest round ${result.slowestRoundMs.toFixed(2)} ms`);
  }
});
