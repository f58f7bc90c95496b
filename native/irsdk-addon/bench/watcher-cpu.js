'use strict';
// CPU share of a watcher against the loop it replaced: the watcher's old
// 8 ms poll (the status, the newest frame and the session counter every
// 8 ms, looking for a simulator every 250 ms), idle with no block and on a
// block written at 60 Hz by another process. Rounds of each take turns, so
// that the machine's load moves them alike; the figures are the medians.
//   node bench/watcher-cpu.js [--seconds 8] [--rounds 3] [--waking event,polling]
// Run it in a private namespace, where no other simulator or stand-in
// publishes a block: /work/bin/isolated node bench/watcher-cpu.js

const path = require('node:path');
const { fork } = require('node:child_process');
const { once, EventEmitter } = require('node:events');
const { setTimeout: sleep } = require('node:timers/promises');
const { parseArgs } = require('node:util');
const { createWatcher } = require('../lib/watcher');
const { createFrameReader } = require('../lib/frame');

const { values: flags } = parseArgs({
  options: {
    seconds: { type: 'string', default: '8' },
    rounds: { type: 'string', default: '3' },
    waking: { type: 'string', default: 'event,polling' },
  },
});
const seconds = Number(flags.seconds);
const rounds = Number(flags.rounds);
const native = require('../lib/load-binary').loadBinary('irsdk.node');
// Long enough for the search to have slowed to its slowest.
const IDLE_SETTLE_MS = 4000;

// The 8 ms poll as the watcher had it before the poller: each poll the
// status and the newest frame (a snapshot, or a frame copy with
// `variables`) and the session counter; a frame counted once per
// SessionTime; 250 ms between looks while no simulator is connected.
function eightMsPoll({ variables } = {}) {
  const emitter = new EventEmitter();
  const reader = variables ? createFrameReader({ binding: native }) : null;
  let timer = null;
  let connected = false;
  let lastTime;
  const poll = () => {
    const status = native.getStatus();
    connected = status.connected;
    if (connected) {
      let time;
      if (reader === null) {
        const snapshot = native.getSnapshot();
        time = snapshot.data.SessionTime;
        if (time !== lastTime) emitter.emit('snapshot', snapshot);
      } else if (reader.read() !== null) {
        time = reader.get('SessionTime');
        if (time !== lastTime) emitter.emit('telemetry', { tick: reader.frame.tick, values: reader.values(variables) });
      }
      lastTime = time;
      native.getSessionInfoVersion();
    }
    timer = setTimeout(poll, connected ? 8 : 250);
  };
  timer = setTimeout(poll, 0);
  emitter.close = () => clearTimeout(timer);
  return emitter;
}

const LOOPS = {
  '8 ms poll': (options) => eightMsPoll(options),
  ...Object.fromEntries(flags.waking.split(',').map((waking) => [`poller (${waking})`, (options) => createWatcher({ binding: native, waking, ...options })])),
};

async function measure(body) {
  const startWall = process.hrtime.bigint();
  const startCpu = process.cpuUsage();
  const counts = await body();
  const cpu = process.cpuUsage(startCpu);
  const wall = Number(process.hrtime.bigint() - startWall) / 1000;
  return { percent: (100 * (cpu.user + cpu.system)) / wall, ...counts };
}

async function withWriter(body) {
  const child = fork(path.join(__dirname, '..', 'test', 'js', 'fixtures', 'frame-writer.js'));
  await once(child, 'message');
  try {
    return await body(child);
  } finally {
    const exited = once(child, 'exit');
    child.send({ exit: true });
    await exited;
    native.stop();
  }
}

const CASES = {
  'idle, no block': async (make) => {
    const loop = make();
    await sleep(IDLE_SETTLE_MS);
    const result = await measure(() => sleep(seconds * 1000));
    loop.close();
    return result;
  },
  'a 60 Hz block, snapshot events': (make) => live(make, {}, 'snapshot'),
  'a 60 Hz block, 3 variables': (make) => live(make, { variables: ['SessionTime', 'Speed', 'Lap'] }, 'telemetry'),
};

function live(make, options, event) {
  return withWriter(async (child) => {
    const loop = make(options);
    let frames = 0;
    loop.on(event, () => { frames += 1; });
    await sleep(300);
    const result = await measure(async () => {
      child.send({ write: { count: Math.round(seconds * 60), hz: 60 } });
      await once(child, 'message');
      return null;
    });
    loop.close();
    return { ...result, frames };
  });
}

const median = (numbers) => [...numbers].sort((a, b) => a - b)[Math.floor(numbers.length / 2)];

async function main() {
  const baseline = await measure(() => sleep(seconds * 1000));
  console.log(`baseline, the process alone: ${baseline.percent.toFixed(3)} % of one core`);
  for (const [name, run] of Object.entries(CASES)) {
    const figures = Object.fromEntries(Object.keys(LOOPS).map((loop) => [loop, []]));
    for (let round = 0; round < rounds; round++) {
      const order = Object.keys(LOOPS);
      if (round % 2 === 1) order.reverse();
      for (const loop of order) {
        const result = await run(LOOPS[loop]);
        figures[loop].push(result);
      }
    }
    console.log(name);
    for (const [loop, results] of Object.entries(figures)) {
      const shares = results.map((r) => r.percent);
      const frames = results[0].frames === undefined ? '' : `, frames ${results.map((r) => r.frames).join(' ')}`;
      console.log(`  ${loop.padEnd(18)} ${median(shares).toFixed(3)} % of one core (rounds ${shares.map((s) => s.toFixed(3)).join(' ')}${frames})`);
    }
  }
}

main();
