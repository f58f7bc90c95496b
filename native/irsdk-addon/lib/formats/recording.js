'use strict';
// The recording (irsdk-record --out, lib/recording/) as a format of the
// registry: its scan, its reader, the recorder's writer and the replay's
// player.

const { SNAPSHOT_NAMES } = require('../snapshot-names');
const { readRecording } = require('../recording/reader');
const { scanRecording } = require('../recording/scan');
const { createRecordingWriter } = require('../recording/writer');
const { bufferPlayer, DEFAULT_TICK_RATE } = require('./buffer-player');

// Time from one frame to the next in recorded milliseconds: the simulator's
// own clock where it ran on, the recorder's clock where it jumped (a new
// session) or is missing. For frames of values (version 1).
function frameGap(previous, frame) {
  const a = previous.data.SessionTime;
  const b = frame.data.SessionTime;
  if (typeof a === 'number' && typeof b === 'number' && b > a && b - a <= 1) return (b - a) * 1000;
  return Math.max(0, frame.t - previous.t);
}

// Time between two recorded buffers: by their ticks where the simulator
// ran on (up to a second), by the recorder's clock otherwise.
function tickGap(previous, frame, tickRate) {
  const ticks = frame.tick - previous.tick;
  if (tickRate > 0 && ticks > 0 && ticks <= tickRate) return (ticks * 1000) / tickRate;
  return Math.max(0, frame.t - previous.t);
}

// Version 1 frames hold the snapshot's values: the block is laid out one
// value after another, and each value goes to the first variable of its
// name, as a reader's index finds it. The block counts the ticks.
function snapshotPlayer(file, summary) {
  const ordinals = new Map();
  summary.catalogue.forEach(({ name }, i) => {
    if (SNAPSHOT_NAMES.includes(name) && !ordinals.has(name)) ordinals.set(name, i);
  });
  const frameValues = (frame) => {
    const values = new Array(summary.catalogue.length);
    for (const [name, ordinal] of ordinals) values[ordinal] = frame.data[name];
    return values;
  };
  return {
    block: {
      variables: summary.catalogue, values: frameValues(summary.firstFrame),
      sessionInfo: summary.firstSession ?? '', sessionCapacity: summary.maxSessionBytes,
    },
    largest: null,
    lowestTick: null,
    period: () => 1000 / DEFAULT_TICK_RATE,
    async* steps() {
      let previous = null;
      for await (const record of readRecording(file)) {
        if (record.type === 'session') yield { type: 'session', text: record.text };
        else if (record.type === 'status') yield { type: 'status', connected: record.connected };
        else if (record.type === 'frame') {
          yield { type: 'frame', gap: previous ? frameGap(previous, record) : 0, values: frameValues(record), record };
          previous = record;
        }
      }
    },
  };
}

module.exports = {
  name: 'recording',
  // Reads FILE through once and sums it up (see scanRecording).
  scan: scanRecording,
  read: readRecording,
  // A new recording of `layout` (the catalogue with its layout), which
  // begins connected and with `session` ({ text, version }) when there is
  // one.
  createWriter(file, { layout, session = null, created }) {
    const writer = createRecordingWriter(file, { catalogue: layout, created });
    writer.status(0, true);
    if (session) writer.session(0, session.text, session.version);
    return writer;
  },
  player: (file, summary) => (summary.header.version === 1
    ? snapshotPlayer(file, summary)
    : bufferPlayer(summary, { read: () => readRecording(file), gap: tickGap })),
  frameGap,
  tickGap,
};
