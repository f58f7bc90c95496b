'use strict';
// The recorder: copies every new frame of the live block, byte for byte,
// into a file through a format's writer (lib/formats), with the layout
// again when the table changes, the session text as it changes and the
// connected state as it changes. The formats differ only in their writers:
// a telemetry file holds one layout, so its recording ends when the block
// is laid out anew.

const { createWatcher } = require('./watcher');

// What is written reaches the file this often, and the count shows.
const FLUSH_MS = 1000;

// The catalogue with the layout, as a file keeps it: getLayout's layout,
// each variable with getAllVariables' description and unit. Null when the
// two do not describe one table (it changed between the two calls).
function catalogueOf(layout, entries) {
  if (!layout || !Array.isArray(entries) || entries.length !== layout.variables.length) return null;
  const same = (v, entry) => v.name === entry.name && v.type === entry.type && v.count === entry.count;
  if (!layout.variables.every((v, i) => same(v, entries[i]))) return null;
  return { ...layout, variables: layout.variables.map((v, i) => ({ ...entries[i], ...v })) };
}

// Options:
//   binding     the package (createWatcher's binding, getAllVariables and
//               getStatus)
//   format      the format to write (lib/formats)
//   file        the file to write (replaced)
//   duration    seconds of recording, from the first frame (none)
//   intervalMs  the watcher's poll interval
//   say(text)   told what happens, a line at a time
//   progress({ frames, seconds })  told once a second while recording
// Returns { stop(reason), done }: `done` resolves to { frames } once the
// file is closed, or to null when no block appeared (nothing is
// recorded and no file is made); it rejects when the file cannot be
// written, with the reason.
function startRecorder({ binding, format, file, duration, intervalMs, say = () => {}, progress = () => {} }) {
  // The watcher decides what a new frame is and when the block has gone.
  const watcher = createWatcher({ binding, frames: true, intervalMs });
  let writer = null;
  let layoutId = null;
  let startedAt = 0;
  let session = null;
  let lastTick;
  let missed = 0;
  let finished = false;
  let settle;
  const done = new Promise((resolve, reject) => { settle = { resolve, reject }; });
  const elapsed = () => Math.round((performance.now() - startedAt) * 1000) / 1000;
  const over = () => duration !== undefined && elapsed() >= duration * 1000;

  function end() {
    finished = true;
    watcher.close();
    clearInterval(timer);
  }

  function finish(reason) {
    if (finished) return;
    end();
    if (!writer) {
      say(`${reason}; no telemetry block appeared, nothing recorded`);
      settle.resolve(null);
      return;
    }
    const t = elapsed();
    Promise.resolve().then(() => writer.close(t)).then(({ frames }) => {
      say(`${reason}; wrote ${frames} frames (${(t / 1000).toFixed(1)} s) to ${file}` +
        `${missed > 0 ? `; ${missed} ticks went by between polls` : ''}`);
      settle.resolve({ frames });
    }, fail);
  }

  function fail(error) {
    const failure = new Error(`cannot record to ${file}: ${error.message}`, { cause: error });
    if (finished) {
      settle.reject(failure);
      return;
    }
    end();
    // The first error is the one to report; the file is closed as far as
    // it can be.
    Promise.resolve().then(() => writer?.close(elapsed())).catch(() => {}).then(() => settle.reject(failure));
  }

  function begin(catalogue) {
    writer = format.createWriter(file, { layout: catalogue, session, notice: say });
    startedAt = performance.now();
    say(`recording to ${file}${duration ? ` for ${duration} s` : ''}; Ctrl-C to stop`);
  }

  function onFrame({ tick, bytes, layout }) {
    // A block still being laid out has an empty table: wait for it.
    if (layout.variables.length === 0) return;
    if (layout.layoutId !== layoutId) {
      // A table that changed between the two calls is taken at the next
      // frame.
      const catalogue = catalogueOf(layout, binding.getAllVariables());
      if (catalogue === null) return;
      if (writer === null) begin(catalogue);
      else if (!writer.layout(elapsed(), catalogue)) {
        finish('the block was laid out anew (another variable table, or a simulator started again), and a file holds one layout');
        return;
      }
      layoutId = layout.layoutId;
    }
    if (lastTick !== undefined && tick > lastTick + 1) missed += tick - lastTick - 1;
    lastTick = tick;
    writer.frame(elapsed(), tick, bytes);
    if (over()) finish('done');
  }

  // Once a second: what is written reaches the file, and the count shows.
  async function onTimer() {
    if (!writer) return;
    if (writer.error) throw writer.error;
    await writer.flush();
    if (finished) return;
    progress({ frames: writer.frames, seconds: elapsed() / 1000 });
    if (over()) finish('done');
  }

  // A listener's error, or the file's, ends the recording.
  const guarded = (listener) => (event) => {
    if (finished) return;
    try {
      Promise.resolve(listener(event)).catch(fail);
    } catch (error) {
      fail(error);
    }
  };
  watcher.on('frame', guarded(onFrame));
  watcher.on('session', guarded(({ text, version }) => {
    session = { text, version };
    writer?.session(elapsed(), text, version);
  }));
  watcher.on('connected', guarded(() => writer?.status(elapsed(), true)));
  watcher.on('disconnected', guarded(({ reason }) => {
    writer?.status(elapsed(), false);
    say(`the simulator went (${reason}); waiting for it`);
  }));
  watcher.on('error', (error) => say(`reading the block failed: ${error.message}`));
  const timer = setInterval(guarded(onTimer), FLUSH_MS);

  const status = binding.getStatus();
  if (!status.connected) say(`waiting for the simulator (${status.message})`);
  return { done, stop: (reason = 'stopped') => finish(reason) };
}

module.exports = { startRecorder, catalogueOf };
