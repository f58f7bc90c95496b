'use strict';
// Plays a telemetry file (.ibt) back as a live block: the file's variable
// records at the file's offsets, its session text, and its samples copied
// as they are into the rotating data buffers at the file's tick rate, each
// with its recorded tick, so every reader sees the recorded session as it
// was live.

const { openLiveBlock } = require('./block-writer');
const { createReplayTicks } = require('./replay-ticks');
const { TYPE_CODES } = require('../block-layout');
const { compileLayout } = require('../frame');
const { openTelemetryFile, TelemetryFileError } = require('../ibt/reader');

const UNKNOWN_TYPE = 6;
// Behind by more than this, the pace starts anew instead of racing to
// catch up (a stalled process, a suspended laptop).
const MAX_LAG_MS = 1000;

// The file's records at the file's offsets, in buffers of its length.
function blockOf(file, replace) {
  return openLiveBlock({
    variables: file.variables.map((v, i) => ({
      name: v.name,
      description: v.description,
      unit: v.unit,
      count: v.count,
      type: Object.hasOwn(TYPE_CODES, v.type) ? TYPE_CODES[v.type] : UNKNOWN_TYPE,
      offset: file.layout.variables[i].offset,
    })),
    bufferLength: file.layout.bufferLength,
    tickRate: file.info.tickRate,
    sessionInfo: file.sessionInfo,
    connected: false,
    replace,
  });
}

// A sample's recorded tick: its SessionTick, the simulator's frame counter,
// which the live block's buffers carry as their tick counts; in a file
// without that variable (as an int), the sample's place, from 1.
function sampleTick(file) {
  const variable = file.layout.variables.find((v) => v.name === 'SessionTick');
  if (variable?.type !== 'int' || variable.count !== 1) return (bytes, index) => index + 1;
  const decode = compileLayout(file.layout).decoders.get('SessionTick');
  return (bytes) => decode(new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength), bytes.byteLength);
}

// Options: file (a path), loop (false), speed (1), replace (false),
// onFrame(index) called after sample `index` is published. Resolves to
// { stop(), done, summary, block } once the block is published; rejects
// with a TelemetryFileError for a bad file or the publisher's error when a
// block exists.
async function startIbtReplay({ file: path, loop = false, speed = 1, replace = false, onFrame } = {}) {
  if (!(Number.isFinite(speed) && speed > 0)) throw new RangeError('speed must be a number above 0');
  const file = openTelemetryFile(path);
  const sample = Buffer.alloc(file.layout.bufferLength);
  const tickOf = sampleTick(file);
  let block;
  let ticks;
  try {
    if (file.count === 0) throw new TelemetryFileError(`${path}: holds no samples`);
    // A file holds one session: its first tick is its lowest.
    ticks = createReplayTicks({ lowest: tickOf(file.recordBytes(0, sample), 0) });
    block = blockOf(file, replace);
  } catch (error) {
    file.close();
    throw error;
  }
  const rate = file.info.tickRate * speed; // samples per second of our clock
  let stopped = false;
  let timer = null;
  let finish;
  let abort;

  // The sample goes into the buffer after the newest, as it is in the file.
  function publishSample(index) {
    const bytes = file.recordBytes(index, sample);
    block.writeFrameBytes(bytes, ticks.publish(tickOf(bytes, index)));
  }

  // `position` counts samples over all passes of a loop; the sample is
  // position modulo the file's count.
  let position = 0;
  let start = performance.now();
  publishSample(0);
  block.setConnected(true);
  if (onFrame) onFrame(0);

  function step() {
    timer = null;
    if (stopped) return;
    try {
      advance();
    } catch (error) {
      abort(error); // the file went bad under us (cut while playing, say)
    }
  }

  function advance() {
    const now = performance.now();
    let due = Math.floor((now - start) * rate / 1000);
    if ((due - position) * 1000 / rate > MAX_LAG_MS) {
      start = now - (position + 1) * 1000 / rate;
      due = position + 1;
    }
    if (!loop && due >= file.count) {
      finish();
      return;
    }
    // Only the newest due sample is published: a reader takes the newest
    // buffer anyway.
    if (due > position) {
      if (Math.floor(due / file.count) > Math.floor(position / file.count)) ticks.nextPass();
      position = due;
      publishSample(position % file.count);
      if (onFrame) onFrame(position % file.count);
    }
    timer = setTimeout(step, Math.max(0, start + (position + 1) * 1000 / rate - now));
  }

  const done = new Promise((resolve, reject) => {
    finish = resolve;
    abort = reject;
    step();
  }).finally(() => {
    stopped = true;
    if (timer) clearTimeout(timer);
    block.close();
    file.close();
  });

  return {
    summary: { frames: file.count, duration: file.count / file.info.tickRate, cut: null },
    block,
    done,
    stop() {
      stopped = true;
      finish();
    },
  };
}

module.exports = { startIbtReplay };
