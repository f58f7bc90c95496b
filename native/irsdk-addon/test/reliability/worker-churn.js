'use strict';
// Workers that load the module, call the six first functions and go away,
// half by finishing and half by terminate(): each leaves a function object
// per native function, whose finalizers must free their binding records.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { publish } = require('../../lib/sim/publisher');
const { soundDescription } = require('./fixture');

const count = Number(process.argv[2] ?? 50);
const block = publish(soundDescription(), { replace: true });
const source = `
  const { parentPort } = require('node:worker_threads');
  const irsdk = require(${JSON.stringify(path.join(__dirname, '../..'))});
  for (let i = 0; i < 20; i++) {
    irsdk.getStatus(); irsdk.start(); irsdk.getSnapshot();
    irsdk.getAllVariables(); irsdk.getSessionInfo();
  }
  irsdk.stop();
  parentPort.postMessage('done');
`;

// tools/asan-leaks.js plants one known leak, to show that LeakSanitizer
// looked at all when it reports nothing of ours.
if (process.env.LEAK_CONTROL) {
  try { process.dlopen({ exports: {} }, process.env.LEAK_CONTROL); } catch { /* not an add-on */ }
}

(async () => {
  for (let i = 0; i < count; i++) {
    const worker = new Worker(source, { eval: true });
    await new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); });
    if (i % 2) await worker.terminate();
    else await new Promise((resolve) => worker.once('exit', resolve));
  }
  block.remove();
  console.log(`worker churn done: ${count} workers`);
})();
