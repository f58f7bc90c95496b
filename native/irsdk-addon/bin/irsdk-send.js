#!/usr/bin/env node
'use strict';
// irsdk-send: sends the simulator one command from the shell, by the name
// of its helper or by its raw code.

const irsdk = require('../index.js');
const { createCommands, encodeCommand } = require('../lib/commands');
const { UsageError, runCommand } = require('../lib/cli/command-line');
const { helperArguments, argumentWords } = require('../lib/cli/send-arguments');

const USAGE = `Usage: irsdk-send HELPER [ARGUMENT...]
       irsdk-send --raw CODE ARG1 [ARG2 [ARG3]]
       irsdk-send --list

Sends one command to the running simulator (or the stand-in, irsdk-sim).
Commands change the user's session: send them on purpose.

HELPER is a name from --list. Arguments are numbers, names, comma lists
of names, or key=value options:
  irsdk-send camera.switchToCar leader 3 1
  irsdk-send camera.setState uiHidden,autoShotSelection
  irsdk-send camera.setState uiHidden autoShotSelection
  irsdk-send replay.search nextIncident
  irsdk-send replay.setSpeed 4 slowMotion=true
  irsdk-send pit.fuel 40
  irsdk-send pit.tyres lf=180 rf=180
  irsdk-send --raw 9 2 40

On success it prints what it sent: the command and the two words of each
message, such as "sent pit.fuel 40: words 0x00020009 0x00000028".

Exit codes: 0 sent; 1 not sent (the reason is printed); 2 wrong command
line (an unknown helper, a missing, extra or wrong argument).
`;

function helperNames(group = irsdk.commands, prefix = '') {
  return Object.entries(group).flatMap(([name, value]) =>
    (typeof value === 'function' ? [`${prefix}${name}`] : helperNames(value, `${prefix}${name}.`)));
}

const hex = (word) => `0x${word.toString(16).padStart(8, '0')}`;

// Sends the command of `words`; returns broadcast's result, the command as
// it was read, and the words of every message that went out (pit.tyres
// sends one per tyre).
function send(words) {
  const sent = [];
  const broadcast = (...args) => {
    const result = irsdk.broadcast(...args);
    if (result.success) sent.push(encodeCommand(...args));
    return result;
  };
  if (words[0] === '--raw') {
    const numbers = words.slice(1).map(Number);
    if (numbers.length < 2 || numbers.length > 4) throw new UsageError('--raw takes a code and one to three arguments');
    return { result: broadcast(...numbers), command: ['--raw', ...numbers].join(' '), sent };
  }
  const [name, ...rest] = words;
  if (!helperNames().includes(name)) throw new UsageError(`no command named "${name}"; see --list`);
  const args = helperArguments(name, rest);
  const helper = name.split('.').reduce((group, part) => group[part], createCommands(broadcast));
  return { result: helper(...args), command: [name, ...argumentWords(args)].join(' '), sent };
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
  let outcome;
  try {
    outcome = send(argv);
  } catch (error) {
    if (error instanceof TypeError || error instanceof RangeError) throw new UsageError(error.message);
    throw error;
  }
  const { result, command, sent } = outcome;
  if (sent.length > 0) {
    process.stdout.write(`sent ${command}: words ${sent.map((pair) => pair.map(hex).join(' ')).join(', ')}\n`);
  }
  if (!result.success) {
    process.stderr.write(`irsdk-send: ${sent.length > 0 ? 'the rest ' : ''}not sent: ${result.message}\n`);
    return 1;
  }
  return 0;
}

runCommand('irsdk-send', USAGE, main);
