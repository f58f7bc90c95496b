'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { Worker } = require('node:worker_threads');
const { irsdk, withBlock, runIsolated, objectNames, packageRoot } = require('./helpers');

const NOT_AVAILABLE = 'IRSDK shared memory not available. Start iRacing.';

test('the module exports its functions in order, then the JavaScript helpers, the commands, the race model and the lap model', () => {
  assert.deepEqual(Object.keys(irsdk),
    ['getStatus', 'start', 'stop', 'getSnapshot', 'getAllVariables', 'getSessionInfo',
      'getTelemetry', 'readFrame', 'getLayout', 'getSessionInfoVersion', 'broadcast',
      'createWatcher', 'parseSessionInfo', 'decodeFrame', 'createFrameReader', 'commands', 'createCommands', 'openTelemetryFile',
      'createRaceModel', 'RACE_VARIABLES', 'SESSION_FLAGS', 'flagNames',
      'readLaps', 'findLap', 'lapSamples', 'resampleLap', 'compareLaps', 'GRID_STEP']);
  const { commands, RACE_VARIABLES, SESSION_FLAGS, GRID_STEP, ...functions } = irsdk;
  for (const name of Object.keys(functions)) assert.equal(typeof irsdk[name], 'function');
  assert.equal(typeof commands.pit.fuel, 'function');
  assert.ok(RACE_VARIABLES.includes('CarIdxF2Time') && Object.isFrozen(RACE_VARIABLES));
  assert.equal(SESSION_FLAGS.caution, 0x4000);
  assert.deepEqual(GRID_STEP, { m: 1, lap: 1 / 4000 });
  assert.ok(Object.isFrozen(GRID_STEP));
});

test('without a block every function reports the absence', () => {
  irsdk.stop();
  const status = irsdk.getStatus();
  assert.deepEqual(Object.keys(status), ['available', 'connected', 'message']);
  assert.deepEqual(status, { available: false, connected: false, message: NOT_AVAILABLE });
  const started = irsdk.start();
  assert.deepEqual(Object.keys(started), ['success', 'message']);
  assert.deepEqual(started, { success: false, message: NOT_AVAILABLE });
  const stopped = irsdk.stop();
  assert.deepEqual(Object.keys(stopped), ['success', 'message']);
  assert.deepEqual(stopped, { success: true, message: 'Stopped.' });
});

test('the status reads bit 0 of the status byte', async () => {
  const cases = [
    { status: 1, connected: true },
    { status: 3, connected: true },
    { status: 0xff, connected: true },
    { status: 2, connected: false },
    { status: 0, connected: false },
  ];
  for (const { status, connected } of cases) {
    await withBlock({ status }, (block) => {
      block.bytes[5] = 0xff;  // the bytes after the status byte play no part
      const result = irsdk.getStatus();
      if (connected) {
        assert.deepEqual(Object.keys(result), ['available', 'connected'], `status ${status}`);
        assert.deepEqual(result, { available: true, connected: true });
      } else {
        assert.deepEqual(result,
          { available: true, connected: false, message: 'iRacing not connected.' }, `status ${status}`);
      }
    });
  }
});

test('start attaches, stays attached, and stop detaches', async () => {
  await withBlock({ status: 1 }, (block) => {
    const started = irsdk.start();
    assert.deepEqual(Object.keys(started), ['success']);
    assert.deepEqual(started, { success: true });
    assert.deepEqual(irsdk.start(), { success: true });

    // Attached: the block's removal is not noticed until stop.
    block.remove();
    assert.equal(irsdk.getStatus().available, true);
    assert.deepEqual(irsdk.stop(), { success: true, message: 'Stopped.' });
    assert.equal(irsdk.getStatus().available, false);
  });
});

test('stop and a new block: the next call attaches again', async () => {
  await withBlock({ status: 0 }, () => {
    assert.equal(irsdk.getStatus().connected, false);
  });
  await withBlock({ status: 1 }, () => {
    assert.deepEqual(irsdk.getStatus(), { available: true, connected: true });
  });
});

test('arguments and receivers are ignored', async () => {
  await withBlock({ status: 1, variables: [{ name: 'Speed', type: 'float', value: 5 }] }, () => {
    const receiver = { available: 'nope' };
    assert.deepEqual(irsdk.getStatus.call(receiver, 1, 'x', {}), irsdk.getStatus());
    assert.deepEqual(irsdk.start.apply(null, [false, false]), irsdk.start());
    assert.deepEqual(irsdk.getSnapshot(['Lap']).data, irsdk.getSnapshot.call(7).data);
    assert.deepEqual(irsdk.getAllVariables(0, 1), irsdk.getAllVariables());
    assert.equal(irsdk.getSessionInfo('x'), irsdk.getSessionInfo());
  });
});

test('stop leaves no descriptor or mapping behind (Linux)', { skip: process.platform !== 'linux' }, async () => {
  const ours = () => ({
    descriptors: fs.readdirSync('/proc/self/fd').filter((fd) => {
      try { return /IRSDK/.test(fs.readlinkSync(`/proc/self/fd/${fd}`)); } catch { return false; }
    }).length,
    mappings: fs.readFileSync('/proc/self/maps', 'utf8').split('\n')
      .filter((line) => /IRSDK/.test(line)).length,
  });
  irsdk.stop();
  const before = ours();
  await withBlock({ status: 1 }, () => {
    irsdk.start();
    const attached = ours();
    // The publisher holds the block too; the module adds its descriptor,
    // its semaphore mapping and its view.
    assert.ok(attached.descriptors > before.descriptors);
    assert.ok(attached.mappings > before.mappings);
  });
  assert.deepEqual(ours(), before);
});

test('a block written byte by byte by another program is seen (Linux)', { skip: process.platform !== 'linux' }, () => {
  // Header only: status byte 4 set, an empty table, no buffers.
  const { mappingPath } = objectNames();
  const writer = [
    'import os, struct',
    'header = bytearray(64)',
    'header[4] = 1',
    "struct.pack_into('<iiiii', header, 16, 0, 0, 0, 64, 0)",
    `fd = os.open(${JSON.stringify(mappingPath)}, os.O_CREAT | os.O_EXCL | os.O_RDWR, 0o600)`,
    'os.write(fd, bytes(header))',
    'os.close(fd)',
  ].join('\n');
  irsdk.stop();
  fs.rmSync(mappingPath, { force: true });
  const result = runIsolated(`
    require('node:child_process').execFileSync('python3', ['-c', ${JSON.stringify(writer)}]);
    const fs = require('node:fs');
    const status = irsdk.getStatus(), started = irsdk.start();
    const snapshot = irsdk.getSnapshot();
    irsdk.stop();
    const left = fs.readdirSync('/proc/self/fd').filter((fd) => {
      try { return /IRSDK/.test(fs.readlinkSync('/proc/self/fd/' + fd)); } catch { return false; }
    }).length + fs.readFileSync('/proc/self/maps', 'utf8').split('\\n').filter((l) => /IRSDK/.test(l)).length;
    fs.unlinkSync(${JSON.stringify(mappingPath)});
    console.log(JSON.stringify({ status, started, data: snapshot.data, left }));
  `);
  assert.deepEqual(result.status, { available: true, connected: true });
  assert.deepEqual(result.started, { success: true });
  assert.deepEqual(result.data, { Speed: null, Lap: null, RPM: null, Gear: null, FuelLevel: null });
  assert.equal(result.left, 0);
});

test('a failing runtime call surfaces as its exception and frees the lock', () => {
  // Each case in its own process: a lock left held would hang the next call.
  const cases = [
    ['getStatus', 'available'], ['start', 'success'], ['stop', 'message'],
    ['getSnapshot', 'timestamp'], ['getSnapshot', 'data'], ['getSnapshot', 'Speed'],
    ['getSnapshot', 'CarIdxPosition'], ['getAllVariables', 'unit'],
  ];
  for (const [fn, property] of cases) {
    const result = runIsolated(`
      const block = publisher.publish({ status: 1, variables: [
        { name: 'Speed', type: 'float', value: 1 },
        { name: 'CarIdxPosition', type: 'int', count: 4, value: 2 } ] }, { replace: true });
      const marker = new Error('setter ran');
      Object.defineProperty(Object.prototype, ${JSON.stringify(property)},
        { set() { throw marker; }, configurable: true });
      let thrown;
      try { irsdk.${fn}(); } catch (error) { thrown = error; }
      delete Object.prototype[${JSON.stringify(property)}];
      const after = irsdk.getStatus();
      block.remove();
      console.log(JSON.stringify({ same: thrown === marker, after }));
    `);
    assert.equal(result.same, true, `${fn} / ${property}: the setter's own error`);
    assert.deepEqual(result.after, { available: true, connected: true }, `${fn} / ${property}`);
  }
});

test('a call from inside an operation on the same thread fails instead of hanging', () => {
  const result = runIsolated(`
    const block = publisher.publish({ status: 1 }, { replace: true });
    let inner;
    Object.defineProperty(Object.prototype, 'connected', {
      set(value) {
        try { irsdk.getStatus(); } catch (error) { inner = error; }
        Object.defineProperty(this, 'connected', { value, enumerable: true, writable: true });
      },
      configurable: true,
    });
    const outer = irsdk.getStatus();
    delete Object.prototype.connected;
    let propagated;
    Object.defineProperty(Object.prototype, 'success', {
      set() { irsdk.stop(); }, configurable: true });
    try { irsdk.start(); } catch (error) { propagated = error.message; }
    delete Object.prototype.success;
    const after = irsdk.getStatus();
    block.remove();
    console.log(JSON.stringify({ inner: inner && inner.message, isError: inner instanceof Error,
      outer, propagated, after }));
  `);
  assert.equal(result.isError, true);
  assert.match(result.inner, /called from inside another of its calls/);
  assert.deepEqual(result.outer, { available: true, connected: true });
  assert.match(result.propagated, /called from inside another of its calls/);
  assert.deepEqual(result.after, { available: true, connected: true });
});

test('two worker threads share one attachment', async () => {
  await withBlock({ status: 1 }, async (block) => {
    const worker = new Worker(`
      const { parentPort } = require('node:worker_threads');
      const irsdk = require(${JSON.stringify(packageRoot)});
      parentPort.on('message', (name) => parentPort.postMessage({ name, result: irsdk[name]() }));
    `, { eval: true });
    const call = (name) => new Promise((resolve) => {
      worker.once('message', (reply) => resolve(reply.result));
      worker.postMessage(name);
    });
    try {
      assert.deepEqual(Object.keys(await call('getStatus')), ['available', 'connected']);
      assert.deepEqual(irsdk.start(), { success: true });
      // With the block gone only the held attachment answers; a stop in the
      // worker releases it for this thread too.
      block.remove();
      assert.equal(irsdk.getStatus().available, true);
      assert.deepEqual(await call('stop'), { success: true, message: 'Stopped.' });
      assert.equal(irsdk.getStatus().available, false);
      assert.equal((await call('getStatus')).available, false);
    } finally {
      await worker.terminate();
    }
  });
});
