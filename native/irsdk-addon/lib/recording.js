'use strict';
// The recording file: newline-delimited JSON, gzip-compressed. The first
// line names the format and its version, the second holds the variable
// catalogue; then come session texts, status changes and frames in the
// order they were seen, and an end line when the recorder closed the file.
//
// Version 2 (written now): the catalogue carries the layout (each
// variable's offset, the buffer length, the tick rate) and comes again
// whenever the table changes; frames are each data buffer's raw bytes,
// in batches encoded by lib/frame-codec.js, with their times and ticks.
// Version 1 (still read): a frame is a snapshot's values; numbers JSON
// cannot hold (NaN, the infinities, -0) are written as strings.

const fs = require('node:fs');
const zlib = require('node:zlib');
const { setImmediate: nextTurn } = require('node:timers/promises');
const { openRegularFile } = require('./regular-file');
const { LIMITS, TYPE_CODES, TYPE_NAMES: BLOCK_TYPE_NAMES, TYPE_WIDTHS } = require('./block-layout');
const { createFrameEncoder, createFrameDecoder, decompressBatch } = require('./frame-codec');

const FORMAT = 'irsdk-telemetry-recording';
const VERSION = 2;
// Frames per batch: about a second at the simulator's rate.
const BATCH_FRAMES = 60;
const MAX_BATCH_FRAMES = 10000;
// The bytes one batch decompresses to, so a small line cannot ask for
// gigabytes.
const MAX_BATCH_BYTES = 64 * 1024 * 1024;

const { CAR_VALUES, SESSION_VALUES, PER_CAR_ARRAYS } = require('./snapshot-names');
const TYPE_NAMES = [...BLOCK_TYPE_NAMES, 'unknown'];
const TEXT_WIDTHS = Object.entries({ name: 32, description: 64, unit: 32 });
// Bounds that keep a hostile file from asking for a block of any size or
// from holding the reader on one line: every one is checked as its line is
// read, before a replay makes its block. The catalogue keeps to what the
// module reads (LIMITS); the largest block they allow (some 90 MiB) stays
// far below what the publisher accepts. Session texts of the simulator run
// to hundreds of kilobytes.
const MAX_LINE_BYTES = 32 * 1024 * 1024;
const MAX_SESSION_BYTES = 8 * 1024 * 1024;
// Recorded milliseconds: a year is far beyond any session, and keeps every
// pause of a replay a time the event loop can wait.
const MAX_TIME_MS = 365 * 24 * 3600 * 1000;
// What one file may decompress to. The limits above hold per line, so a
// file of many small lines could still ask for minutes of work: lines that
// repeat compress to almost nothing, and a batch of frames of zeros does
// whatever its length. The text of the lines (each counted LINE_COST bytes
// more, for the work a line takes however short) and the frames of the
// batches each get a floor and so many bytes per byte of the file read so
// far. The recorder's files take far less: a minute of the stand-in's race
// decompresses to 1.4 bytes of text and 43 of frames per byte, ten minutes
// of frames in which only the time and tick change to 4.2 and 1,317.
const TEXT_BUDGET = { floor: 16 << 20, perByte: 64, what: 'its lines decompress' };
const FRAMES_BUDGET = { floor: 256 << 20, perByte: 1 << 14, what: 'its frames decompress' };
const LINE_COST = 64;
// Reading gives the event loop a turn (signals, timers) once this much time
// has gone into it.
const SLICE_MS = 50;

// `code` tells a file that cannot be opened (missing, a directory, not
// readable) from one that is damaged or foreign.
const RECORDING_ERRORS = Object.freeze({ unopenable: 'ERR_RECORDING_UNOPENABLE', invalid: 'ERR_RECORDING_INVALID' });

class RecordingError extends Error {
  constructor(message, code = RECORDING_ERRORS.invalid) {
    super(message);
    this.code = code;
  }
}

const UNUSUAL_NUMBERS = { NaN, Infinity, '-Infinity': -Infinity, '-0': -0 };

function encodeNumber(value) {
  if (typeof value !== 'number') return value;
  if (Number.isNaN(value)) return 'NaN';
  if (value === Infinity) return 'Infinity';
  if (value === -Infinity) return '-Infinity';
  if (Object.is(value, -0)) return '-0';
  return value;
}

function encodeData(data) {
  const out = {};
  for (const [name, value] of Object.entries(data)) {
    out[name] = Array.isArray(value) ? value.map(encodeNumber) : encodeNumber(value);
  }
  return out;
}

// --- Writing -------------------------------------------------------------

// The catalogue as version 2 records it: getAllVariables' entries with
// getLayout's offsets, and the layout's buffer length and tick rate.
function catalogueRecord(catalogue) {
  const { layoutId, bufferLength, tickRate, variables } = catalogue;
  return {
    type: 'catalogue',
    layoutId,
    bufferLength,
    tickRate,
    variables: variables.map(({ name, description, unit, count, type, offset }) => ({ name, description, unit, count, type, offset })),
  };
}

// Opens FILE for a new recording of `catalogue` (see catalogueRecord).
// Lines are compressed as they come; frames wait in a batch until it is
// full or another record, flush() or close() comes. flush() makes
// everything written so far readable from the file, so a recorder that dies
// loses at most what came after its last flush.
function createRecordingWriter(file, { catalogue, created = new Date() }) {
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
  line(catalogueRecord(catalogue));
  return {
    get frames() { return frames; },
    get error() { return failure; },
    session: after((t, text, version) => line({ type: 'session', t, text, version })),
    status: after((t, connected) => line({ type: 'status', t, connected })),
    layout: after((t, changed) => {
      encoder = createFrameEncoder(changed);
      line({ ...catalogueRecord(changed), t });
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

// --- Reading -------------------------------------------------------------

function fail(file, line, message, code) {
  throw new RecordingError(line ? `${file}: line ${line}: ${message}` : `${file}: ${message}`, code);
}

const isTime = (t) => typeof t === 'number' && Number.isFinite(t) && t >= 0 && t <= MAX_TIME_MS;
const decodeNumber = (value) => (typeof value === 'string' && Object.hasOwn(UNUSUAL_NUMBERS, value) ? UNUSUAL_NUMBERS[value] : value);

function decodeData(file, line, data) {
  if (typeof data !== 'object' || data === null || Array.isArray(data)) fail(file, line, 'frame data is not an object');
  const out = {};
  for (const [name, raw] of Object.entries(data)) {
    if (CAR_VALUES.includes(name)) {
      const value = decodeNumber(raw);
      if (value !== null && typeof value !== 'number') fail(file, line, `${name} is not a number or null`);
      out[name] = value;
    } else if (SESSION_VALUES.includes(name)) {
      const value = decodeNumber(raw);
      if (typeof value !== 'number') fail(file, line, `${name} is not a number`);
      out[name] = value;
    } else if (PER_CAR_ARRAYS.includes(name)) {
      if (!Array.isArray(raw)) fail(file, line, `${name} is not an array`);
      out[name] = raw.map((element) => {
        const value = decodeNumber(element);
        if (value !== null && typeof value !== 'number' && typeof value !== 'boolean') {
          fail(file, line, `${name} holds an element that is not a number, boolean or null`);
        }
        return value;
      });
    } else {
      fail(file, line, `frame data holds an unknown value ${JSON.stringify(name)}`);
    }
  }
  return out;
}

function checkCatalogue(file, line, record) {
  if (!Array.isArray(record.variables)) fail(file, line, 'the catalogue has no list of variables');
  if (record.variables.length > LIMITS.variableCount) fail(file, line, `the catalogue lists more than ${LIMITS.variableCount} variables`);
  record.variables.forEach((variable, i) => {
    const where = `catalogue entry ${i}`;
    if (typeof variable !== 'object' || variable === null) fail(file, line, `${where} is not an object`);
    for (const [field, width] of TEXT_WIDTHS) {
      const text = variable[field];
      if (typeof text !== 'string') fail(file, line, `${where} has no ${field} text`);
      // A UTF-16 unit takes at most three bytes of UTF-8.
      if (text.length * 3 > width && Buffer.byteLength(text) > width) fail(file, line, `${where}: ${field} is longer than ${width} bytes`);
    }
    if (!Number.isInteger(variable.count) || variable.count < 0 || variable.count > LIMITS.elementCount) fail(file, line, `${where} has a bad count`);
    if (!TYPE_NAMES.includes(variable.type)) fail(file, line, `${where} has an unknown type ${JSON.stringify(variable.type)}`);
  });
  return { type: 'catalogue', variables: record.variables };
}

// A version 1 catalogue is laid out by the replay one value after another:
// its data buffer must keep to the readers' limit. (A version 2 layout
// names its buffer length, which checkLayout bounds.)
function checkPackedCatalogue(file, line, record) {
  const checked = checkCatalogue(file, line, record);
  let bufferBytes = 0;
  for (const { type, count } of checked.variables) bufferBytes += (TYPE_WIDTHS[TYPE_CODES[type]] ?? 1) * Math.max(count, 1);
  if (bufferBytes > LIMITS.bufferLength) {
    fail(file, line, `the catalogue's values take ${bufferBytes} bytes per data buffer, more than ${LIMITS.bufferLength}`);
  }
  return checked;
}

function checkRecord(file, line, record, previousTime) {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) fail(file, line, 'not a JSON object');
  const { type } = record;
  if (type === 'catalogue') fail(file, line, 'a second catalogue');
  if (!['session', 'status', 'frame', 'end'].includes(type)) fail(file, line, `unknown record type ${JSON.stringify(type)}`);
  if (!isTime(record.t)) fail(file, line, `no valid time t (a number of milliseconds from 0 to ${MAX_TIME_MS})`);
  if (record.t < previousTime) fail(file, line, 'time runs backwards');
  switch (type) {
    case 'session':
      if (typeof record.text !== 'string') fail(file, line, 'session record without text');
      if (Buffer.byteLength(record.text) > MAX_SESSION_BYTES) fail(file, line, `session text is longer than ${MAX_SESSION_BYTES} bytes`);
      return { type, t: record.t, text: record.text };
    case 'status':
      if (typeof record.connected !== 'boolean') fail(file, line, 'status record without connected');
      return { type, t: record.t, connected: record.connected };
    case 'frame':
      if (!Number.isFinite(record.timestamp)) fail(file, line, 'frame without timestamp');
      return { type, t: record.t, timestamp: record.timestamp, data: decodeData(file, line, record.data) };
    default:
      if (!Number.isInteger(record.frames) || record.frames < 0) fail(file, line, 'end record without a frame count');
      return { type, t: record.t, frames: record.frames };
  }
}

// --- Version 2 records ---------------------------------------------------

const isCount = (n, max) => Number.isInteger(n) && n >= 0 && n <= max;
// A replay publishes the recorded ticks, and a block's tick counts are
// 32-bit, as readFrame gave them to the recorder.
const isTick = (n) => Number.isInteger(n) && n >= -(2 ** 31) && n < 2 ** 31;

// A catalogue with its layout: the entries as in version 1, each with an
// offset that keeps its elements inside the buffer.
function checkLayout(file, line, record, previousTime) {
  const later = line > 2;
  if (later && (!isTime(record.t) || record.t < previousTime)) fail(file, line, 'catalogue without a valid time t');
  checkCatalogue(file, line, record);
  const { bufferLength, tickRate, layoutId } = record;
  if (!Number.isInteger(bufferLength) || bufferLength < 1 || bufferLength > LIMITS.bufferLength) {
    fail(file, line, `the buffer length is not a number of bytes from 1 to ${LIMITS.bufferLength}`);
  }
  if (!Number.isInteger(tickRate)) fail(file, line, 'the tick rate is not a whole number');
  record.variables.forEach((variable, i) => {
    const width = TYPE_WIDTHS[TYPE_CODES[variable.type]] ?? 1;
    if (!isCount(variable.offset, bufferLength) || variable.offset + width * variable.count > bufferLength) {
      fail(file, line, `catalogue entry ${i} lies outside the buffer`);
    }
  });
  return {
    type: 'catalogue',
    ...(later ? { t: record.t } : {}),
    layoutId,
    bufferLength,
    tickRate,
    variables: record.variables.map(({ name, description, unit, count, type, offset }) => ({ name, description, unit, count, type, offset })),
  };
}

// A batch of frames: its times and ticks, checked, its size charged to the
// file's budget, and its data decompressed to check its size (and, with
// `decoder`, decoded into frames).
function checkFrames(file, line, record, previousTime, layout, budget, decoder) {
  const { t, times, ticks, data } = record;
  if (!Array.isArray(times) || times.length < 1 || times.length > MAX_BATCH_FRAMES) fail(file, line, 'frames without a list of times');
  if (times[0] !== t) fail(file, line, 'frames whose t is not their first time');
  let before = previousTime;
  for (const time of times) {
    if (!isTime(time)) fail(file, line, 'frames with a time that is not valid');
    if (time < before) fail(file, line, 'time runs backwards');
    before = time;
  }
  if (!Array.isArray(ticks) || ticks.length !== times.length) fail(file, line, 'frames without a tick for each time');
  if (!ticks.every(isTick)) fail(file, line, 'frames with a tick that is not a 32-bit whole number');
  if (typeof data !== 'string') fail(file, line, 'frames without data');
  if (times.length * layout.bufferLength > MAX_BATCH_BYTES) fail(file, line, `frames that decompress to more than ${MAX_BATCH_BYTES} bytes`);
  budget.charge(FRAMES_BUDGET, line, times.length * layout.bufferLength);
  const bytes = Buffer.from(data, 'base64');
  try {
    if (!decoder) {
      decompressBatch(layout, times.length, bytes);
      return [{ type: 'frames', t, times, ticks, count: times.length }];
    }
    const frames = decoder.decode(times.length, bytes);
    return frames.map((frame, i) => ({ type: 'frame', t: times[i], tick: ticks[i], bytes: frame }));
  } catch (error) {
    if (!(error instanceof RangeError)) throw error;
    return fail(file, line, error.message);
  }
}

function checkRecordV2(file, line, record, previousTime) {
  if (typeof record !== 'object' || record === null || Array.isArray(record)) fail(file, line, 'not a JSON object');
  const { type } = record;
  if (!['catalogue', 'frames', 'session', 'status', 'end'].includes(type)) fail(file, line, `unknown record type ${JSON.stringify(type)}`);
  if (type === 'catalogue' || type === 'frames') return null;
  if (type === 'session' && record.version !== undefined && !Number.isInteger(record.version)) {
    fail(file, line, 'session counter is not a whole number');
  }
  const checked = checkRecord(file, line, record, previousTime);
  return type === 'session' ? { ...checked, version: record.version ?? null } : checked;
}

function checkHeader(file, record) {
  if (typeof record !== 'object' || record === null || record.format !== FORMAT) {
    fail(file, 1, `not a telemetry recording (the first line does not name the format ${FORMAT})`);
  }
  if (!Number.isInteger(record.version) || record.version < 1) fail(file, 1, 'the format version is missing or invalid');
  if (record.version > VERSION) {
    fail(file, 1, `written in format version ${record.version}; this version reads ${VERSION}`);
  }
  return { type: 'header', format: record.format, version: record.version, created: record.created };
}

// Opens FILE once, without blocking, and reads it through that descriptor.
// Resolves to { input, compressed }: the stream of its text, decompressed
// when `compressed`.
async function openText(file) {
  const opened = await openRegularFile(file, 'a recording');
  if (opened.reason) fail(file, 0, opened.reason, RECORDING_ERRORS.unopenable);
  const { handle } = opened;
  const head = Buffer.alloc(2);
  let bytesRead;
  try {
    ({ bytesRead } = await handle.read(head, 0, 2, 0));
  } catch (error) {
    await handle.close();
    fail(file, 0, `cannot be read: ${error.message}`, RECORDING_ERRORS.unopenable);
  }
  const compressed = head[0] === 0x1f && head[1] === 0x8b;
  if (bytesRead === 0 || !(compressed || head[0] === 0x7b)) { // '{': an uncompressed recording
    await handle.close();
    fail(file, 0, bytesRead === 0 ? 'is empty' : 'is neither a gzip-compressed nor a plain telemetry recording');
  }
  const stream = handle.createReadStream({ start: 0 });
  if (!compressed) return { input: stream, compressed };
  // A sync flush at the end lets a file cut short yield what it holds
  // instead of failing; a damaged one still fails on its data or CRC.
  const input = stream.pipe(zlib.createGunzip({ finishFlush: zlib.constants.Z_SYNC_FLUSH }))
    .on('close', () => stream.destroy());
  return { input, compressed };
}

// Splits a stream of bytes into lines of at most MAX_LINE_BYTES, without
// their newline; each byte is looked at once, however long a line grows.
// `tail()` is what followed the last newline. A newline byte never occurs
// inside a UTF-8 sequence, so lines are split before they are decoded.
function lineSplitter(file) {
  let pieces = [];
  let pendingBytes = 0;
  let lines = 0;
  const take = (piece) => {
    pieces.push(piece);
    pendingBytes += piece.length;
  };
  const line = () => {
    const bytes = Buffer.concat(pieces, pendingBytes);
    pieces = [];
    pendingBytes = 0;
    lines += 1;
    return bytes;
  };
  return {
    *split(chunk) {
      let start = 0;
      for (;;) {
        const newline = chunk.indexOf(0x0a, start);
        const end = newline < 0 ? chunk.length : newline;
        if (pendingBytes + end - start > MAX_LINE_BYTES) fail(file, lines + 1, `longer than ${MAX_LINE_BYTES} bytes`);
        if (end > start) take(chunk.subarray(start, end));
        if (newline < 0) return;
        yield line();
        start = newline + 1;
      }
    },
    tail: () => pendingBytes,
  };
}

const MiB = (bytes) => `${bytes / (1 << 20)} MiB`;

// The file's budget (TEXT_BUDGET, FRAMES_BUDGET): charge() adds what a line
// asks for and refuses the line that takes a kind past its floor and its
// share of the bytes of the file read so far, `consumed()`.
function createBudget(file, consumed) {
  const used = new Map();
  return {
    charge(kind, line, bytes) {
      const total = (used.get(kind) ?? 0) + bytes;
      used.set(kind, total);
      const read = consumed();
      if (total > kind.floor + kind.perByte * read) {
        fail(file, line, `${kind.what} to ${total} bytes from the first ${read} bytes of the file, more than the ` +
          `${MiB(kind.floor)} and ${kind.perByte} bytes per byte of the file that a recording may take`);
      }
    },
  };
}

// Yields every record of FILE in order, checked: first the header, then the
// catalogue, then the rest. Throws a RecordingError naming the file and line
// for a foreign or damaged file, or one beyond the limits. A file cut short
// (no end line, or a last line without its newline) ends with a record
// { type: 'cut', line }. Both versions go through the same line splitter
// and limits. Version 2 frames come one by one as { type: 'frame', t, tick,
// bytes }, or, with `frames: 'check'`, a batch at a time as { type:
// 'frames', t, times, ticks, count }, decompressed but not decoded. An
// aborted `signal` ends the reading with its reason, within SLICE_MS of work.
async function* readRecording(file, { frames = 'decode', signal } = {}) {
  signal?.throwIfAborted();
  const { input, compressed } = await openText(file);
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
    if (frames === 'decode') frameDecoder ??= createFrameDecoder(layout);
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
    const checked = checkRecord(file, line, record, previousTime);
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
    if (error instanceof RecordingError || (signal?.aborted && error === signal.reason)) throw error;
    fail(file, 0, `is damaged (${error.message}) after line ${line}`);
  } finally {
    input.destroy();
  }
  if (line < 2) fail(file, line, line === 0 ? 'holds no whole line' : 'ends before its catalogue');
  if (lines.tail() > 0 || !ended) yield { type: 'cut', line };
}

// Reads FILE once through and sums it up, so a replay can lay out its block
// and refuse a bad file before it publishes anything. Of the layouts it
// keeps the first and the one that `blockSize(layout)` finds largest, never
// all of them: a file may hold any number. `signal` as readRecording takes
// it.
async function scanRecording(file, { blockSize = () => 0, signal } = {}) {
  const summary = {
    header: null, catalogue: null, layout: null, largestLayout: null, frames: 0, sessions: 0, maxSessionBytes: 0,
    firstSession: null, firstStatus: null, firstFrame: null, lowestTick: null, cut: null, duration: 0,
  };
  let firstFrameTime = null;
  let largestSize = -Infinity;
  for await (const record of readRecording(file, { frames: 'check', signal })) {
    switch (record.type) {
      case 'header': summary.header = record; break;
      case 'catalogue': {
        summary.catalogue ??= record.variables;
        summary.layout ??= record;
        const size = blockSize(record);
        if (size > largestSize || summary.largestLayout === null) {
          summary.largestLayout = record;
          largestSize = size;
        }
        break;
      }
      case 'session':
        summary.sessions += 1;
        summary.maxSessionBytes = Math.max(summary.maxSessionBytes, Buffer.byteLength(record.text));
        if (summary.firstSession === null) summary.firstSession = record.text;
        break;
      case 'status':
        if (summary.frames === 0 && summary.firstStatus === null) summary.firstStatus = record.connected;
        break;
      case 'frame':
        summary.frames += 1;
        summary.firstFrame ??= record;
        firstFrameTime ??= record.t;
        summary.duration = (record.t - firstFrameTime) / 1000;
        break;
      case 'frames':
        summary.frames += record.count;
        for (const tick of record.ticks) if (summary.lowestTick === null || tick < summary.lowestTick) summary.lowestTick = tick;
        firstFrameTime ??= record.t;
        summary.duration = (record.times.at(-1) - firstFrameTime) / 1000;
        break;
      case 'cut': summary.cut = record.line; break;
      default: break;
    }
  }
  if (summary.frames === 0) fail(file, 0, 'holds no frames');
  return summary;
}

module.exports = {
  FORMAT, VERSION, RecordingError, RECORDING_ERRORS, MAX_LINE_BYTES, MAX_TIME_MS,
  createRecordingWriter, readRecording, scanRecording, encodeData, catalogueRecord,
};
