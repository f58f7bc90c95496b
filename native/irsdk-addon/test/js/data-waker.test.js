'use strict';
// createDataWaker: onData for each new tick on this thread, coalesced; the
// signal told apart from the period bound; a thread only while it is open;
// and no exit, unload or termination that waits for it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { spawnSync } = require('node:child_process');
const { Worker } = require('node:worker_threads');

const { irsdk, packageRoot } = require('./helpers');
const { startBlock } = require('./fixtures/stepped-block');
const { createDataWaker } = require('../../lib/data-waker');

const LINUX = process.platform === 'linux';
const since = (start) => performance.now() - start;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves once `calls` holds `count` entries, or fails after `ms`.
async function callsReach(calls, count, ms = 5000) {
  const start = performance.now();
  while (calls.length < count) {
    if (since(start) > ms) throw new Error(`${calls.length} calls of onData, not ${count}, after ${ms} ms`);
    await sleep(5);
  }
}

const threads = () => fs.readdirSync('/proc/self/task').length;

// Publishes a block with `block`'s options and opens a waker that notes the
// `signalled` of each call in `calls`; runs `check({ live, waker, calls })`,
// then closes the waker, removes the block and detaches.
async function withWaker(block, check) {
  irsdk.stop();
  const live = startBlock(block);
  const calls = [];
  const waker = createDataWaker({ binding: irsdk, onData: (signalled) => calls.push(signalled) });
  try {
    await callsReach(calls, 1);
    return await check({ live, waker, calls });
  } finally {
    waker.close();
    live.remove();
    irsdk.stop();
  }
}

test('no waker without a binding that can wait, and onData must be a function', () => {
  const onData = () => {};
  for (const binding of [{ getStatus() {} }, { waitForData() {} }, { openDataWaker() {} }]) {
    assert.equal(createDataWaker({ binding, onData }), null, Object.keys(binding).join());
  }
  for (const options of [undefined, {}, { onData: 'no' }]) {
    assert.throws(() => createDataWaker(options), { name: 'TypeError', message: /onData must be a function/ });
  }
});

test('onData comes at once for the block there, then once for each frame, from its signal', () => withWaker({ tickRate: 1 }, async ({ live, waker, calls }) => {
  assert.deepEqual(calls, [false], 'the first look, not a signal');
  for (let i = 1; i <= 3; i++) {
    live.frame(i);
    await callsReach(calls, 1 + i, 500); // the period bound is a second
  }
  assert.deepEqual(calls, [false, true, true, true]);
  waker.close();
  live.frame(4);
  await sleep(100);
  assert.equal(calls.length, 4, 'nothing after close');
  waker.close(); // again: nothing
}));

test('ticks that come while a call waits are covered by it, never queued', () => withWaker({}, async ({ live, calls }) => {
  // Five frames while this thread is busy: the thread wakes for each, and
  // one call waits for this thread.
  for (let i = 1; i <= 5; i++) live.frame(i);
  const busy = performance.now();
  while (since(busy) < 200);
  await sleep(100);
  assert.equal(calls.length, 2, `${calls.length - 1} calls for five frames`);
  live.frame(6);
  await callsReach(calls, 3);
}));

test('a publisher that does not signal: onData comes by the period bound and says so', () => withWaker({ tickRate: 10, signals: false }, async ({ live, calls }) => {
  for (let i = 1; i <= 3; i++) {
    live.frame(i);
    await callsReach(calls, 1 + i);
  }
  assert.deepEqual(calls, [false, false, false, false]);
}));

test('stop while the waker waits: it finds the block again', () => withWaker({}, async ({ live, calls }) => {
  irsdk.stop();
  await callsReach(calls, 2); // a new attachment is new data
  live.frame(1);
  await callsReach(calls, 3);
  assert.equal(calls[2], true);
}));

test('the waker\'s thread runs only while it is open', { skip: !LINUX && 'counts the threads in /proc' }, async () => {
  irsdk.stop();
  for (const withBlock of [false, true]) {
    const live = withBlock ? startBlock() : null;
    const before = threads();
    const waker = createDataWaker({ binding: irsdk, onData: () => {} });
    assert.equal(threads(), before + 1, withBlock ? 'with a block' : 'without one');
    const start = performance.now();
    waker.close();
    assert.ok(since(start) < 1000, `closed in ${since(start)} ms`);
    assert.equal(threads(), before);
    live?.remove();
    irsdk.stop();
  }
});

// Runs `source` in a fresh process with the module as `irsdk` and the
// stand-in's block fixture as `startBlock`; its exit code and how long it
// took.
function timedChild(source) {
  const prelude = `const irsdk = require(${JSON.stringify(packageRoot)});
    const { startBlock } = require(${JSON.stringify(require.resolve('./fixtures/stepped-block'))});
    const { createDataWaker } = require(${JSON.stringify(require.resolve('../../lib/data-waker'))});\n`;
  const start = performance.now();
  const run = spawnSync(process.execPath, ['-e', prelude + source], { encoding: 'utf8', timeout: 20_000 });
  return { status: run.status, signal: run.signal, stderr: `${run.error?.message ?? ''}${run.stderr}`, ms: since(start) };
}

test('process.exit with a waker open exits at once', async (t) => {
  for (const withBlock of [true, false]) {
    await t.test(withBlock ? 'with a block' : 'without one', () => {
      const { status, stderr, ms } = timedChild(`
        const live = ${withBlock} ? startBlock() : null;
        createDataWaker({ binding: irsdk, onData: () => {} });
        setTimeout(() => process.exit(0), 200);`);
      assert.equal(status, 0, stderr);
      assert.ok(ms < 10_000, `exited after ${ms} ms`);
    });
  }
});

test('a worker that ends or is terminated with a waker open goes at once', async (t) => {
  irsdk.stop();
  const live = startBlock();
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    const irsdk = require(workerData.root);
    const { createDataWaker } = require(workerData.waker);
    let calls = 0;
    createDataWaker({ binding: irsdk, onData: () => { calls += 1; if (calls === 1) parentPort.postMessage('called'); } });
    if (workerData.end) setTimeout(() => process.exit(0), 100);`;
  const workerData = { root: packageRoot, waker: require.resolve('../../lib/data-waker') };
  try {
    for (const end of ['exits', 'is terminated']) {
      await t.test(`a worker that ${end}`, async () => {
        const worker = new Worker(source, { eval: true, workerData: { ...workerData, end: end === 'exits' } });
        await new Promise((resolve, reject) => { worker.once('message', resolve); worker.once('error', reject); });
        const start = performance.now();
        if (end === 'exits') await new Promise((resolve) => worker.once('exit', resolve));
        else await worker.terminate();
        assert.ok(since(start) < 2000, `gone after ${since(start)} ms`);
        assert.equal(irsdk.getStatus().available, true, 'the block stays attached for the others');
      });
    }
  } finally {
    live.remove();
    irsdk.stop();
  }
});
