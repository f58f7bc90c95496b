#!/usr/bin/env node
'use strict';
// irsdk-sim: publishes a live telemetry block that stands in for the
// simulator, from a made-up race or from a recording.

const { startSimulator } = require('../lib/sim/simulator');
const { startReplay } = require('../lib/sim/replay');
const { publishFailure } = require('../lib/sim/publish-failure');
const { EXIT, UsageError, runCommand } = require('../lib/cli/command-line');
const { onExitSignal } = require('../lib/exit-signal');
const { fileErrorExit } = require('../lib/cli/file-exit');

const USAGE = `Usage: irsdk-sim [options]
       irsdk-sim --replay FILE [--loop] [--speed X]

Publishes a live telemetry block under the simulator's names, so dashboards
can be developed and tested without the simulator. Runs until Ctrl-C. The
made-up race takes the simulator's commands (irsdk-send) and prints each.

  --hz N          frames per second (default 60)
  --cars N        cars in the field, 1 to 64 (default 24)
  --classes N     car classes, 1 or 2 (default 1); the second is slower
  --duration S    stop after S seconds
  --disconnected  publish with the connected bit clear
  --replay FILE   publish a recording made by irsdk-record instead, or a
                  telemetry file of the simulator's (FILE.ibt)
  --loop          with --replay: start again at the end
  --speed X       with --replay: play X times as fast (default 1)
  --replace       take over objects at the simulator's names whose owner
                  cannot be told (a stand-in that died leaves objects that
                  are taken over without it); never those of a running
                  simulator or stand-in. No effect on Windows
  --quiet         print nothing but errors
  -h, --help      show this help
`;

const FLAGS = {
  hz: { type: 'number', min: 1, max: 1000 },
  cars: { type: 'number', min: 1, max: 64, integer: true },
  classes: { type: 'number', min: 1, max: 2, integer: true },
  duration: { type: 'number', above: 0, max: 1e7 },
  disconnected: { type: 'boolean' },
  replay: { type: 'string' },
  loop: { type: 'boolean' },
  speed: { type: 'number', above: 0, max: 1000 },
  replace: { type: 'boolean' },
  quiet: { type: 'boolean' },
};

function options(values) {
  if (values.replay !== undefined) {
    for (const flag of ['hz', 'cars', 'classes', 'disconnected', 'duration']) {
      if (values[flag] !== undefined) throw new UsageError(`--${flag} cannot be used with --replay`);
    }
    return {
      replay: values.replay,
      loop: values.loop === true,
      speed: values.speed ?? 1,
      replace: values.replace === true,
      quiet: values.quiet === true,
    };
  }
  for (const flag of ['loop', 'speed']) {
    if (values[flag] !== undefined) throw new UsageError(`--${flag} needs --replay`);
  }
  const { cars = 24, classes = 1 } = values;
  if (classes > cars) throw new UsageError(`--classes ${classes} needs at least ${classes} cars`);
  return {
    hz: values.hz ?? 60,
    cars,
    classes,
    duration: values.duration,
    disconnected: values.disconnected === true,
    replace: values.replace === true,
    quiet: values.quiet === true,
  };
}

async function main(values) {
  const settings = options(values);
  const say = (text) => { if (!settings.quiet) process.stdout.write(`irsdk-sim: ${text}\n`); };
  let running = null;
  let stopAsked = false;
  // A signal while a recording is read through, before its block is made,
  // ends the reading.
  const scan = new AbortController();
  // Listening before the block exists: a signal that comes while it is
  // being made still removes it.
  const removeSignals = onExitSignal(() => {
    stopAsked = true;
    scan.abort();
    if (running) running.stop();
  });
  try {
    if (settings.replay !== undefined) {
      // The format goes by the file's extension (lib/formats).
      running = await startReplay({
        file: settings.replay, loop: settings.loop, speed: settings.speed, replace: settings.replace, signal: scan.signal,
      });
      const { summary } = running;
      if (summary.cut !== null) {
        process.stderr.write(`irsdk-sim: ${settings.replay} was cut short; replaying up to line ${summary.cut}\n`);
      }
      say(`replaying ${summary.frames} frames (${summary.duration.toFixed(1)} s) of ${settings.replay}` +
        `${settings.loop ? ' in a loop' : ''}${settings.speed !== 1 ? ` at ${settings.speed}x` : ''}; Ctrl-C to stop`);
    } else {
      running = startSimulator({ ...settings, onCommand: (line) => say(`command ${line}`) });
      say(`publishing ${running.block.plan.variables.length} variables for ${settings.cars} car${settings.cars === 1 ? '' : 's'}` +
        `${settings.classes > 1 ? ` in ${settings.classes} classes` : ''} at ${settings.hz} Hz` +
        `${settings.disconnected ? ', not connected' : ''}; ${settings.duration ? `for ${settings.duration} s` : 'Ctrl-C to stop'}`);
    }
  } catch (error) {
    removeSignals();
    if (scan.signal.aborted && error === scan.signal.reason) {
      say('stopped before the replay began; nothing was published');
      return EXIT.done;
    }
    const exit = fileErrorExit(error);
    if (exit !== undefined) {
      process.stderr.write(`irsdk-sim: ${error.message}\n`);
      return exit;
    }
    throw publishFailure(error);
  }
  // Whatever ends the process, the objects go with it.
  process.on('exit', () => running.stop());
  if (stopAsked) running.stop();
  try {
    await running.done;
  } finally {
    removeSignals();
  }
  say('stopped; the telemetry block is removed');
  return EXIT.done;
}

runCommand('irsdk-sim', { usage: USAGE, flags: FLAGS }, main);
