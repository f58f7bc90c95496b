'use strict';
// Command-line plumbing shared by the commands: one reader of every
// command's flags (node:util's parseArgs, with a number type and a
// comma-list type), one rule for a wrong command line (the message, then
// the usage, exit code 2) and for -h and --help, and the exit codes.

const { parseArgs } = require('node:util');
const { commaList } = require('../comma-list');

// The commands' exit codes.
const EXIT = Object.freeze({
  done: 0,
  failed: 1, // no block, a block in use, or any other failure
  usage: 2, // a wrong command line
  damaged: 3, // a damaged or foreign recording, or one beyond the limits
  unopenable: 4, // a file named on the command line cannot be opened
});

class UsageError extends Error {}

// Every command takes these.
const HELP = { help: { type: 'boolean', short: 'h' } };

const takesValue = (flag) => flag !== undefined && flag.type !== 'boolean';

// The flags as parseArgs takes them: a number or a list is a string to it.
function parserOptions(flags) {
  return Object.fromEntries(Object.entries(flags).map(([name, { type, short, multiple }]) => [name, {
    type: type === 'boolean' ? 'boolean' : 'string',
    ...(short !== undefined && { short }),
    ...(multiple !== undefined && { multiple }),
  }]));
}

// A negative number after a flag that takes a value, such as `--hz -1`,
// is that flag's value: joined as `--hz=-1`, it reaches the range check
// instead of parseArgs taking it for an option.
function joinNegativeValues(argv, flags) {
  const joined = [];
  for (let i = 0; i < argv.length; i++) {
    const flag = argv[i].startsWith('--') ? argv[i].slice(2) : null;
    if (flag !== null && takesValue(flags[flag]) && /^-(\d|\.\d|Infinity$)/.test(argv[i + 1] ?? '')) {
      joined.push(`${argv[i]}=${argv[i + 1]}`);
      i += 1;
    } else {
      joined.push(argv[i]);
    }
  }
  return joined;
}

// For a command whose words after its flags are its own (irsdk-send
// pit.fuel 40, replay.setSpeed -4): the flags end at the first word that is
// neither a flag nor a flag's value, or at `--`; the rest is left as it is.
function splitWords(argv, flags) {
  const byShort = new Map(Object.values(flags).filter((flag) => flag.short).map((flag) => [flag.short, flag]));
  for (let i = 0; i < argv.length; i++) {
    const word = argv[i];
    if (word === '--') return { head: argv.slice(0, i), words: argv.slice(i + 1) };
    if (!word.startsWith('-') || word === '-') return { head: argv.slice(0, i), words: argv.slice(i) };
    const flag = word.startsWith('--') ? flags[word.slice(2)] : word.length === 2 ? byShort.get(word[1]) : undefined;
    if (takesValue(flag)) i += 1;
  }
  return { head: argv, words: [] };
}

// The number of `--name`, in its range: `above` (exclusive) or `min`, and
// `max`; `integer` for a whole number.
function numberValue(name, text, { min = -Infinity, max = Infinity, integer = false, above }) {
  const value = Number(text.trim());
  const fits = text.trim() !== '' && Number.isFinite(value) && value >= min && value <= max &&
    (!integer || Number.isInteger(value)) && (above === undefined || value > above);
  if (!fits) {
    const low = above !== undefined ? `above ${above}` : `from ${min}`;
    const range = above !== undefined ? `${low} and at most ${max}` : `${low} to ${max}`;
    throw new UsageError(`--${name} needs ${integer ? 'a whole number' : 'a number'} ${range}, not "${text}"`);
  }
  return value;
}

// The items of `--name`: a comma list that names at least one.
function listValue(name, text, { example = 'A,B,C' }) {
  const items = commaList(text);
  if (items.length === 0) throw new UsageError(`--${name} needs a comma list such as ${example}, not "${text}"`);
  return items;
}

function flagValue(name, value, flag) {
  const read = { number: numberValue, list: listValue }[flag.type];
  if (read === undefined) return value;
  return Array.isArray(value) ? value.map((text) => read(name, text, flag)) : read(name, value, flag);
}

// Reads argv by `flags`: parseArgs options whose `type` is 'boolean',
// 'string', 'number' (with `min`, `above`, `max`, `integer`) or 'list'
// (with an `example` for the message). `positionals` is 'none', 'any'
// (words between and after the flags) or 'words' (see splitWords).
// Returns { help: true } for -h or --help, otherwise { values, positionals }
// with the values of the flags given (a number as a number, a list as an
// array). Throws UsageError.
function parseCommandLine(argv, { flags = {}, positionals = 'none' } = {}) {
  const all = { ...flags, ...HELP };
  const { head, words } = positionals === 'words' ? splitWords(argv, all) : { head: argv, words: [] };
  let parsed;
  try {
    parsed = parseArgs({
      args: joinNegativeValues(head, all), options: parserOptions(all), strict: true, allowPositionals: positionals === 'any',
    });
  } catch (error) {
    throw new UsageError(error.message);
  }
  if (parsed.values.help) return { help: true };
  const values = {};
  for (const [name, value] of Object.entries(parsed.values)) values[name] = flagValue(name, value, all[name]);
  return { values, positionals: [...parsed.positionals, ...words] };
}

// Runs `main(values, positionals)` on the command line read by `line`
// ({ flags, positionals }, as parseCommandLine takes them) and exits with
// the code it returns. -h or --help prints `usage` and exits 0. A
// UsageError prints the message and the usage and exits 2; any other error
// prints its message and exits with its `exitCode`, or 1.
function runCommand(name, { usage, ...line }, main) {
  Promise.resolve()
    .then(() => {
      const read = parseCommandLine(process.argv.slice(2), line);
      if (read.help) {
        process.stdout.write(usage);
        return EXIT.done;
      }
      return main(read.values, read.positionals);
    })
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

module.exports = { EXIT, UsageError, parseCommandLine, runCommand };
