'use strict';
// JavaScript that runs inside one of the module's calls, through setters on
// Object.prototype that the result objects inherit. argv[2] names the case:
//   exit          a setter calls process.exit() while workers wait for the
//                 lock that the exiting call holds; the process must end.
//   order:<name>  a setter rewrites the record being listed; prints the
//                 catalogue entries as JSON.
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { publish } = require('../../lib/sim/publisher');
const { RECORD, recordOffset } = require('../../lib/block-layout');
const { typeNamed } = require('../../lib/types');
const { soundDescription } = require('./fixture');

const block = publish(soundDescription(), { replace: true });
process.on('exit', () => block.remove());
const irsdk = require('../..');
const which = process.argv[2];

const busyWait = (ms) => { const end = Date.now() + ms; while (Date.now() < end); };

// The record that the entry being filled describes: entries are made in
// table order, so the n-th entry that reaches a setter is record n.
let ordinal = -1;
const field = (name) => recordOffset(block.plan, ordinal) + RECORD[name];
const rewrites = {
  // After the texts: the count and the type are still to be read.
  unit: () => {
    block.bytes.writeInt32LE(99, field('count'));
    block.bytes.writeInt32LE(typeNamed('double').code, field('type'));
  },
  // After the count: only the type is still to be read.
  count: () => block.bytes.writeInt32LE(typeNamed('char').code, field('type')),
  // After the name: the description and unit are still to be read.
  name: () => Buffer.from('late\0').copy(block.bytes, field('unit')),
};

if (which === 'exit') {
  const source = `
    const { parentPort } = require('node:worker_threads');
    const irsdk = require(${JSON.stringify(path.join(__dirname, '../..'))});
    parentPort.postMessage('ready');
    // A shared counter between the calls, as a caller's own work would be
    // (see worker-termination-child.js: a loop of nothing but native calls
    // can keep V8 from acting on a termination for seconds).
    const counter = new Int32Array(new SharedArrayBuffer(4));
    for (;;) { irsdk.getAllVariables(); irsdk.getSnapshot(); Atomics.add(counter, 0, 1); }
  `;
  const workers = Array.from({ length: 4 }, () => new Worker(source, { eval: true }));
  Promise.all(workers.map((w) => new Promise((resolve) => w.once('message', resolve)))).then(() => {
    Object.defineProperty(Object.prototype, 'unit', {
      configurable: true,
      set() {
        // Long enough for every worker to be waiting for the lock.
        busyWait(200);
        process.stdout.write('exiting\n');
        process.exit(0);
      },
    });
    irsdk.getAllVariables();
    process.stdout.write('getAllVariables returned, which it must not\n');
    process.exit(1);
  });
} else if (which.startsWith('order:')) {
  const property = which.slice('order:'.length);
  const rewrite = rewrites[property];
  if (!rewrite) throw new Error(`no rewrite for ${property}`);
  Object.defineProperty(Object.prototype, 'name', {
    configurable: true,
    set(value) { ordinal++; Object.defineProperty(this, 'name', { value, enumerable: true, writable: true, configurable: true }); if (property === 'name') rewrite(); },
  });
  if (property !== 'name') {
    Object.defineProperty(Object.prototype, property, {
      configurable: true,
      set(value) { Object.defineProperty(this, property, { value, enumerable: true, writable: true, configurable: true }); rewrite(); },
    });
  }
  const variables = irsdk.getAllVariables();
  delete Object.prototype.name;
  delete Object.prototype[property];
  process.stdout.write(`${JSON.stringify(variables.slice(0, 3))}\n`);
} else {
  throw new Error(`no case ${which}`);
}
