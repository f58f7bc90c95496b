'use strict';
// Plays a recording back as a live block: the recorded catalogue (and
// layout), each frame written into the rotating buffers at the pace it was
// recorded, the session text (and its counter) and the connected bit as
// they changed. The file is read through once first, so a damaged or
// foreign one is refused before anything is published.

const { scanRecording, readRecording } = require('../recording');
const { SNAPSHOT_NAMES } = require('../snapshot-names');
const { openLiveBlock, BUFFERS } = require('./block-writer');
const { createReplayTicks } = require('./replay-ticks');
const { TYPE_CODES, planBlock } = require('../block-layout');

const UNKNOWN_TYPE = 6;
// A loop over a recording of one instant still waits this long per pass.
const MIN_PASS_MS = 1000 / 60;
// setTimeout takes a longer delay for 1 ms: a long pause waits in steps.
const MAX_TIMER_MS = 2 ** 31 - 1;

// Time from one frame to the next in recorded milliseconds: the simulator's
// own clock where it ran on, the recorder's clock where it jumped (a new
// session) or is missing.
function frameGap(previous, frame) {
  const a = previous.data.SessionTime;
  const b = frame.data.SessionTime;
  if (typeof a === 'number' && typeof b === 'number' && b > a && b - a <= 1) return (b - a) * 1000;
  return Math.max(0, frame.t - previous.t);
}

function layoutOf(catalogue) {
  return catalogue.map(({ name, description, unit, count, type, offset }) => ({
    name, description, unit, count, offset, type: Object.hasOwn(TYPE_CODES, type) ? TYPE_CODES[type] : UNKNOWN_TYPE,
  }));
}

// Where each snapshot value goes: the first variable of its name, as a
// reader's index finds it.
function ordinalsOf(catalogue) {
  const ordinals = new Map();
  catalogue.forEach(({ name }, i) => {
    if (SNAPSHOT_NAMES.includes(name) && !ordinals.has(name)) ordinals.set(name, i);
  });
  return ordinals;
}

// Version 1 frames hold the snapshot's values: each goes to the first
// variable of its name, as a reader's index finds it.
function snapshotPlayer(summary, { replace }) {
  const ordinals = ordinalsOf(summary.catalogue);
  const values = new Array(summary.catalogue.length);
  const frameValues = (frame) => {
    values.fill(undefined);
    for (const [name, ordinal] of ordinals) values[ordinal] = frame.data[name];
    return values;
  };
  const block = openLiveBlock({
    variables: layoutOf(summary.catalogue),
    values: frameValues(summary.firstFrame),
    sessionInfo: summary.firstSession ?? '',
    sessionCapacity: summary.maxSessionBytes,
    connected: summary.firstStatus ?? true,
    replace,
  });
  return {
    block,
    gap: frameGap,
    nextPass() {},
    catalogue() {},
    session: (record) => block.setSessionInfo(record.text),
    status: (record) => block.setConnected(record.connected),
    frame: (record) => block.writeFrame(frameValues(record)),
  };
}

const describe = (layout) => ({ variables: layoutOf(layout.variables), tickRate: layout.tickRate, bufferLength: layout.bufferLength });

// The bytes a block of `layout` takes with a session region of
// `sessionCapacity`. That region adds the same to every layout, so the
// scan can find the largest layout without knowing it.
const blockSize = (layout, sessionCapacity = 0) => planBlock({ ...describe(layout), buffers: BUFFERS, sessionCapacity }).size;

// Version 2 frames are whole data buffers: the block is laid out as
// recorded (offsets, buffer length, tick rate) and each frame copied in
// with its recorded tick. It says it is connected only once it holds the
// first frame.
function bufferPlayer(summary, { replace }) {
  const sessionCapacity = summary.maxSessionBytes;
  let current = summary.layout;
  const block = openLiveBlock({
    ...describe(current), size: blockSize(summary.largestLayout, sessionCapacity), sessionInfo: summary.firstSession ?? '',
    sessionCapacity, connected: false, replace,
  });
  const ticks = createReplayTicks({ lowest: summary.lowestTick });
  let connected = summary.firstStatus ?? true;
  let started = false;
  // A new table is laid out just before its first frame is copied in, so
  // that readers do not meet its empty buffers while the replay waits.
  let next = null;
  return {
    block,
    gap: (previous, frame) => tickGap(previous, frame, (next ?? current).tickRate),
    nextPass: () => ticks.nextPass(),
    catalogue(layout) {
      next = sameLayout(layout, current) ? null : layout;
    },
    session: (record) => block.setSessionInfo(record.text, record.version ?? undefined),
    status(record) {
      connected = record.connected;
      if (started) block.setConnected(connected);
    },
    frame(record) {
      if (next !== null) {
        block.relayout({ ...describe(next), frame: record.bytes });
        current = next;
        next = null;
      }
      block.writeFrameBytes(record.bytes, ticks.publish(record.tick));
      if (!started) block.setConnected(connected);
      started = true;
    },
  };
}

const sameLayout = (a, b) => a.bufferLength === b.bufferLength && a.tickRate === b.tickRate &&
  JSON.stringify(a.variables) === JSON.stringify(b.variables);

// Time between two recorded buffers: by their ticks where the simulator
// ran on (up to a second), by the recorder's clock otherwise.
function tickGap(previous, frame, tickRate) {
  const ticks = frame.tick - previous.tick;
  if (tickRate > 0 && ticks > 0 && ticks <= tickRate) return (ticks * 1000) / tickRate;
  return Math.max(0, frame.t - previous.t);
}

// Options: file, loop (false), speed (1), replace (false), onFrame(frame)
// called after each frame is published, signal (an AbortSignal that ends
// the scan before the block is made). Resolves to { stop(), done, summary,
// block } once the block is published; rejects with a RecordingError for a
// bad file, the signal's reason, or the publisher's error when a block
// exists.
async function startReplay({ file, loop = false, speed = 1, replace = false, onFrame, signal } = {}) {
  if (!(Number.isFinite(speed) && speed > 0)) throw new RangeError('speed must be a number above 0');
  const summary = await scanRecording(file, { blockSize, signal });
  const player = summary.header.version === 1 ? snapshotPlayer(summary, { replace }) : bufferPlayer(summary, { replace });
  const { block } = player;
  let stopped = false;
  let wake = null;
  let timer = null;

  const sleep = (ms) => new Promise((resolve) => {
    wake = resolve;
    timer = setTimeout(resolve, Math.min(Math.max(0, ms), MAX_TIMER_MS));
  });

  async function playPass() {
    player.nextPass();
    let previous = null;
    let recorded = 0; // recorded milliseconds since the pass's first frame
    let startedAt = performance.now();
    for await (const record of readRecording(file)) {
      if (stopped) return;
      if (record.type === 'catalogue') player.catalogue(record);
      else if (record.type === 'session') player.session(record);
      else if (record.type === 'status') player.status(record);
      else if (record.type === 'frame') {
        if (previous) {
          recorded += player.gap(previous, record);
          const due = startedAt + recorded / speed;
          const now = performance.now();
          // After a stall the pace starts anew instead of racing to catch up.
          if (now - due > 1000) startedAt = now - recorded / speed;
          else {
            while (!stopped && due > performance.now()) await sleep(due - performance.now());
          }
          if (stopped) return;
        }
        player.frame(record);
        if (onFrame) onFrame(record);
        previous = record;
      }
    }
  }

  async function play() {
    do {
      const passStart = performance.now();
      await playPass();
      const rest = MIN_PASS_MS - (performance.now() - passStart);
      if (loop && !stopped && rest > 0) await sleep(rest);
    } while (loop && !stopped);
  }

  const done = play().finally(() => {
    stopped = true;
    block.close();
  });

  return {
    summary,
    block,
    done,
    stop() {
      stopped = true;
      if (timer) clearTimeout(timer);
      if (wake) wake();
    },
  };
}

module.exports = { startReplay, frameGap, tickGap };
