'use strict';
// Command-line plumbing shared by the commands: flag parsing with a usage
// message and exit code 2 for a wrong command line, number flags, and
// clean-up on Ctrl-C, SIGTERM, a closed terminal or a parent that is gone.

const { parseArgs } = require('node:util');

// The commands' exit codes.
const EXIT = Object.freeze({
  done: 0,
  failed: 1, // no block, a block in use, or any other failure
  usage: 2, // a wrong command line
  damaged: 3, // a damaged or foreign recording, or one beyond the limits
  unopenable: 4, // a file named on the command line cannot be opened
});

class UsageError extends Error {}

// A negative number after a flag that takes a value, such as `--hz -1`,
// is that flag's value: joined as `--hz=-1`, it reaches the range check
// instead of parseArgs taking it for an option.
function joinNegativeValues(argv, options) {
  const joined = [];
  for (let i = 0; i < argv.length; i++) {
    const flag = argv[i].startsWith('--') ? argv[i].slice(2) : null;
    if (flag !== null && options[flag]?.type === 'string' && /^-(\d|\.\d|Infinity$)/.test(argv[i + 1] ?? '')) {
      joined.push(`${argv[i]}=${argv[i + 1]}`);
      i += 1;
    } else {
      joined.push(argv[i]);
    }
  }
  return joined;
}

// Parses argv against `options` (util.parseArgs form). Throws UsageError.
function parseFlags(argv, options) {
  try {
    return parseArgs({ args: joinNegativeValues(argv, options), options, strict: true, allowPositionals: false }).values;
  } catch (error) {
    throw new UsageError(error.message);
  }
}

// The number in flag `name`, or `fallback` when it was not given.
function numberFlag(values, name, { fallback, min = -Infinity, max = Infinity, integer = false, above } = {}) {
  if (values[name] === undefined) return fallback;
  const text = values[name].trim();
  const value = Number(text);
  const fits = text !== '' && Number.isFinite(value) && value >= min && value <= max &&
    (!integer || Number.isInteger(value)) && (above === undefined || value > above);
  if (!fits) {
    const low = above !== undefined ? `above ${above}` : `from ${min}`;
    const range = above !== undefined ? `${low} and at most ${max}` : `${low} to ${max}`;
    throw new UsageError(`--${name} needs ${integer ? 'a whole number' : 'a number'} ${range}, not "${values[name]}"`);
  }
  return value;
}

// Runs `main(argv)`; a UsageError prints the message and usage and exits 2,
// any other error prints its message and exits with its `exitCode`, or 1.
function runCommand(name, usage, main) {
  Promise.resolve()
    .then(() => main(process.argv.slice(2)))
    .then((code) => {
      if (typeof code === 'number') process.exitCode = code;
    })
    .catch((error) => {
      if (error instanceof UsageError) {
        process.stderr.write(`${name}: ${error.message}\n\n${usage}`);
        process.exitCode = EXIT.usage;
      } else {
        process.stderr.write(`${name}: ${error.message}\n`);
        process.exitCode = error.exitCode ?? EXIT.failed;
      }
    });
}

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
// runs ends the process at once.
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

// The error of a stand-in that could not publish, with what to do next;
// told apart by the publisher's codes.
function publishFailure(error) {
  // Loaded only here: reading a block needs no publisher.
  const { PUBLISH_ERRORS } = require('../sim/publisher');
  const hints = {
    [PUBLISH_ERRORS.inUse]: 'the simulator or another stand-in is running; stop it first',
    [PUBLISH_ERRORS.exists]: 'if no simulator or stand-in of yours is running, start with --replace to take them over',
    [PUBLISH_ERRORS.foreign]: 'only that user can remove it; to run beside it, give this stand-in and its readers ' +
      'names of their own with IRSDK_POSIX_NAME_SUFFIX (letters, digits, - and _)',
  };
  const message = error.message.replace(/^create\w+: /, '');
  if (!Object.hasOwn(hints, error.code)) return error;
  return Object.assign(new Error(`${message}: ${hints[error.code]}`), { code: error.code });
}

module.exports = { EXIT, UsageError, publishFailure, parseFlags, numberFlag, runCommand, onExitSignal };
