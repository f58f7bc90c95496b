'use strict';
// Plays a file back as a live block, whatever its format (a recording, a
// telemetry file of the simulator's): the format's player describes the
// block and gives its frames in order, with the session texts and the
// connected bit as they changed; the pacer publishes each frame at the
// recorded pace. The file is read through once first, so that a damaged or
// foreign one is refused before anything is published.

const { formatOf } = require('../formats');
const { planBlock } = require('../block-layout');
const { openLiveBlock, BUFFERS } = require('./block-writer');
const { createReplayTicks } = require('./replay-ticks');
const { startPacer } = require('./pacer');

// A pass of a loop takes at least this long on our clock, however short
// the recording (one instant, say).
const MIN_PASS_MS = 1000 / 60;

// The bytes a block of `layout` takes with a session region of
// `sessionCapacity`. That region adds the same to every layout, so the
// scan can find the largest layout without knowing it.
const blockSize = (layout, sessionCapacity = 0) => planBlock({
  variables: layout.variables, tickRate: layout.tickRate, bufferLength: layout.bufferLength, buffers: BUFFERS, sessionCapacity,
}).size;

// Options: file, loop (false), speed (1), replace (false), onFrame(record)
// called after each frame is published with the record the format read
// for it, signal (an AbortSignal that ends the scan before the block is
// made). Resolves to { stop(), done, summary, block } once the block is
// published, `summary` being { frames, duration, cut }; rejects with a
// TelemetryFileError for a bad file, the signal's reason, or the
// publisher's error when a block exists.
async function startReplay({ file, loop = false, speed = 1, replace = false, onFrame, signal } = {}) {
  if (!(Number.isFinite(speed) && speed > 0)) throw new RangeError('speed must be a number above 0');
  const format = formatOf(file);
  const summary = await format.scan(file, { blockSize, signal });
  const player = format.player(file, summary);
  // The block says it is connected only once it holds the first frame.
  const block = openLiveBlock({
    ...player.block,
    size: player.largest ? blockSize(player.largest, player.block.sessionCapacity) : undefined,
    connected: false,
    replace,
  });
  const ticks = createReplayTicks({ lowest: player.lowestTick ?? 0 });
  let connected = true;
  let started = false;
  let stopped = false;
  let steps = null; // the pass being played
  let pending = null; // its next frame
  let passLength = 0; // recorded milliseconds of the pass so far

  // The one place a replay publishes a frame.
  function publish(frame) {
    if (frame.layout) block.relayout({ ...frame.layout, frame: frame.bytes });
    if (frame.bytes) block.writeFrameBytes(frame.bytes, ticks.publish(frame.tick));
    else block.writeFrame(frame.values);
    if (!started) block.setConnected(connected);
    started = true;
  }

  // The pass's next frame, with what comes before it applied at once; null
  // at the end of the pass.
  async function nextFrame() {
    for (;;) {
      const { value, done } = await steps.next();
      if (done || stopped) return null;
      if (value.type === 'frame') return value;
      if (value.type === 'session') block.setSessionInfo(value.text, value.version);
      else {
        connected = value.connected;
        if (started) block.setConnected(connected);
      }
    }
  }

  // Publishes the frame that is due and finds the next one; a loop's next
  // pass begins at the step after its last frame, and moves the ticks on.
  async function step() {
    if (pending === null) {
      if (steps !== null) ticks.nextPass();
      steps = player.steps();
      passLength = 0;
      pending = await nextFrame();
      if (pending === null) return null;
    }
    publish(pending);
    onFrame?.(pending.record);
    const next = await nextFrame();
    if (next !== null) {
      passLength += next.gap;
      pending = next;
      return next.gap;
    }
    pending = null;
    return loop && !stopped ? Math.max(player.period(), MIN_PASS_MS * speed - passLength) : null;
  }

  const pacer = startPacer({ step, speed });
  const done = pacer.done.then(() => {}).finally(() => {
    stopped = true;
    block.close();
    return steps?.return();
  });

  return {
    summary: { frames: summary.frames, duration: summary.duration, cut: summary.cut },
    block,
    done,
    // The block goes at once: a process that exits right after still
    // removes it.
    stop() {
      stopped = true;
      pacer.stop();
      block.close();
    },
  };
}

module.exports = { startReplay, blockSize };
