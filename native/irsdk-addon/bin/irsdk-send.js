#!/usr/bin/env node
'use strict';
// irsdk-send: sends the simulator one command from the shell, by the name
// of its helper or by its raw code.

const irsdk = require('../index.js');
const { UsageError, runCommand } = require('../lib/cli/command-line');

const USAGE = `Usage: irsdk-send HELPER [ARGUMENT...]
       irsdk-send --raw CODE ARG1 [ARG2 [ARG3]]
       irsdk-send --list

Sends one command to the running simulator (or the stand-in, irsdk-sim).
Commands change the user's session: send them on purpose.

HELPER is a name from --list. Arguments are numbers, names, comma lists
of names, or key=value options:
  irsdk-send camera.switchToCar leader 3 1
  irsdk-send camera.setState uiHidden,autoShotSelection
  irsdk-send replay.search nextIncident
  irsdk-send replay.setSpeed 4 slowMotion=true
  irsdk-send pit.fuel 40
  irsdk-send pit.tyres lf=180 rf=180
  irsdk-send --raw 9 2 40

Exit codes: 0 sent; 1 not sent (the reason is printed); 2 wrong command line.
`;

function helperNames(group = irsdk.commands, prefix = '') {
  return Object.entries(group).flatMap(([name, value]) =>
    (typeof value === 'function' ? [`${prefix}${name}`] : helperNames(value, `${prefix}${name}.`)));
}

function scalar(text) {
  if (text === 'true' || text === 'false') return text === 'true';
  return text.trim() !== '' && Number.isFinite(Number(text)) ? Number(text) : text;
}

// Numbers, names, comma lists and key=value options (gathered into one
// object, which takes the place of the first of them).
function helperArguments(words) {
  const args = [];
  let options = null;
  for (const word of words) {
    const pair = /^(\w+)=(.*)$/.exec(word);
    if (pair) {
      if (!options) args.push(options = {});
      options[pair[1]] = scalar(pair[2]);
    } else {
      args.push(word.includes(',') ? word.split(',').map(scalar) : scalar(word));
    }
  }
  return args;
}

function send(words) {
  if (words[0] === '--raw') {
    const numbers = words.slice(1).map(Number);
    if (numbers.length < 2 || numbers.length > 4) throw new UsageError('--raw takes a code and one to three arguments');
    return irsdk.broadcast(...numbers);
  }
  const [name, ...rest] = words;
  if (!helperNames().includes(name)) throw new UsageError(`no command named "${name}"; see --list`);
  const helper = name.split('.').reduce((group, part) => group[part], irsdk.commands);
  return helper(...helperArguments(rest));
}

function main(argv) {
  if (argv.length === 0) throw new UsageError('name a command');
  if (argv[0] === '-h' || argv[0] === '--help') {
    process.stdout.write(USAGE);
    return 0;
  }
  if (argv[0] === '--list') {
    process.stdout.write(`${helperNames().join('\n')}\n`);
    return 0;
  }
  let result;
  try {
    result = send(argv);
  } catch (error) {
    if (error instanceof TypeError || error instanceof RangeError) throw new UsageError(error.message);
    throw error;
  }
  if (!result.success) {
    process.stderr.write(`irsdk-send: not sent: ${result.message}\n`);
    return 1;
  }
  return 0;
}

runCommand('irsdk-send', USAGE, main);
