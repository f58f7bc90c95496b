'use strict';
// Reads a recording (see lib/recording/limits.js) record by record, every
// line checked as it comes, both versions through the same line splitter
// and limits.

const { setImmediate: nextTurn } = require('node:timers/promises');
const { TelemetryFileError } = require('../file-error');
const { createFrameDecoder } = require('../frame-codec');
const { TEXT_BUDGET, LINE_COST, SLICE_MS } = require('./limits');
const { fail, checkHeader } = require('./records');
const { checkPackedCatalogue, checkRecordV1 } = require('./version1');
const { checkLayout, checkFrames, checkRecordV2 } = require('./version2');
const { openText, lineSplitter, createBudget } = require('./lines');

// Yields every record of FILE in order, checked: first the header, then the
// catalogue, then the rest. Throws a TelemetryFileError naming the file and
// line for a foreign or damaged file, or one beyond the limits. A file cut
// short (no end line, or a last line without its newline) ends with a
// record { type: 'cut', line }. Version 2 frames come one by one as
// { type: 'frame', t, tick, bytes }, or, with `frames: 'check'`, a batch at
// a time as { type: 'frames', t, times, ticks, count }, decompressed but not
// decoded. With `vars` (names), a frame's bytes hold those variables'
// values, and others may be zero (for a reader of a few of them). An aborted
// `signal` ends the reading with its reason, within
// SLICE_MS of work.
async function* readRecording(file, { frames = 'decode', vars, signal } = {}) {
  signal?.throwIfAborted();
  const { input, compressed, close } = await openText(file);
  const lines = lineSplitter(file);
  // The bytes of the file behind the lines so far: what the decompressor
  // has taken in (not what the stream has read ahead), or those of the
  // lines themselves and their newlines.
  let textBytes = 0;
  const budget = createBudget(file, compressed ? () => input.bytesWritten : () => textBytes);
  let line = 0;
  let previousTime = 0;
  let ended = false;
  let version = 1;
  let layout = null;
  let frameDecoder = null;

  function parseV2(record) {
    const checked = checkRecordV2(file, line, record, previousTime);
    if (checked) {
      previousTime = checked.t;
      if (checked.type === 'end') ended = true;
      return [checked];
    }
    if (record.type === 'catalogue') {
      layout = checkLayout(file, line, record, previousTime);
      // Made at the layout's first frames: a catalogue costs no more than
      // its line until frames come.
      frameDecoder = null;
      previousTime = layout.t ?? previousTime;
      return [layout];
    }
    if (frames === 'decode') frameDecoder ??= createFrameDecoder(layout, { names: vars });
    const batch = checkFrames(file, line, record, previousTime, layout, budget, frameDecoder);
    previousTime = record.times.at(-1);
    return batch;
  }

  function parse(bytes) {
    line += 1;
    textBytes += bytes.length + 1;
    budget.charge(TEXT_BUDGET, line, bytes.length + LINE_COST);
    let record;
    try {
      record = JSON.parse(bytes.toString('utf8'));
    } catch {
      fail(file, line, line === 1 ? 'not a telemetry recording (the first line is not JSON)' : 'not valid JSON');
    }
    if (line === 1) {
      const header = checkHeader(file, record);
      version = header.version;
      return [header];
    }
    if (line === 2) {
      if (record?.type !== 'catalogue') fail(file, line, 'the catalogue is missing');
      return version === 1 ? [checkPackedCatalogue(file, line, record)] : parseV2(record);
    }
    if (ended) fail(file, line, 'records after the end line');
    if (version >= 2) return parseV2(record);
    const checked = checkRecordV1(file, line, record, previousTime);
    previousTime = checked.t;
    if (checked.type === 'end') ended = true;
    return [checked];
  }

  let sliceStart = performance.now();
  try {
    for await (const chunk of input) {
      for (const bytes of lines.split(chunk)) {
        yield* parse(bytes);
        // Stream reads come as fast as a chunk holds lines, without a turn
        // of the event loop between them.
        if (performance.now() - sliceStart > SLICE_MS) {
          await nextTurn();
          signal?.throwIfAborted();
          sliceStart = performance.now();
        }
      }
    }
  } catch (error) {
    if (error instanceof TelemetryFileError || (signal?.aborted && error === signal.reason)) throw error;
    fail(file, 0, `is damaged (${error.message}) after line ${line}`);
  } finally {
    await close();
  }
  if (line < 2) fail(file, line, line === 0 ? 'holds no whole line' : 'ends before its catalogue');
  if (lines.tail() > 0 || !ended) yield { type: 'cut', line };
}

module.exports = { readRecording };
