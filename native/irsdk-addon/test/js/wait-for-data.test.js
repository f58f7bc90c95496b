'use strict';
// waitForData: what ends a wait (a new tick, the timeout, stop from another
// thread, the end of its worker or process), that every waiter of every
// process sees every tick, a publisher that never signals, and an event
// left set. The Windows leg runs this file under wine against the Windows
// publisher's events of each kind; on POSIX there is one kind, a counter.
const test = require('node:test');
const assert = require('node:assert/strict');
const { fork, spawnSync } = require('node:child_process');
const { once } = require('node:events');
const path = require('node:path');
const { Worker } = require('node:worker_threads');

const { irsdk, packageRoot } = require('./helpers');
const { startBlock } = require('./fixtures/stepped-block');

const WINDOWS = process.platform === 'win32';
// Windows makes both kinds a simulator might use; POSIX ignores the kind.
const KINDS = WINDOWS ? ['auto', 'manual'] : ['auto'];

const since = (start) => performance.now() - start;

// A worker that runs `body(irsdk, parentPort)` and reports what it posts.
function startWorker(body) {
  const source = `
    const { parentPort } = require('node:worker_threads');
    const irsdk = require(${JSON.stringify(packageRoot)});
    (${body})(irsdk, parentPort);`;
  const worker = new Worker(source, { eval: true });
  const messages = [];
  const waiting = [];
  worker.on('message', (message) => {
    messages.push(message);
    while (waiting.length > 0 && waiting[0].count <= messages.length) waiting.shift().resolve();
  });
  return {
    worker,
    // The `count`th message, once it has come.
    async message(count) {
      if (messages.length < count) await new Promise((resolve) => waiting.push({ count, resolve }));
      return messages[count - 1];
    },
  };
}

// A worker's body that sees the block's tick, says 'waiting' and then waits
// once for at most `timeoutMs`, telling whether it found a tick and after
// how long.
const waitOnce = (timeoutMs) => `(module, port) => {
  module.waitForData(0);
  port.postMessage('waiting');
  const start = performance.now();
  const found = module.waitForData(${timeoutMs});
  port.postMessage({ found, ms: performance.now() - start });
}`;

// Publishes a block with `block`'s options (none when `block` is null),
// starts a worker running `body`, and runs `check(waiter, live)`; then ends
// the worker, removes the block and detaches.
async function withWaiter(block, body, check) {
  irsdk.stop();
  const live = block === null ? null : startBlock(block);
  const waiter = startWorker(body);
  try {
    return await check(waiter, live);
  } finally {
    await waiter.worker.terminate();
    live?.remove();
    irsdk.stop();
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('a timeout that is no number of milliseconds is refused', () => {
  for (const timeout of [undefined, '100', null, {}, 10n]) {
    assert.throws(() => irsdk.waitForData(timeout), { name: 'TypeError', message: /timeoutMs must be a number/ }, String(timeout));
  }
  for (const timeout of [-1, NaN, Infinity, 2 ** 31]) {
    assert.throws(() => irsdk.waitForData(timeout), { name: 'RangeError', message: /from 0 to 2147483647/ }, String(timeout));
  }
});

test('without a simulator a wait is false once its time is up', () => {
  irsdk.stop();
  for (const timeout of [0, 150]) {
    const start = performance.now();
    assert.equal(irsdk.waitForData(timeout), false);
    assert.ok(since(start) >= timeout - 1, `returned after ${since(start)} ms of ${timeout}`);
  }
});

test('a wait is true for a tick this environment has not seen, at once when it is there', async () => {
  irsdk.stop();
  const live = startBlock();
  try {
    assert.equal(irsdk.waitForData(5000), true, 'the block\'s tick, unseen');
    let start = performance.now();
    assert.equal(irsdk.waitForData(100), false, 'nothing new');
    assert.ok(since(start) >= 99);
    live.frame(1);
    start = performance.now();
    assert.equal(irsdk.waitForData(5000), true, 'the new frame');
    assert.ok(since(start) < 1000, 'it was there: no wait');
    // A block found again after stop is new data, whatever its tick says.
    irsdk.stop();
    assert.equal(irsdk.waitForData(0), true);
    // Each environment keeps its own last tick.
    const other = startWorker((module, port) => port.postMessage(module.waitForData(0)));
    assert.equal(await other.message(1), true);
    await other.worker.terminate();
  } finally {
    live.remove();
    irsdk.stop();
  }
});

// A wait on a JavaScript thread also wakes every 100 ms to see whether its
// environment stops, so a wait that the signal did not end shows as a wake
// some 80 ms after the frame here, not as a missed frame.
test('a waiting thread is woken by the publisher\'s signal', async (t) => {
  for (const kind of KINDS) {
    await t.test(`${kind}-reset event`, () => withWaiter({ tickRate: 1, eventKind: kind }, (module, port) => {
      module.waitForData(0);
      port.on('message', () => {
        port.postMessage('waiting');
        const found = module.waitForData(10000);
        port.postMessage({ found, at: String(process.hrtime.bigint()) });
      });
      port.postMessage('ready');
    }, async (waiter, live) => {
      await waiter.message(1);
      const latencies = [];
      for (let i = 1; i <= 5; i++) {
        waiter.worker.postMessage('wait');
        await waiter.message(2 * i);
        await sleep(20);
        const publishedAt = process.hrtime.bigint();
        live.frame(i);
        const { found, at } = await waiter.message(2 * i + 1);
        assert.equal(found, true);
        latencies.push(Number(BigInt(at) - publishedAt) / 1e6);
      }
      latencies.sort((a, b) => a - b);
      assert.ok(latencies[2] < 40, `woken ${latencies.map((ms) => ms.toFixed(1))} ms after the frames`);
    }));
  }
});

test('stop from another thread ends a wait at once, with a block or without', async (t) => {
  for (const withBlock of [true, false]) {
    await t.test(withBlock ? 'waiting on the event' : 'waiting for a block', () =>
      withWaiter(withBlock ? { tickRate: 1 } : null, waitOnce(20000), async (waiter) => {
        const stopper = startWorker((module, port) => port.once('message', () => port.postMessage(module.stop())));
        try {
          await waiter.message(1);
          await sleep(300);
          stopper.worker.postMessage('stop');
          assert.equal((await stopper.message(1)).success, true);
          const { found, ms } = await waiter.message(2);
          assert.equal(found, false);
          assert.ok(ms < 2000, `ended after ${ms} ms of 20000`);
        } finally {
          await stopper.worker.terminate();
        }
      }));
  }
});

test('stop again and again while a worker waits: the event outlives no wait and no wait outlives it', () => withWaiter({}, (module, port) => {
  let ended = 0;
  for (let i = 0; i < 300; i++) if (!module.waitForData(50)) ended += 1;
  port.postMessage(ended);
}, async (waiter, live) => {
  let done = false;
  waiter.message(1).then(() => { done = true; });
  while (!done) {
    irsdk.stop();
    live.frame(1);
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.ok(await waiter.message(1) > 0, 'some waits were ended by stop');
}));

// Publishes `ticks` frames one at a time, each only once every waiter has
// told the last one, to two processes of two waiting workers each.
async function lockstep({ kind, tickRate, ticks }) {
  const live = startBlock({ tickRate, eventKind: kind });
  const children = [0, 1].map(() => fork(path.join(__dirname, 'fixtures', 'tick-waiters.js'), ['2']));
  const seen = new Map();
  let onSeen = () => {};
  for (const [child, waiting] of children.entries()) {
    waiting.on('message', (message) => {
      if (message.ready) return;
      const key = `${child}.${message.waiter}`;
      if (!seen.has(key)) seen.set(key, []);
      seen.get(key).push(message);
      onSeen();
    });
  }
  try {
    await Promise.all(children.map((child) => new Promise((resolve, reject) => {
      child.on('message', (message) => message.ready && resolve());
      child.once('exit', (code) => reject(new Error(`a waiting process exited with ${code}`)));
    })));
    const published = [];
    for (let i = 1; i <= ticks; i++) {
      const at = process.hrtime.bigint();
      live.frame(i / tickRate);
      published.push({ tick: live.tick, at });
      const everyone = () => seen.size === 4 && [...seen.values()].every((list) => list.length === i);
      const deadline = setTimeout(() => onSeen(new Error(`tick ${live.tick}: seen by ${[...seen].map(([key, list]) => `${key}:${list.length}`)}`)), 10_000);
      await new Promise((resolve, reject) => {
        onSeen = (error) => (error ? reject(error) : everyone() && resolve());
        onSeen();
      }).finally(() => clearTimeout(deadline));
    }
    return { published, seen };
  } finally {
    for (const child of children) {
      const exited = child.exitCode === null ? once(child, 'exit') : null;
      child.disconnect();
      await exited;
    }
    live.remove();
  }
}

test('every waiter of two processes, four workers, sees every tick', { timeout: 120_000 }, async (t) => {
  for (const kind of KINDS) {
    await t.test(`${kind}-reset event`, async () => {
      // On POSIX one tick a second, so that a wait the signal did not end
      // shows (it would end at its 100 ms look at the environment); a
      // Windows auto-reset event wakes one waiter, and the others find the
      // tick by the period bound.
      const tickRate = WINDOWS ? 20 : 1;
      const { published, seen } = await lockstep({ kind, tickRate, ticks: 30 });
      assert.equal(seen.size, 4);
      const latencies = [];
      for (const [waiter, list] of seen) {
        assert.deepEqual(list.map((entry) => entry.tick), published.map((entry) => entry.tick), `waiter ${waiter}`);
        list.forEach((entry, i) => latencies.push(Number(BigInt(entry.at) - published[i].at) / 1e6));
      }
      latencies.sort((a, b) => a - b);
      const median = latencies[latencies.length >> 1];
      if (!WINDOWS) assert.ok(median < 30, `woken a median ${median} ms after each tick: not by the signal`);
    });
  }
});

test('a publisher that does not signal: waits end by the tick period', () => withWaiter({ tickRate: 10, signals: false }, waitOnce(5000), async (waiter, live) => {
  await waiter.message(1);
  await sleep(20);
  live.frame(1);
  const { found, ms } = await waiter.message(2);
  assert.equal(found, true, 'the frame is found all the same');
  // The frame came some 20 ms into the wait, which ended only at its 100 ms
  // bound.
  assert.ok(ms >= 80, `ended after ${ms} ms`);
  assert.ok(ms < 1500, `ended after ${ms} ms`);
}));

test('an event left set makes no wait spin', () => withWaiter({ eventKind: 'manualHeld' }, (module, port) => {
  port.once('message', () => {
    module.waitForData(0);
    const cpu = process.cpuUsage();
    const start = performance.now();
    const found = module.waitForData(400);
    const used = process.cpuUsage(cpu);
    port.postMessage({ found, ms: performance.now() - start, cpuMs: (used.user + used.system) / 1000 });
  });
}, async (waiter, live) => {
  live.frame(1); // sets the event, for good on Windows
  waiter.worker.postMessage('wait');
  const { found, ms, cpuMs } = await waiter.message(1);
  assert.equal(found, false);
  assert.ok(ms >= 399);
  assert.ok(cpuMs < 200, `${cpuMs} ms of CPU in a wait of ${ms} ms`);
}));

test('a worker terminated while it waits goes at once, and the process reads on', async (t) => {
  for (const withBlock of [true, false]) {
    await t.test(withBlock ? 'waiting on the event' : 'waiting for a block', () =>
      withWaiter(withBlock ? { tickRate: 1 } : null, waitOnce(60000), async (waiter) => {
        await waiter.message(1);
        await sleep(50);
        const start = performance.now();
        await waiter.worker.terminate();
        assert.ok(since(start) < 2000, `terminated after ${since(start)} ms`);
        assert.equal(irsdk.getStatus().available, withBlock);
      }));
  }
});

test('process.exit while a worker waits exits at once', () => {
  const source = `
    const { Worker } = require('node:worker_threads');
    const worker = new Worker('require(${JSON.stringify(packageRoot).replace(/\\/g, '\\\\')}).waitForData(60000)', { eval: true });
    worker.on('online', () => setTimeout(() => process.exit(0), 100));`;
  const start = performance.now();
  const run = spawnSync(process.execPath, ['-e', source], { encoding: 'utf8', timeout: 20_000 });
  assert.equal(run.status, 0, `${run.error?.message ?? ''}${run.stderr}`);
  assert.ok(since(start) < 10_000, `exited after ${since(start)} ms`);
});
