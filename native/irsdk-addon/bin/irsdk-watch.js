#!/usr/bin/env node
'use strict';
// irsdk-watch: shows live telemetry in the terminal (the snapshot's view,
// or chosen variables), or prints one snapshot, every variable of one tick,
// the catalogue or the session text.

const irsdk = require('..');
const { renderView, renderCatalogue, driversOf, statusLine, clip } = require('../lib/cli/watch-view');
const { renderVariables } = require('../lib/cli/variables-view');
const { createWatcher } = require('../lib/watcher');
const { UsageError, runCommand } = require('../lib/cli/command-line');
const { onExitSignal } = require('../lib/exit-signal');

const USAGE = `Usage: irsdk-watch [options]

Shows the simulator's live telemetry, refreshed until Ctrl-C. Without
--simulate it reads whatever telemetry block exists.

  --once          print the view (or, with --json, the snapshot) once and exit
  --all           with --once: every variable of one tick instead
  --vars-live A,B show the variables A, B, ... live (with --once: once)
  --json          with --once or --vars: print JSON
  --vars          print the variable catalogue as a table
  --session       print the session-information text
  --simulate      start the simulator stand-in in this process first
  --cars N        with --simulate: cars in the field (default 24)
  --interval MS   refresh every MS milliseconds (default 200)
  -h, --help      show this help
`;

const FLAGS = {
  once: { type: 'boolean' },
  all: { type: 'boolean' },
  'vars-live': { type: 'list', example: 'Throttle,Brake' },
  json: { type: 'boolean' },
  vars: { type: 'boolean' },
  session: { type: 'boolean' },
  simulate: { type: 'boolean' },
  cars: { type: 'number', min: 1, max: 64, integer: true },
  interval: { type: 'number', min: 20, max: 60000 },
};

function options(values) {
  const modes = ['once', 'vars', 'session'].filter((mode) => values[mode]);
  if (modes.length > 1) throw new UsageError(`--${modes[0]} and --${modes[1]} cannot be used together`);
  if (values.json && !values.once && !values.vars) throw new UsageError('--json needs --once or --vars');
  if (values.cars !== undefined && !values.simulate) throw new UsageError('--cars needs --simulate');
  if (values.all && !values.once) throw new UsageError('--all needs --once');
  const names = values['vars-live'];
  if (names !== undefined && (values.all || values.vars || values.session)) {
    throw new UsageError('--vars-live cannot be used with --all, --vars or --session');
  }
  return {
    mode: modes[0] ?? 'live',
    all: values.all === true,
    names,
    json: values.json === true,
    simulate: values.simulate === true,
    cars: values.cars ?? 24,
    interval: values.interval ?? 200,
  };
}

const print = (text) => process.stdout.write(`${text}\n`);

// The drivers of a session text; none when it does not parse.
function driversIn(text) {
  try {
    return driversOf(irsdk.parseSessionInfo(text));
  } catch {
    return driversOf(null);
  }
}

function printOnce(settings) {
  const status = irsdk.getStatus();
  if (settings.mode === 'vars') {
    const variables = irsdk.getAllVariables();
    print(settings.json ? JSON.stringify(variables, null, 2) : renderCatalogue(variables).join('\n'));
  } else if (settings.mode === 'session') {
    process.stdout.write(irsdk.getSessionInfo());
  } else if (settings.all || settings.names) {
    // Every value from one tick.
    const telemetry = irsdk.getTelemetry(settings.names);
    const names = settings.names ?? Object.keys(telemetry.values);
    print(settings.json ? JSON.stringify(telemetry, null, 2)
      : renderVariables({ state: statusLine(status, telemetry.tick !== null), tick: telemetry.tick, names, values: telemetry.values }).join('\n'));
  } else {
    const snapshot = irsdk.getSnapshot();
    print(settings.json ? JSON.stringify(snapshot, null, 2) : renderView({ status, snapshot, drivers: driversIn(irsdk.getSessionInfo()) }).join('\n'));
  }
  if (!status.available) {
    process.stderr.write(`irsdk-watch: ${status.message}\n`);
    return 1;
  }
  return 0;
}

// The live view: redrawn in place on a terminal (on the alternate screen,
// cursor hidden, both restored on exit); printed frame after frame when the
// output is not a terminal. Runs until `quit` settles. The watcher reads
// the block; the view shows its newest frame every `interval`.
async function watch(settings, title, quit) {
  const tty = process.stdout.isTTY === true;
  const watcher = createWatcher({ binding: irsdk, ...(settings.names ? { variables: settings.names } : {}) });
  let restored = false;
  const restore = () => {
    if (restored || !tty) return;
    restored = true;
    process.stdout.write('\x1b[?25h\x1b[?1049l');
  };
  process.on('exit', restore);
  if (tty) process.stdout.write('\x1b[?1049h\x1b[?25l');

  let snapshot = null;
  let telemetry = { tick: null, values: {} };
  let drivers = driversOf(null);
  watcher.on('snapshot', (newest) => { snapshot = newest; });
  watcher.on('telemetry', (newest) => { telemetry = newest; });
  // A text that does not parse shows no names.
  watcher.on('session', ({ info }) => { drivers = driversOf(info); });
  // A block whose clock stood still is shown as stale, as the watcher
  // judged it, until its clock moves again: its connected bit, left set by
  // a simulator that died, says nothing.
  let stale = false;
  watcher.on('connected', () => { stale = false; });
  watcher.on('disconnected', ({ reason }) => {
    stale = reason === 'stale';
    snapshot = null;
    telemetry = { tick: null, values: {} };
  });
  watcher.on('error', () => {}); // the next poll tries again

  const status = () => {
    if (watcher.connected) return { available: true, connected: true };
    const read = irsdk.getStatus();
    return stale && read.connected ? { available: true, connected: false, message: 'stale: its tick has not moved' } : read;
  };
  const draw = () => {
    const now = status();
    let lines;
    if (settings.names) {
      lines = renderVariables({ title, state: statusLine(now, telemetry.tick !== null), tick: telemetry.tick, names: settings.names, values: telemetry.values });
    } else {
      const rows = tty && process.stdout.rows ? Math.max(3, Math.min(20, process.stdout.rows - 9)) : 10;
      lines = renderView({ status: now, snapshot, title, rows, drivers });
    }
    if (tty) {
      lines.push('', 'Ctrl-C to quit');
      // Lines cut to the width: a wrapped line would push the view down.
      const width = process.stdout.columns || 80;
      process.stdout.write(`\x1b[H${lines.map((line) => `${clip(line, width)}\x1b[K`).join('\n')}\x1b[J`);
    } else {
      print(`${lines.join('\n')}\n`);
    }
  };
  draw();
  const timer = setInterval(draw, settings.interval);
  try {
    await quit;
  } finally {
    clearInterval(timer);
    watcher.close();
    restore();
  }
  return 0;
}

async function main(values) {
  const settings = options(values);
  // Listening from the start, so a Ctrl-C at any moment still restores the
  // terminal and removes the stand-in's block.
  let quitNow;
  const quit = new Promise((resolve) => { quitNow = resolve; });
  const removeSignals = onExitSignal(() => quitNow());
  let simulator = null;
  try {
    if (settings.simulate) {
      // Loaded only here, so reading a real block needs no publisher.
      const { startSimulator } = require('../lib/sim/simulator');
      const { publishFailure } = require('../lib/sim/publish-failure');
      try {
        simulator = startSimulator({ cars: settings.cars });
      } catch (error) {
        throw new Error(`cannot start the stand-in: ${publishFailure(error).message.replace(/^create\w+: /, '')}`, { cause: error });
      }
      process.on('exit', () => simulator.stop());
      simulator.done.catch((error) => {
        process.stderr.write(`irsdk-watch: the stand-in stopped: ${error.message}\n`);
        quitNow();
      });
    }
    if (settings.mode !== 'live') return printOnce(settings);
    return await watch(settings, settings.simulate ? 'irsdk-watch (stand-in)' : 'irsdk-watch', quit);
  } finally {
    removeSignals();
    if (simulator) simulator.stop();
  }
}

runCommand('irsdk-watch', { usage: USAGE, flags: FLAGS }, main);
