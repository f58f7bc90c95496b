'use strict';
// The simulator's telemetry file (.ibt, lib/ibt/) as a format of the
// registry: its scan, its reader, the recorder's writer and the replay's
// player. A file holds one layout and one session text; its samples are
// whole data buffers at its tick rate.

const { openTelemetryFile } = require('../ibt/reader');
const { createTelemetryFileWriter } = require('../ibt/writer');
const { TelemetryFileError } = require('../file-error');
const { bufferPlayer, DEFAULT_TICK_RATE } = require('./buffer-player');

// The file's records at its offsets, as a catalogue record of a recording
// has them.
function catalogueOf(file) {
  const { layoutId, bufferLength, tickRate } = file.layout;
  return {
    type: 'catalogue',
    layoutId,
    bufferLength,
    tickRate,
    variables: file.variables.map(({ name, description, unit, count, type }, i) => (
      { name, description, unit, count, type, offset: file.layout.variables[i].offset })),
  };
}

// A sample's recorded tick: its SessionTick, the simulator's frame counter,
// which the live block's buffers carry as their tick counts; in a file
// without that variable (as an int), the sample's place, from 1.
function sampleTick(file) {
  const variable = file.layout.variables.find((v) => v.name === 'SessionTick');
  if (variable?.type !== 'int' || variable.count !== 1) return (bytes, index) => index + 1;
  // The reader checked that it lies within a sample.
  const { offset } = variable;
  return (bytes) => bytes.readInt32LE(offset);
}

// Opens PATH, calls `use(file)` and closes it again.
function withFile(path, use) {
  const file = openTelemetryFile(path);
  try {
    return use(file);
  } finally {
    file.close();
  }
}

// Checks the file (openTelemetryFile checks all but the samples' values,
// which are raw bytes) and sums it up as a recording's scan does.
async function scan(path, { signal } = {}) {
  signal?.throwIfAborted();
  return withFile(path, (file) => {
    if (file.count === 0) throw new TelemetryFileError(path, 'holds no samples');
    const layout = catalogueOf(file);
    return {
      header: { type: 'header', format: 'ibt', version: file.info.version, info: file.info },
      catalogue: file.variables,
      layout,
      largestLayout: layout,
      frames: file.count,
      sessions: 1,
      maxSessionBytes: Buffer.byteLength(file.sessionInfo),
      firstSession: file.sessionInfo,
      firstStatus: null,
      firstFrame: null,
      // A file holds one session: its first tick is its lowest.
      lowestTick: sampleTick(file)(file.recordBytes(0), 0),
      cut: null,
      duration: file.count / file.info.tickRate,
    };
  });
}

// Samples are read this many bytes at a time (at least one sample).
const CHUNK_BYTES = 1 << 20;

// The file's records as a recording's reader gives them: its header, its
// catalogue, its session text, then each sample as a frame at its place in
// time, with its tick and `index`, and an end record. Each chunk is a new
// buffer, so a frame's bytes stay as they are after the iteration moves on.
// With `frames: 'chunks'`, the samples come a chunk at a time instead, as
// { type: 'frames', t, index, count, stride, bytes }: `count` samples of
// `stride` bytes one after another in `bytes`, the first at place `index`
// and time `t` (for a reader of many samples, such as the Parquet export,
// which a record per sample would slow down to a third).
async function* read(path, { frames = 'each' } = {}) {
  const file = openTelemetryFile(path);
  try {
    const tickOf = sampleTick(file);
    const period = 1000 / file.info.tickRate;
    yield { type: 'header', format: 'ibt', version: file.info.version, info: file.info };
    yield catalogueOf(file);
    yield { type: 'session', t: 0, text: file.sessionInfo, version: null };
    const { bufferLength } = file.layout;
    const perChunk = Math.max(1, Math.floor(CHUNK_BYTES / bufferLength));
    for (let first = 0; first < file.count; first += perChunk) {
      const samples = Math.min(perChunk, file.count - first);
      const chunk = file.recordsBytes(first, samples);
      if (frames === 'chunks') {
        yield { type: 'frames', t: first * period, index: first, count: samples, stride: bufferLength, bytes: chunk };
        continue;
      }
      for (let i = 0; i < samples; i++) {
        const index = first + i;
        const bytes = chunk.subarray(bufferLength * i, bufferLength * (i + 1));
        yield { type: 'frame', t: index * period, tick: tickOf(bytes, index), bytes, index };
      }
    }
    yield { type: 'end', t: Math.max(0, file.count - 1) * period, frames: file.count };
  } finally {
    file.close();
  }
}

// A new telemetry file of `layout` (the catalogue with its layout), with
// `session` ({ text }) as its first session text. A file holds one layout,
// so layout() says false; it has no connected state, so status() keeps
// nothing. `notice(text)` is told once when the session text outgrows the
// file's region. `created` (a Date, now by default) is the session's start
// in the sub-header.
function createWriter(path, { layout, session = null, notice = () => {}, created }) {
  const { tickRate, bufferLength, variables } = layout;
  const writer = createTelemetryFileWriter(path, {
    tickRate: Number.isInteger(tickRate) && tickRate > 0 ? tickRate : DEFAULT_TICK_RATE,
    bufferLength,
    variables,
    sessionInfo: session?.text ?? '',
    ...(created && { sessionStartDate: created }),
  });
  let outgrown = false;
  return {
    get frames() { return writer.count; },
    // Its failures are thrown by the call that meets them.
    error: null,
    frame: (t, tick, bytes) => writer.append(bytes),
    session(t, text) {
      if (writer.setSessionInfo(text) || outgrown) return;
      outgrown = true;
      notice(`the session text outgrew the file's ${writer.sessionCapacity} bytes; the file keeps the last one that fitted`);
    },
    status() {},
    layout: () => false,
    async flush() {
      writer.flush();
    },
    async close() {
      const { records } = writer.close();
      return { frames: records };
    },
  };
}

module.exports = {
  name: 'ibt',
  scan,
  read,
  createWriter,
  // Samples are published at the file's tick rate: by their places in time.
  player: (path, summary) => bufferPlayer(summary, { read: () => read(path), gap: (previous, frame) => frame.t - previous.t }),
};
