'use strict';
// The server side of bench/serve.js: irsdk-serve as the library starts it,
// reporting when the hub read each tick, how it is woken and the CPU the
// process used. Reads are sent to the parent in one batch a second, so
// that the report costs the server next to nothing.
//   node serve-server.js [event|polling]

const { startServe } = require('../lib/serve');

async function main() {
  const serve = await startServe({ port: 0, waking: process.argv[2] ?? 'event' });
  let reads = [];
  serve.hub.on('frame', ({ tick, readAt }) => reads.push([tick, String(readAt)]));
  const flush = setInterval(() => {
    if (reads.length === 0) return;
    process.send({ reads });
    reads = [];
  }, 1000);
  let cpuFrom = null;
  process.on('message', (message) => {
    if (message === 'start') {
      cpuFrom = { cpu: process.cpuUsage(), wall: process.hrtime.bigint() };
    } else if (message === 'stop') {
      const cpu = process.cpuUsage(cpuFrom.cpu);
      const wallUs = Number(process.hrtime.bigint() - cpuFrom.wall) / 1000;
      clearInterval(flush);
      const { waking, reason } = serve.hub.waking;
      process.send({ reads, waking: { waking, reason }, cpu: { user: cpu.user, system: cpu.system, wallUs } }, () => {
        serve.close().then(() => process.exit(0));
      });
    }
  });
  process.send({ url: serve.url });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
