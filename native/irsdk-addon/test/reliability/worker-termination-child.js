'use strict';
// Terminates workers while they are inside the module's calls, argv[2]
// times. A Node-API call that fails because the worker is being torn down
// must not end the whole process.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { publish } = require('../../lib/sim/publisher');
const { soundDescription } = require('./fixture');

const rounds = Number(process.argv[2] ?? 20);
const block = publish(soundDescription(), { replace: true });
const source = `
  const { parentPort } = require('node:worker_threads');
  const irsdk = require(${JSON.stringify(path.join(__dirname, '../..'))});
  parentPort.postMessage('ready');
  // A shared counter between the calls, as a caller's own work would be: a
  // loop of nothing but native calls can keep V8 from acting on terminate()
  // for seconds, whatever the module does.
  const counter = new Int32Array(new SharedArrayBuffer(4));
  for (;;) {
    irsdk.getStatus(); irsdk.start(); irsdk.getSnapshot();
    irsdk.getAllVariables(); irsdk.getSessionInfo();
    Atomics.add(counter, 0, 1);
  }
`;

(async () => {
  for (let i = 0; i < rounds; i++) {
    const worker = new Worker(source, { eval: true });
    await new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); });
    // Let it get well into its loop, at a different point each round.
    await new Promise((resolve) => setTimeout(resolve, i % 7));
    await worker.terminate();
  }
  // The main thread still reads normally afterwards.
  const irsdk = require('../..');
  if (irsdk.getSnapshot().data.Speed === undefined) throw new Error('no Speed after the churn');
  irsdk.stop();
  block.remove();
  process.stdout.write(`ok ${rounds} workers terminated mid-call\n`);
})();
