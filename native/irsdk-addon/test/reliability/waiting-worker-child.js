'use strict';
// Terminates workers, argv[2] of them, while they wait: in waitForData on a
// block written at 60 Hz (the event signalled for every frame), or with a
// data waker open, or both. Each must go within a bound, and the process
// must go on reading and waiting afterwards.
require('../own-names'); // named objects of this run's own
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { openLiveBlock } = require('../../lib/sim/block-writer');

const rounds = Number(process.argv[2] ?? 20);
const root = path.join(__dirname, '../..');
const block = openLiveBlock({ variables: [{ name: 'SessionTime', type: 'double' }], replace: true });
let time = 0;
const writer = setInterval(() => block.writeFrame([(time += 1 / 60)]), 1000 / 60);

// The three ways a worker waits, by the round.
const source = `
  const { parentPort, workerData } = require('node:worker_threads');
  const irsdk = require(workerData.root);
  const { createDataWaker } = require(workerData.root + '/lib/data-waker');
  const counter = new Int32Array(new SharedArrayBuffer(4));
  if (workerData.way !== 'wait') createDataWaker({ binding: irsdk, onData: () => Atomics.add(counter, 0, 1) });
  parentPort.postMessage('ready');
  if (workerData.way !== 'waker') for (;;) if (irsdk.waitForData(60000)) Atomics.add(counter, 0, 1);
`;
const WAYS = ['wait', 'waker', 'both'];

(async () => {
  let slowest = 0;
  for (let i = 0; i < rounds; i++) {
    const worker = new Worker(source, { eval: true, workerData: { root, way: WAYS[i % WAYS.length] } });
    await new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); });
    await new Promise((resolve) => setTimeout(resolve, i % 11));
    const start = performance.now();
    await worker.terminate();
    slowest = Math.max(slowest, performance.now() - start);
  }
  // This thread is woken for the frames that go on coming.
  const irsdk = require(root);
  const { createDataWaker } = require('../../lib/data-waker');
  await new Promise((resolve, reject) => {
    let calls = 0;
    const timeout = setTimeout(() => reject(new Error('no frame woke this thread after the churn')), 2000);
    const waker = createDataWaker({
      binding: irsdk,
      onData: () => {
        calls += 1;
        if (calls < 3) return;
        clearTimeout(timeout);
        waker.close();
        resolve();
      },
    });
  });
  clearInterval(writer);
  block.close();
  irsdk.stop();
  if (slowest > 2000) throw new Error(`a worker took ${slowest} ms to go`);
  process.stdout.write(`ok ${rounds} waiting workers terminated, the slowest in ${slowest.toFixed(1)} ms\n`);
})();
