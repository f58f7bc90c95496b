'use strict';
// The measured window of a server of bench/serve.js: the parent's 'start'
// and 'stop' messages. At 'stop', `finish()` returns what goes back with the
// CPU the process used in the window, and the process ends once that is
// sent.

function measureOnRequest(finish) {
  let from = null;
  process.on('message', (message) => {
    if (message === 'start') {
      from = { cpu: process.cpuUsage(), wall: process.hrtime.bigint() };
    } else if (message === 'stop') {
      const cpu = process.cpuUsage(from.cpu);
      const wallUs = Number(process.hrtime.bigint() - from.wall) / 1000;
      const { report, then = () => Promise.resolve() } = finish();
      process.send({ ...report, cpu: { user: cpu.user, system: cpu.system, wallUs } }, () => {
        then().then(() => process.exit(0));
      });
    }
  });
}

module.exports = { measureOnRequest };
