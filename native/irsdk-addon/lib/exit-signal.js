'use strict';
// Clean-up on Ctrl-C, SIGTERM, a closed terminal or a parent that is gone,
// for the commands and the recorders, which end a stand-in or a file
// cleanly whatever stops them.

const EXIT_SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];
const PARENT_CHECK_MS = 1000;

// Whether the process that started us has gone. `npx` (npm exec) runs a
// command through a shell of its own and, stopped by SIGTERM, exits without
// passing the signal on, so a process manager that stops `npx irsdk-sim`
// would leave the stand-in running: the orphan is handed to another parent
// (POSIX), or keeps the id of a parent that no longer runs (Windows).
function parentGone(parent) {
  if (process.ppid !== parent) return true;
  try {
    process.kill(parent, 0);
    return false;
  } catch (error) {
    return error.code === 'ESRCH';
  }
}

// Calls `handler(reason)` once on the first of Ctrl-C, SIGTERM, a closed
// terminal or the loss of the parent process; a second signal while it
// runs ends the process at once. Returns the function that stops listening.
function onExitSignal(handler) {
  let fired = false;
  const listener = (signal) => {
    if (fired) process.exit(1);
    fired = true;
    handler(signal);
  };
  for (const signal of EXIT_SIGNALS) process.on(signal, listener);
  // Only under npm: a command started directly and left to run on its own
  // (nohup, setsid) keeps running when its shell goes.
  const parent = process.ppid;
  const watch = process.env.npm_execpath === undefined ? null : setInterval(() => {
    if (!fired && parentGone(parent)) listener('parent gone');
  }, PARENT_CHECK_MS).unref();
  return () => {
    if (watch) clearInterval(watch);
    for (const signal of EXIT_SIGNALS) process.off(signal, listener);
  };
}

module.exports = { onExitSignal };
