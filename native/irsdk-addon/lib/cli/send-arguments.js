'use strict';
// irsdk-send's command line: what each helper takes there, and the words
// after the helper's name read into its arguments. One table, so that a
// missing or extra argument is refused the same way for every helper.

const { UsageError } = require('./command-line');
const { commaList } = require('../comma-list');
const { TYRES } = require('../command-table');

// Each helper that takes arguments, with what it takes on the command line:
// `required` words in order, then `optional` ones, then either `list` (one
// or more words or comma lists, gathered into one argument) or `options`
// (key=value words, gathered into one object). A helper not listed takes
// none. pit.fuel's litres may be left out in JavaScript, where the default
// 0 keeps the amount set; on the command line a forgotten amount is more
// likely than a meant 0, so it is required there.
const HELPER_ARGUMENTS = {
  'camera.switchToPosition': { required: ['position', 'group', 'camera'] },
  'camera.switchToCar': { required: ['car', 'group', 'camera'] },
  'camera.setState': { list: 'state' },
  'replay.setSpeed': { required: ['speed'], options: ['slowMotion'] },
  'replay.setPosition': { required: ['frame'], optional: ['from'] },
  'replay.search': { required: ['mode'] },
  'replay.searchSessionTime': { required: ['sessionNumber', 'milliseconds'] },
  'textures.reloadCar': { required: ['carIdx'] },
  'chat.macro': { required: ['number'] },
  'pit.fuel': { required: ['litres'] },
  'pit.tyres': { options: TYRES },
  'pit.compound': { required: ['index'] },
  'forceFeedback.setMaxForce': { required: ['newtonMetres'] },
};

const NONE = { required: [], optional: [] };

function argumentsOf(helper) {
  return { ...NONE, ...(Object.hasOwn(HELPER_ARGUMENTS, helper) ? HELPER_ARGUMENTS[helper] : {}) };
}

// How the helper is written, for messages: `irsdk-send replay.setPosition
// frame [from]`.
function synopsis(helper) {
  const { required, optional, list, options } = argumentsOf(helper);
  return [
    'irsdk-send',
    helper,
    ...required,
    ...optional.map((name) => `[${name}]`),
    ...(list ? [`${list}...`] : []),
    ...(options ? options.map((name) => `[${name}=VALUE]`) : []),
  ].join(' ');
}

function scalar(text) {
  if (text === 'true' || text === 'false') return text === 'true';
  return text.trim() !== '' && Number.isFinite(Number(text)) ? Number(text) : text;
}

// The items of a list, from words and comma lists.
const listItems = (words) => commaList(words.join(',')).map(scalar);

// The helper's arguments from the words after its name. Throws UsageError
// for a missing or extra argument or an option the helper does not take;
// the helper itself checks each value.
function helperArguments(helper, words) {
  const { required, optional, list, options } = argumentsOf(helper);
  const pairs = words.map((word) => /^(\w+)=(.*)$/.exec(word));
  const positional = words.filter((_, i) => !pairs[i]);
  const given = pairs.filter(Boolean);
  if (given.length > 0 && !options) throw new UsageError(`${helper} takes no key=value options: ${synopsis(helper)}`);
  const unknown = given.map(([, key]) => key).filter((key) => !options.includes(key));
  if (unknown.length > 0) {
    throw new UsageError(`${helper} takes ${options.join(', ')}, not ${unknown.join(', ')}: ${synopsis(helper)}`);
  }
  const fixed = required.length + optional.length;
  const listed = list ? listItems(positional.slice(fixed)) : [];
  if (positional.length < required.length || (list && listed.length === 0)) {
    const missing = [...required.slice(positional.length), ...(list && listed.length === 0 ? [list] : [])];
    throw new UsageError(`${helper} needs ${missing.join(', ')}: ${synopsis(helper)}`);
  }
  if (!list && positional.length > fixed) {
    throw new UsageError(`${helper} takes ${fixed === 0 ? 'no arguments' : `at most ${fixed}`}, not ${positional.length}: ${synopsis(helper)}`);
  }
  const args = positional.slice(0, fixed).map(scalar);
  // One item is passed as itself, so that a number is the bits and a name the bit.
  if (list) args.push(listed.length === 1 ? listed[0] : listed);
  if (given.length > 0) args.push(Object.fromEntries(given.map(([, key, value]) => [key, scalar(value)])));
  return args;
}

// A helper's arguments as words that helperArguments reads back: what
// irsdk-send says it sent.
function argumentWords(args) {
  return args.flatMap((arg) => {
    if (Array.isArray(arg)) return [arg.join(',')];
    if (arg !== null && typeof arg === 'object') return Object.entries(arg).map(([key, value]) => `${key}=${value}`);
    return [String(arg)];
  });
}

module.exports = { HELPER_ARGUMENTS, helperArguments, argumentWords };
