'use strict';
// One start of startServe that must fail, in a process of its own: prints
// { error, accepting } as JSON and then has nothing left to run, so that it
// ends by itself only if the start closed whatever it had started.
// Arguments: a free loopback port and the mqtt option as JSON.

const net = require('node:net');
const { startServe } = require('../../lib/serve');

const accepting = (port) => new Promise((resolve) => {
  const socket = net.connect(port, '127.0.0.1', () => {
    socket.destroy();
    resolve(true);
  });
  socket.once('error', () => resolve(false));
});

(async () => {
  const port = Number(process.argv[2]);
  let error = null;
  try {
    await startServe({ port, mqtt: JSON.parse(process.argv[3]) });
  } catch (caught) {
    error = caught.message;
  }
  process.stdout.write(`${JSON.stringify({ error, accepting: await accepting(port) })}\n`);
})();
