#!/usr/bin/env node
'use strict';
// irsdk-record: records the live telemetry block into a file that
// irsdk-sim --replay plays back: the catalogue and layout (again when they
// change), every new frame's data buffer with its time and tick, and the
// session text whenever it changes.

const fs = require('node:fs');
const path = require('node:path');
const irsdk = require('..');
const { createRecordingWriter } = require('../lib/recording');
const { createWatcher } = require('../lib/watcher');
const { recordTelemetryFile } = require('../lib/ibt/record');
const { EXIT, UsageError, runCommand } = require('../lib/cli/command-line');
const { onExitSignal } = require('../lib/exit-signal');

const USAGE = `Usage: irsdk-record --out FILE [--duration S]
       irsdk-record --ibt FILE.ibt [--duration S]

Records the live telemetry block (the simulator, or a stand-in) into FILE, a
gzip-compressed recording for irsdk-sim --replay. Waits for the block when
there is none yet. Ctrl-C ends the recording cleanly.

  --out FILE      the recording to write (replaced if it exists)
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

const FLUSH_MS = 1000;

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

// The catalogue with the layout, as the recording keeps it; null while the
// table and the layout disagree (the table changed between the two calls).
function catalogueOf(layout) {
  const entries = irsdk.getAllVariables();
  if (entries.length !== layout.variables.length) return null;
  if (!entries.every((entry, i) => entry.name === layout.variables[i].name && entry.type === layout.variables[i].type)) return null;
  return { ...layout, variables: layout.variables.map((variable, i) => ({ ...entries[i], ...variable })) };
}

function record(settings) {
  // The watcher decides what a new frame is and when the block has gone.
  const watcher = createWatcher({ binding: irsdk, frames: true, intervalMs: settings.interval });
  const progress = process.stderr.isTTY && !settings.quiet;
  const say = (text) => { if (!settings.quiet) process.stderr.write(`${progress ? '\r\x1b[K' : ''}irsdk-record: ${text}\n`); };
  let writer = null;
  let layoutId = null;
  let startedAt = 0;
  let session = null;
  let finishing = null;
  const elapsed = () => Math.round((performance.now() - startedAt) * 1000) / 1000;

  return new Promise((resolve, reject) => {
    function finish(reason) {
      if (finishing) return;
      watcher.close();
      clearInterval(timer);
      removeSignals();
      if (!writer) {
        finishing = Promise.resolve();
        say(`${reason}; no telemetry block appeared, nothing recorded`);
        resolve(1);
        return;
      }
      const t = elapsed();
      finishing = writer.close(t).then(({ frames }) => {
        say(`${reason}; wrote ${frames} frames (${(t / 1000).toFixed(1)} s) to ${settings.out}`);
        resolve(0);
      }, reject);
    }

    function begin(catalogue) {
      writer = createRecordingWriter(settings.out, { catalogue });
      startedAt = performance.now();
      writer.status(0, true);
      if (session) writer.session(0, session.text, session.version);
      say(`recording to ${settings.out}${settings.duration ? ` for ${settings.duration} s` : ''}; Ctrl-C to stop`);
    }

    watcher.on('frame', ({ tick, bytes, layout }) => {
      // A block still being laid out has an empty table: wait for it.
      if (finishing || layout.variables.length === 0) return;
      if (layout.layoutId !== layoutId) {
        const catalogue = catalogueOf(layout);
        if (catalogue === null) return;
        if (writer) writer.layout(elapsed(), catalogue);
        else begin(catalogue);
        layoutId = layout.layoutId;
      }
      const t = elapsed();
      writer.frame(t, tick, bytes);
      if (settings.duration !== undefined && t >= settings.duration * 1000) finish('done');
    });
    watcher.on('session', ({ text, version }) => {
      session = { text, version };
      if (writer) writer.session(elapsed(), text, version);
    });
    watcher.on('connected', () => { if (writer) writer.status(elapsed(), true); });
    watcher.on('disconnected', ({ reason }) => {
      if (writer) writer.status(elapsed(), false);
      say(`the simulator went (${reason}); waiting for it`);
    });
    watcher.on('error', (error) => say(`reading the block failed: ${error.message}`));

    // Once a second: what is written reaches the file, and the count shows.
    const timer = setInterval(() => {
      if (!writer || finishing) return;
      if (writer.error) {
        finish('failed');
        reject(new Error(`cannot write ${settings.out}: ${writer.error.message}`));
        return;
      }
      writer.flush();
      if (progress) process.stderr.write(`\r\x1b[Kirsdk-record: ${writer.frames} frames, ${(elapsed() / 1000).toFixed(0)} s`);
      if (settings.duration !== undefined && elapsed() >= settings.duration * 1000) finish('done');
    }, FLUSH_MS);
    const removeSignals = onExitSignal(() => finish('stopped'));
    const status = irsdk.getStatus();
    if (!status.connected) say(`waiting for the simulator (${status.message})`);
  });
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
  if (settings.ibt !== undefined) {
    checkWritable(settings.ibt);
    return recordTelemetryFile(irsdk, { ...settings, file: settings.ibt });
  }
  checkWritable(settings.out);
  return record(settings);
}

runCommand('irsdk-record', { usage: USAGE, flags: FLAGS }, main);
