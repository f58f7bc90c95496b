'use strict';
// Eight worker threads and a second process read while a writer process
// rewrites buffers, tick counts, the variable count and the session text;
// one worker also stops now and then. No crash, no deadlock, no number that
// the writer did not write to that variable. Bounded by count and time.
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
const options = { iterations: 50_000, milliseconds: MILLISECONDS };
const reader = path.join(__dirname, 'live-reader.js');

function lines(stream) {
  return readline.createInterface({ input: stream })[Symbol.asyncIterator]();
}

test('workers, a second process and a live writer', { timeout: MILLISECONDS * 3 + 30_000 }, async () => {
  const writer = spawn(process.execPath, [path.join(__dirname, 'live-writer.js'), String(MILLISECONDS + 2000)],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const writerLines = lines(writer.stdout);
  assert.equal((await writerLines.next()).value, 'ready');

  const results = [];
  const workers = Array.from({ length: WORKERS }, (_, index) => {
    const worker = new Worker(reader, { workerData: { ...options, stopEvery: index === 0 ? 25 : 0 } });
    const done = Promise.all([once(worker, 'message'), once(worker, 'exit')])
      .then(([[message], [code]]) => results.push({ name: `worker ${index}`, code, ...message }));
    worker.on('error', (error) => results.push({ name: `worker ${index}`, ok: false, error: String(error) }));
    return done;
  });
  const second = spawn(process.execPath, [reader, JSON.stringify(options)], { stdio: ['ignore', 'pipe', 'inherit'] });
  const secondLine = lines(second.stdout).next();
  const [[code, signal]] = await Promise.all([once(second, 'exit'), ...workers]);
  results.push({ name: 'second process', code, signal, ...JSON.parse((await secondLine).value ?? '{}') });

  writer.stdin.end();
  const writerResult = JSON.parse((await writerLines.next()).value);
  await once(writer, 'exit');

  const total = {};
  for (const result of results) {
    assert.ok(result.ok, `${result.name}: ${result.error ?? `exit ${result.code} ${result.signal}`}`);
    assert.ok(result.iterations > 0, `${result.name} made no call`);
    for (const [name, count] of Object.entries(result.calls)) total[name] = (total[name] ?? 0) + count;
  }
  assert.ok(total.stop > 0);
  const calls = Object.values(total).reduce((a, b) => a + b, 0);
  console.log(`# ${calls} calls in ${results.length} readers over ${MILLISECONDS} ms ` +
    `while the writer made ${writerResult.ticks} ticks: ${JSON.stringify(total)}`);
});
