#!/usr/bin/env node
'use strict';
// irsdk-record: records the live telemetry block into a file that
// irsdk-sim --replay plays back: the catalogue and layout (again when they
// change), every new frame's data buffer with its time and tick, and the
// session text whenever it changes.

const fs = require('node:fs');
const path = require('node:path');
const irsdk = require('..');
const { startRecorder } = require('../lib/recorder');
const { FORMATS, formatOf } = require('../lib/formats');
const { EXIT, UsageError, runCommand } = require('../lib/cli/command-line');
const { onExitSignal } = require('../lib/exit-signal');

const USAGE = `Usage: irsdk-record --out FILE [--duration S]
       irsdk-record --ibt FILE.ibt [--duration S]

Records the live telemetry block (the simulator, or a stand-in) into FILE, a
gzip-compressed recording for irsdk-sim --replay. Waits for the block when
there is none yet. Ctrl-C ends the recording cleanly.

  --out FILE      the recording to write (replaced if it exists); a FILE
                  ending in .ibt is written as with --ibt
  --ibt FILE      write a telemetry file of the simulator's own format
                  instead: every frame byte for byte (replaced if it exists)
  --duration S    stop after S seconds of recording
  --interval MS   poll every MS milliseconds (default 4)
  --quiet         print nothing but errors
  -h, --help      show this help
`;

const FLAGS = {
  out: { type: 'string', short: 'o' },
  ibt: { type: 'string' },
  duration: { type: 'number', above: 0, max: 1e7 },
  interval: { type: 'number', min: 1, max: 1000 },
  quiet: { type: 'boolean' },
};

function options(values) {
  if (values.out !== undefined && values.ibt !== undefined) throw new UsageError('--out and --ibt cannot be used together');
  if (values.ibt === '') throw new UsageError('--ibt needs a FILE');
  if (values.ibt === undefined && (values.out === undefined || values.out === '')) throw new UsageError('--out FILE is required');
  return {
    out: values.out,
    ibt: values.ibt,
    duration: values.duration,
    interval: values.interval ?? 4,
    quiet: values.quiet === true,
  };
}

// Whether FILE can be written, found out before the wait for the simulator
// (which may be long) and without making the file: no recording, no file.
function checkWritable(file) {
  const unwritable = (why) => Object.assign(new Error(`cannot write ${file}: ${why}`), { exitCode: EXIT.unopenable });
  let existing = null;
  try {
    existing = fs.statSync(file);
  } catch (error) {
    if (error.code !== 'ENOENT') throw unwritable(error.message);
  }
  if (existing?.isDirectory()) throw unwritable('it is a directory');
  try {
    if (existing) fs.accessSync(file, fs.constants.W_OK);
    else fs.accessSync(path.dirname(path.resolve(file)), fs.constants.W_OK | fs.constants.X_OK);
  } catch (error) {
    throw unwritable(error.code === 'ENOENT' ? 'its folder does not exist' : error.message);
  }
}

async function main(values) {
  const settings = options(values);
  // --out takes the format its file's name says (lib/formats), so that
  // irsdk-sim --replay reads it back as what it is.
  const file = settings.ibt ?? settings.out;
  const format = settings.ibt !== undefined ? FORMATS.ibt : formatOf(file);
  checkWritable(file);
  const progress = process.stderr.isTTY && !settings.quiet;
  const recorder = startRecorder({
    binding: irsdk,
    format,
    file,
    duration: settings.duration,
    intervalMs: settings.interval,
    say: (text) => { if (!settings.quiet) process.stderr.write(`${progress ? '\r\x1b[K' : ''}irsdk-record: ${text}\n`); },
    progress: ({ frames, seconds }) => { if (progress) process.stderr.write(`\r\x1b[Kirsdk-record: ${frames} frames, ${seconds.toFixed(0)} s`); },
  });
  const removeSignals = onExitSignal(() => recorder.stop('stopped'));
  try {
    return (await recorder.done) === null ? EXIT.failed : EXIT.done;
  } finally {
    removeSignals();
  }
}

runCommand('irsdk-record', { usage: USAGE, flags: FLAGS }, main);
