'use strict';
// The listening side of the command broadcast, played by the stand-in and
// the tests: on POSIX the message queue the module writes to, on Windows a
// hidden window that receives the simulator's registered message. One per
// process.

const { native } = require('./publisher');

// `replace` removes a queue that a crashed listener left behind (POSIX).
function listenForCommands({ replace = false } = {}) {
  native.createCommandQueue(replace);
  let open = true;
  return {
    // Every command that arrived since the last call, oldest first, as
    // { wParam, lParam } unsigned 32-bit words.
    receive() {
      if (!open) return [];
      const words = native.receiveCommands();
      const received = [];
      for (let i = 0; i < words.length; i += 2) received.push({ wParam: words[i], lParam: words[i + 1] });
      return received;
    },
    close() {
      if (!open) return;
      open = false;
      native.removeCommandQueue();
    },
  };
}

module.exports = { listenForCommands };
