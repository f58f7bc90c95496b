'use strict';
// Command-line plumbing shared by the commands: flag parsing with a usage
// message and exit code 2 for a wrong command line, number flags, and
// clean-up on Ctrl-C, SIGTERM and a closed terminal.

const { parseArgs } = require('node:util');

class UsageError extends Error {}

// Parses argv against `options` (util.parseArgs form). Throws UsageError.
function parseFlags(argv, options) {
  try {
    return parseArgs({ args: argv, options, strict: true, allowPositionals: false }).values;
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
    const range = above !== undefined ? `above ${above}` : `from ${min} to ${max}`;
    throw new UsageError(`--${name} needs ${integer ? 'a whole number' : 'a number'} ${range}, not "${values[name]}"`);
  }
  return value;
}

// Runs `main(argv)`; a UsageError prints the message and usage and exits 2,
// any other error prints its message and exits 1.
function runCommand(name, usage, main) {
  Promise.resolve()
    .then(() => main(process.argv.slice(2)))
    .then((code) => {
      if (typeof code === 'number') process.exitCode = code;
    })
    .catch((error) => {
      if (error instanceof UsageError) {
        process.stderr.write(`${name}: ${error.message}\n\n${usage}`);
        process.exitCode = 2;
      } else {
        process.stderr.write(`${name}: ${error.message}\n`);
        process.exitCode = 1;
      }
    });
}

const EXIT_SIGNALS = ['SIGINT', 'SIGTERM', 'SIGHUP'];

// Calls `handler(signal)` once on the first of Ctrl-C, SIGTERM or a closed
// terminal; a second signal while it runs ends the process at once.
function onExitSignal(handler) {
  let fired = false;
  const listener = (signal) => {
    if (fired) process.exit(1);
    fired = true;
    handler(signal);
  };
  for (const signal of EXIT_SIGNALS) process.on(signal, listener);
  return () => { for (const signal of EXIT_SIGNALS) process.off(signal, listener); };
}

module.exports = { UsageError, parseFlags, numberFlag, runCommand, onExitSignal };
