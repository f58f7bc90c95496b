'use strict';
// The other way to wake JavaScript, measured against the native waker
// thread by bench/wake-latency.js: a worker that the library would start
// calls waitForData in a loop and posts to the main thread, at most one
// message waiting at a time. The worker loads the add-on file itself: a
// binding object cannot be handed to a worker.

const { Worker } = require('node:worker_threads');

const SOURCE = `
const { parentPort, workerData } = require('node:worker_threads');
const binding = require(workerData.file);
const queued = new Int32Array(workerData.queued);
parentPort.postMessage('started');
for (;;) {
  if (binding.waitForData(60000) && Atomics.exchange(queued, 0, 1) === 0) parentPort.postMessage(0);
}`;

function createWorkerWaker({ file, onData, onStarted }) {
  const queued = new Int32Array(new SharedArrayBuffer(4));
  const worker = new Worker(SOURCE, { eval: true, workerData: { file, queued: queued.buffer } });
  worker.on('message', (message) => {
    if (message === 'started') return onStarted?.();
    Atomics.store(queued, 0, 0);
    onData();
  });
  return { close: () => worker.terminate() };
}

module.exports = { createWorkerWaker };
