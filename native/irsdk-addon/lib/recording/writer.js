'use strict';
// Writes a recording (version 2, see lib/recording/limits.js): lines are
// compressed as they come; frames wait in a batch until it is full or
// another record, flush() or close() comes.

const fs = require('node:fs');
const zlib = require('node:zlib');
const { FORMAT, VERSION, BATCH_FRAMES, MAX_BATCH_BYTES } = require('./limits');
const { createFrameEncoder } = require('../frame-codec');
const { checkRecordTexts } = require('../block-layout');

// The catalogue as version 2 records it: getAllVariables' entries with
// getLayout's offsets, and the layout's buffer length and tick rate. A text
// longer than its field in a block is refused (a RangeError), as a replay
// of the file would refuse it.
function catalogueRecord(catalogue) {
  const { layoutId, bufferLength, tickRate, variables } = catalogue;
  variables.forEach(checkRecordTexts);
  return {
    type: 'catalogue',
    layoutId,
    bufferLength,
    tickRate,
    variables: variables.map(({ name, description, unit, count, type, offset }) => ({ name, description, unit, count, type, offset })),
  };
}

// Opens FILE for a new recording of `catalogue` (see catalogueRecord).
// flush() makes everything written so far readable from the file, so a
// recorder that dies loses at most what came after its last flush. A
// failure of the file is kept in `error`; what comes after it is dropped.
function createRecordingWriter(file, { catalogue, created = new Date() }) {
  const first = catalogueRecord(catalogue);
  const output = fs.createWriteStream(file);
  const gzip = zlib.createGzip();
  gzip.pipe(output);
  let failure = null;
  const onError = (error) => { failure = failure ?? error; };
  output.on('error', onError);
  gzip.on('error', onError);
  let frames = 0;
  let encoder = createFrameEncoder(catalogue);
  let times = [];
  let ticks = [];
  const line = (record) => {
    if (!failure) gzip.write(`${JSON.stringify(record)}\n`);
  };
  function writeFrames() {
    if (encoder.pending === 0) return;
    const { data } = encoder.take();
    line({ type: 'frames', t: times[0], times, ticks, data: data.toString('base64') });
    times = [];
    ticks = [];
  }
  // Other records keep their place after the frames seen before them.
  const after = (write) => (...args) => {
    writeFrames();
    return write(...args);
  };
  line({ format: FORMAT, version: VERSION, created: created.toISOString() });
  line(first);
  return {
    get frames() { return frames; },
    get error() { return failure; },
    session: after((t, text, version) => line({ type: 'session', t, text, version })),
    status: after((t, connected) => line({ type: 'status', t, connected })),
    // The recording goes on with the changed table: true.
    layout: after((t, changed) => {
      const record = catalogueRecord(changed);
      encoder = createFrameEncoder(changed);
      line({ ...record, t });
      return true;
    }),
    // `bytes` is the data buffer as readFrame copied it; it is encoded
    // before this returns, so the caller may reuse it.
    frame(t, tick, bytes) {
      encoder.add(bytes);
      times.push(t);
      ticks.push(tick);
      frames += 1;
      if (encoder.pending >= BATCH_FRAMES || (encoder.pending + 1) * bytes.length > MAX_BATCH_BYTES) writeFrames();
    },
    flush() {
      writeFrames();
      return new Promise((resolve) => (failure ? resolve() : gzip.flush(zlib.constants.Z_SYNC_FLUSH, resolve)));
    },
    // Writes the end line and waits until the file is closed.
    close: after((t) => {
      line({ type: 'end', t, frames });
      return new Promise((resolve, reject) => {
        const finish = () => (failure ? reject(failure) : resolve({ frames }));
        if (output.closed) finish();
        else output.once('close', finish);
        gzip.end();
      });
    }),
  };
}

module.exports = { createRecordingWriter, catalogueRecord };
