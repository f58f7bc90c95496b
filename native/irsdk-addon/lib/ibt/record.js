'use strict';
// irsdk-record --ibt: copies every new frame of the live block, byte for
// byte, into a telemetry file of the simulator's format, with the session
// text as it changes. A file holds one layout, so the recording ends when
// the block is laid out anew.

const { createWatcher } = require('../watcher');
const { createTelemetryFileWriter, fileVariables } = require('./writer');
const { onExitSignal } = require('../exit-signal');

const FLUSH_MS = 1000;
const DEFAULT_TICK_RATE = 60;

// Settings: file, duration (seconds, optional), interval (ms), quiet.
// `irsdk` is the package. Resolves to the exit code.
function recordTelemetryFile(irsdk, { file, duration, interval, quiet }) {
  // The watcher decides what a new frame is and when the block has gone.
  const watcher = createWatcher({ binding: irsdk, frames: true, intervalMs: interval });
  const progress = process.stderr.isTTY && !quiet;
  const say = (text) => { if (!quiet) process.stderr.write(`${progress ? '\r\x1b[K' : ''}irsdk-record: ${text}\n`); };
  let writer = null;
  let layoutId = null;
  let session = '';
  let lastTick;
  let missed = 0;
  let startedAt = 0;
  let finished = false;
  let sessionTooLongSaid = false;

  return new Promise((resolve, reject) => {
    function end() {
      finished = true;
      watcher.close();
      clearInterval(timer);
      removeSignals();
    }

    function finish(reason) {
      if (finished) return;
      end();
      if (!writer) {
        say(`${reason}; no telemetry block appeared, nothing recorded`);
        resolve(1);
        return;
      }
      const { records } = writer.close();
      const seconds = (performance.now() - startedAt) / 1000;
      say(`${reason}; wrote ${records} samples (${seconds.toFixed(1)} s) to ${file}` +
        `${missed > 0 ? `; ${missed} ticks went by between polls` : ''}`);
      resolve(0);
    }

    function fail(error) {
      if (finished) return;
      end();
      try { writer?.close(); } catch { /* the first error is the one to report */ }
      reject(new Error(`cannot record to ${file}: ${error.message}`));
    }

    // Returns false while the catalogue and the layout disagree (the table
    // changed between the two calls): the next frame tries again.
    function begin(layout) {
      const variables = fileVariables(layout, irsdk.getAllVariables());
      if (variables === null) return false;
      const { tickRate, bufferLength } = layout;
      writer = createTelemetryFileWriter(file, {
        tickRate: Number.isInteger(tickRate) && tickRate > 0 ? tickRate : DEFAULT_TICK_RATE,
        bufferLength,
        variables,
        sessionInfo: session,
      });
      layoutId = layout.layoutId;
      startedAt = performance.now();
      say(`recording to ${file}${duration ? ` for ${duration} s` : ''}; Ctrl-C to stop`);
      return true;
    }

    function keepSession(text) {
      if (writer.setSessionInfo(text) || sessionTooLongSaid) return;
      say(`the session text outgrew the file's ${writer.sessionCapacity} bytes; the file keeps the last one that fitted`);
      sessionTooLongSaid = true;
    }

    function onFrame({ tick, bytes, layout }) {
      // A block still being laid out has an empty table: wait for it.
      if (!writer && (layout.variables.length === 0 || !begin(layout))) return;
      if (layout.layoutId !== layoutId) {
        finish('the block was laid out anew (another variable table, or a simulator started again), and a file holds one layout');
        return;
      }
      if (lastTick !== undefined && tick > lastTick + 1) missed += tick - lastTick - 1;
      lastTick = tick;
      writer.append(bytes);
      if (duration !== undefined && performance.now() - startedAt >= duration * 1000) finish('done');
    }

    // A listener's error would reach the event loop: it ends the recording.
    const guarded = (listener) => (event) => {
      if (finished) return;
      try {
        listener(event);
      } catch (error) {
        fail(error);
      }
    };
    watcher.on('frame', guarded(onFrame));
    watcher.on('session', guarded(({ text }) => {
      session = text;
      if (writer) keepSession(text);
    }));
    watcher.on('disconnected', ({ reason }) => say(`the simulator went (${reason}); waiting for it`));
    watcher.on('error', (error) => say(`reading the block failed: ${error.message}`));

    // Once a second: what is written reaches the file, and the count shows.
    const timer = setInterval(guarded(() => {
      if (!writer) return;
      writer.flush();
      if (progress) process.stderr.write(`\r\x1b[Kirsdk-record: ${writer.count} samples, ${((performance.now() - startedAt) / 1000).toFixed(0)} s`);
      if (duration !== undefined && performance.now() - startedAt >= duration * 1000) finish('done');
    }), FLUSH_MS);
    const removeSignals = onExitSignal(() => finish('stopped'));
    const status = irsdk.getStatus();
    if (!status.connected) say(`waiting for the simulator (${status.message})`);
  });
}

module.exports = { recordTelemetryFile };
