#!/usr/bin/env node
'use strict';
// irsdk-record: records the live telemetry block into a file that
// irsdk-sim --replay plays back: the catalogue once, every new frame's
// snapshot with its time, and the session text whenever it changes.

const irsdk = require('..');
const { createRecordingWriter } = require('../lib/recording');
const { createLiveReader } = require('../lib/tools/live-reader');
const { recordTelemetryFile } = require('../lib/ibt/record');
const { UsageError, parseFlags, numberFlag, runCommand, onExitSignal } = require('../lib/tools/cli');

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
  duration: { type: 'string' },
  interval: { type: 'string' },
  quiet: { type: 'boolean' },
  help: { type: 'boolean', short: 'h' },
};

const SESSION_CHECK_MS = 1000;
const FLUSH_MS = 1000;

function options(argv) {
  const values = parseFlags(argv, FLAGS);
  if (values.help) return { help: true };
  if (values.out !== undefined && values.ibt !== undefined) throw new UsageError('--out and --ibt cannot be used together');
  if (values.ibt === '') throw new UsageError('--ibt needs a FILE');
  if (values.ibt === undefined && (values.out === undefined || values.out === '')) throw new UsageError('--out FILE is required');
  return {
    out: values.out,
    ibt: values.ibt,
    duration: numberFlag(values, 'duration', { above: 0, max: 1e7 }),
    interval: numberFlag(values, 'interval', { fallback: 4, min: 1, max: 1000 }),
    quiet: values.quiet === true,
  };
}

// A frame is new when SessionTime changed; a block without SessionTime
// falls back to any change of the values.
function frameKey(data) {
  return typeof data.SessionTime === 'number' ? data.SessionTime : JSON.stringify(data);
}

function record(settings) {
  const reader = createLiveReader(irsdk);
  const progress = process.stderr.isTTY && !settings.quiet;
  const say = (text) => { if (!settings.quiet) process.stderr.write(`${progress ? '\r\x1b[K' : ''}irsdk-record: ${text}\n`); };
  let writer = null;
  let startedAt = 0;
  let lastKey;
  let lastSession = null;
  let lastConnected = null;
  let sessionCheckedAt = -Infinity;
  let flushedAt = 0;
  let waitingSaid = false;
  let finishing = null;

  return new Promise((resolve, reject) => {
    function finish(reason) {
      if (finishing) return;
      clearInterval(timer);
      removeSignals();
      if (!writer) {
        finishing = Promise.resolve();
        say(`${reason}; no telemetry block appeared, nothing recorded`);
        resolve(1);
        return;
      }
      const t = performance.now() - startedAt;
      finishing = writer.close(Math.round(t * 1000) / 1000).then(({ frames }) => {
        say(`${reason}; wrote ${frames} frames (${(t / 1000).toFixed(1)} s) to ${settings.out}`);
        resolve(0);
      }, reject);
    }

    function begin(catalogue) {
      writer = createRecordingWriter(settings.out, { catalogue });
      startedAt = performance.now();
      flushedAt = startedAt;
      say(`recording to ${settings.out}${settings.duration ? ` for ${settings.duration} s` : ''}; Ctrl-C to stop`);
      lastConnected = null;
    }

    function poll() {
      const { status, snapshot } = reader.poll();
      if (!writer) {
        // A block still being laid out has an empty table: wait for it.
        const catalogue = status.available ? irsdk.getAllVariables() : [];
        if (catalogue.length === 0) {
          if (!waitingSaid) say(`waiting for the simulator (${status.message ?? 'no variables yet'})`);
          waitingSaid = true;
          return;
        }
        begin(catalogue);
      }
      const now = performance.now();
      const t = Math.round((now - startedAt) * 1000) / 1000;
      if (status.connected !== lastConnected) {
        writer.status(t, status.connected);
        lastConnected = status.connected;
      }
      if (status.available && now - sessionCheckedAt >= SESSION_CHECK_MS) {
        sessionCheckedAt = now;
        const text = irsdk.getSessionInfo();
        if (text !== lastSession) {
          writer.session(t, text);
          lastSession = text;
        }
      }
      if (snapshot && Object.keys(snapshot.data).length > 0) {
        const key = frameKey(snapshot.data);
        if (key !== lastKey) {
          writer.frame(t, snapshot);
          lastKey = key;
        }
      }
      if (now - flushedAt >= FLUSH_MS) {
        flushedAt = now;
        writer.flush();
        if (progress) process.stderr.write(`\r\x1b[Kirsdk-record: ${writer.frames} frames, ${(t / 1000).toFixed(0)} s`);
      }
      if (writer.error) {
        clearInterval(timer);
        reject(new Error(`cannot write ${settings.out}: ${writer.error.message}`));
        return;
      }
      if (settings.duration !== undefined && t >= settings.duration * 1000) finish('done');
    }

    const timer = setInterval(poll, settings.interval);
    const removeSignals = onExitSignal(() => finish('stopped'));
    poll();
  });
}

async function main(argv) {
  const settings = options(argv);
  if (settings.help) {
    process.stdout.write(USAGE);
    return 0;
  }
  if (settings.ibt !== undefined) return recordTelemetryFile(irsdk, { ...settings, file: settings.ibt });
  return record(settings);
}

runCommand('irsdk-record', USAGE, main);
