#!/usr/bin/env node
'use strict';
// irsdk-send: sends the simulator one command from the shell, by the name
// of its helper or by its raw code.

const { createCommands, helperNames } = require('../lib/commands');
const { encodeCommand } = require('../lib/command-words');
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

  --list          name every helper
  --raw           send by code: CODE ARG1 [ARG2 [ARG3]]
  -h, --help      show this help

Exit codes: 0 sent; 1 not sent (the reason is printed); 2 wrong command
line (an unknown helper, a missing, extra or wrong argument).
`;

const FLAGS = {
  raw: { type: 'boolean' },
  list: { type: 'boolean' },
};

const hex = (word) => `0x${word.toString(16).padStart(8, '0')}`;

// Runs `send(broadcast)` over the module's broadcast(); returns its result
// and the words of every message that went out (pit.tyres sends one per
// tyre).
function sendNoting(send) {
  // Loaded only now: --list and a wrong command line need no module.
  const irsdk = require('../index.js');
  const sent = [];
  const result = send((...args) => {
    const answer = irsdk.broadcast(...args);
    if (answer.success) sent.push(encodeCommand(...args));
    return answer;
  });
  return { result, sent };
}

// The command of the words after the flags: what it is called when printed,
// and how it is sent.
function commandOf(words, raw) {
  if (raw) {
    const numbers = words.map(Number);
    if (numbers.length < 2 || numbers.length > 4) throw new UsageError('--raw takes a code and one to three arguments');
    return { command: ['--raw', ...numbers].join(' '), send: (broadcast) => broadcast(...numbers) };
  }
  if (words.length === 0) throw new UsageError('name a command');
  const [name, ...rest] = words;
  if (!helperNames().includes(name)) throw new UsageError(`no command named "${name}"; see --list`);
  const args = helperArguments(name, rest);
  const helperOf = (commands) => name.split('.').reduce((group, part) => group[part], commands);
  return { command: [name, ...argumentWords(args)].join(' '), send: (broadcast) => helperOf(createCommands({ broadcast }))(...args) };
}

function main(values, words) {
  if (values.list) {
    if (values.raw || words.length > 0) throw new UsageError('--list takes nothing more');
    process.stdout.write(`${helperNames().join('\n')}\n`);
    return 0;
  }
  const { command, send } = commandOf(words, values.raw === true);
  let outcome;
  try {
    outcome = sendNoting(send);
  } catch (error) {
    // A helper refuses a wrong argument before anything is sent.
    if (error instanceof TypeError || error instanceof RangeError) throw new UsageError(error.message);
    throw error;
  }
  const { result, sent } = outcome;
  if (sent.length > 0) {
    process.stdout.write(`sent ${command}: words ${sent.map((pair) => pair.map(hex).join(' ')).join(', ')}\n`);
  }
  if (!result.success) {
    process.stderr.write(`irsdk-send: ${sent.length > 0 ? 'the rest ' : ''}not sent: ${result.message}\n`);
    return 1;
  }
  return 0;
}

runCommand('irsdk-send', { usage: USAGE, flags: FLAGS, positionals: 'words' }, main);
