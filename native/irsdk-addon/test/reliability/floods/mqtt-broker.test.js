'use strict';
// irsdk-serve relaying to a hostile broker (hostile-broker.js): the overlay
// on the same server keeps its rate and the server's memory stays where it
// was, whatever the broker pushes. Linux only: the server's memory is read
// from /proc.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');

const { startSim, startServe, openClient, tickSteps, waitFor, delay } = require('../../serve/helpers');
const { startHostileBroker } = require('./hostile-broker');

const MiB = 1024 * 1024;
const FLOOD_MS = 5000;
// Far above what the relay needs, far below what a client that keeps what
// it is sent takes (1.4 GiB in 5 s of QoS 2 publishes here).
const MAX_GROWTH_BYTES = 100 * MiB;
// The overlay asks for every frame of the stand-in's 60.
const MIN_HZ = 55;
const TICK_RATE = 60;

// Resident and peak resident bytes of a process.
function memory(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  const kib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(status)[1]) * 1024;
  return { rss: kib('VmRSS'), peak: kib('VmHWM') };
}

const mib = (bytes) => `${(bytes / MiB).toFixed(1)} MiB`;

test.describe('a hostile broker', { skip: process.platform !== 'linux' && 'reads /proc' }, () => {
  let sim;
  test.before(() => {
    sim = startSim({ cars: 8 });
  });
  test.after(() => sim.stop());

  const cases = [
    { kind: 'publishes', what: 'QoS 2 publishes it was never asked for', said: /PUBLISH/ },
    { kind: 'oversized', what: 'one packet of 256 MiB', said: /a packet of 268435455 bytes/ },
  ];
  for (const { kind, what, said } of cases) {
    test(`${what}: the overlay keeps its rate and the server its memory`, async (t) => {
      const broker = await startHostileBroker({ kind });
      const serve = await startServe(['--mqtt', broker.url, '--topic', 'team/car42']);
      // A page of the server's own origin, as a browser source opens it.
      const overlay = openClient(`${serve.wsUrl}/telemetry?vars=SessionTick,Speed,RPM&hz=60`, { headers: { Origin: serve.url } });
      try {
        await overlay.opened;
        await waitFor(() => broker.stats.connections >= 1 && overlay.frames().length >= 60, { what: 'the relay connected and a second of frames' });
        const { pid } = serve.child;
        const start = memory(pid).rss;

        broker.flood();
        const from = overlay.frames().length;
        const begun = performance.now();
        let highest = start;
        // A server that keeps what the broker pushes has failed once it is
        // past the bound: the flood stops there rather than fill the machine.
        while (performance.now() - begun < FLOOD_MS && highest - start <= MAX_GROWTH_BYTES) {
          await delay(50);
          highest = Math.max(highest, memory(pid).rss);
        }
        const seconds = (performance.now() - begun) / 1000;
        const frames = overlay.frames().slice(from);
        await broker.stop();
        highest = Math.max(highest, memory(pid).peak);
        const { stats } = broker;
        const hz = ((frames.length - 1) / (frames.at(-1).tick - frames[0].tick)) * TICK_RATE;
        t.diagnostic(`${mib(stats.bytes)} pushed over ${stats.connections} connections, ${stats.dropped} dropped by the relay`);
        t.diagnostic(`server ${mib(start)}, at most ${mib(highest)}; overlay ${hz.toFixed(1)} Hz of the simulator's ticks, ${(frames.length / seconds).toFixed(1)} frames a second`);

        assert.ok(stats.bytes > 0, 'the broker flooded');
        assert.ok(highest - start <= MAX_GROWTH_BYTES, `the server grew by ${mib(highest - start)}`);
        assert.ok(hz >= MIN_HZ, `the overlay got ${hz.toFixed(1)} Hz; steps ${tickSteps(frames)}`);
        assert.ok(stats.dropped >= 1, 'the relay dropped the connection');
        assert.match(serve.output().stdout, new RegExp(`^broker: .*${said.source}.*; connection dropped$`, 'm'), 'the relay said why');
      } finally {
        overlay.close();
        await broker.stop();
        await serve.stop();
      }
    });
  }
});
