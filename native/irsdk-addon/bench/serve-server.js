'use strict';
// The server side of bench/serve.js: irsdk-serve as the library starts it,
// reporting when the hub read each tick, how it is woken and the CPU the
// process used. Reads are sent to the parent in one batch a second, so
// that the report costs the server next to nothing.
//   node serve-server.js [event|polling]

const { startServe } = require('../lib/serve');
const { measureOnRequest } = require('./serve-cpu');

async function main() {
  const serve = await startServe({ port: 0, waking: process.argv[2] ?? 'event' });
  let reads = [];
  serve.hub.on('frame', ({ tick, readAt }) => reads.push([tick, String(readAt)]));
  const flush = setInterval(() => {
    if (reads.length === 0) return;
    process.send({ reads });
    reads = [];
  }, 1000);
  measureOnRequest(() => {
    clearInterval(flush);
    const { waking, reason } = serve.hub.waking;
    return { report: { reads, waking: { waking, reason } }, then: () => serve.close() };
  });
  process.send({ url: serve.url });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
