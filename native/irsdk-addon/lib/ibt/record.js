'use strict';
// irsdk-record --ibt: copies every new frame of the live block, byte for
// byte, into a telemetry file of the simulator's format, with the session
// text as it changes. A file holds one layout, so the recording ends when
// the variable table changes.

const { createFrameReader } = require('../frame');
const { createTelemetryFileWriter, fileVariables } = require('./writer');
const { onExitSignal } = require('../tools/cli');

const SESSION_CHECK_MS = 1000;
const FLUSH_MS = 1000;
// A block whose tick count has not moved for this long is let go, so that
// a simulator started anew is found.
const STALE_AFTER_MS = 2000;
const DEFAULT_TICK_RATE = 60;

// Settings: file, duration (seconds, optional), interval (ms), quiet.
// `irsdk` is the package. Resolves to the exit code.
function recordTelemetryFile(irsdk, { file, duration, interval, quiet }) {
  const reader = createFrameReader({ binding: irsdk });
  const progress = process.stderr.isTTY && !quiet;
  const say = (text) => { if (!quiet) process.stderr.write(`${progress ? '\r\x1b[K' : ''}irsdk-record: ${text}\n`); };
  let writer = null;
  let layoutId;
  let lastTick;
  let missed = 0;
  let startedAt = 0;
  let movedAt = 0;
  let sessionVersion;
  let sessionCheckedAt = 0;
  let flushedAt = 0;
  let waitingSaid = false;
  let sessionTooLongSaid = false;

  return new Promise((resolve, reject) => {
    function stopTimer() {
      clearInterval(timer);
      removeSignals();
    }

    function finish(reason) {
      stopTimer();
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

    function begin(frame) {
      const variables = fileVariables(reader.layout, irsdk.getAllVariables());
      // The table changed between the two calls: try again next poll.
      if (variables === null) return false;
      const { tickRate, bufferLength } = reader.layout;
      writer = createTelemetryFileWriter(file, {
        tickRate: Number.isInteger(tickRate) && tickRate > 0 ? tickRate : DEFAULT_TICK_RATE,
        bufferLength,
        variables,
        sessionInfo: irsdk.getSessionInfo(),
      });
      sessionVersion = irsdk.getSessionInfoVersion();
      layoutId = frame.layoutId;
      startedAt = performance.now();
      sessionCheckedAt = startedAt;
      flushedAt = startedAt;
      say(`recording to ${file}${duration ? ` for ${duration} s` : ''}; Ctrl-C to stop`);
      return true;
    }

    function checkSession(now) {
      sessionCheckedAt = now;
      const version = irsdk.getSessionInfoVersion();
      if (version === sessionVersion || version === null) return;
      sessionVersion = version;
      if (!writer.setSessionInfo(irsdk.getSessionInfo()) && !sessionTooLongSaid) {
        say(`the session text outgrew the file's ${writer.sessionCapacity} bytes; the file keeps the last one that fitted`);
        sessionTooLongSaid = true;
      }
    }

    function poll() {
      const now = performance.now();
      const frame = reader.read();
      if (frame === null) {
        if (!writer && !waitingSaid) say('waiting for the simulator');
        waitingSaid = true;
        return;
      }
      if (!writer && !begin(frame)) return;
      if (frame.layoutId !== layoutId) {
        finish('the variable table changed, and a file holds one');
        return;
      }
      if (frame.tick !== lastTick) {
        if (lastTick !== undefined && frame.tick > lastTick + 1) missed += frame.tick - lastTick - 1;
        writer.append(reader.bytes);
        lastTick = frame.tick;
        movedAt = now;
      } else if (now - movedAt >= STALE_AFTER_MS) {
        irsdk.stop();
        movedAt = now;
      }
      if (now - sessionCheckedAt >= SESSION_CHECK_MS) checkSession(now);
      if (now - flushedAt >= FLUSH_MS) {
        flushedAt = now;
        writer.flush();
        if (progress) process.stderr.write(`\r\x1b[Kirsdk-record: ${writer.count} samples, ${((now - startedAt) / 1000).toFixed(0)} s`);
      }
      if (duration !== undefined && now - startedAt >= duration * 1000) finish('done');
    }

    function guardedPoll() {
      try {
        poll();
      } catch (error) {
        stopTimer();
        try { writer?.close(); } catch { /* the first error is the one to report */ }
        reject(new Error(`cannot record to ${file}: ${error.message}`));
      }
    }

    const timer = setInterval(guardedPoll, interval);
    const removeSignals = onExitSignal(() => finish('stopped'));
    guardedPoll();
  });
}

module.exports = { recordTelemetryFile };
