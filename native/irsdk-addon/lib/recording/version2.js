'use strict';
// The lines of a version 2 recording after its header: catalogues with
// their layouts, batches of frames, and the records both versions have.

const { LIMITS } = require('../block-layout');
const { typeNamed } = require('../types');
const { decompressBatch } = require('../frame-codec');
const { MAX_BATCH_FRAMES, MAX_BATCH_BYTES, FRAMES_BUDGET } = require('./limits');
const { fail, isRecord, isTime, checkCatalogue, checkTimedRecord } = require('./records');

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
    const { width } = typeNamed(variable.type);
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

// A line that is neither a catalogue nor frames, checked; null for those
// two, which the reader checks against the layout.
function checkRecordV2(file, line, record, previousTime) {
  if (!isRecord(record)) fail(file, line, 'not a JSON object');
  const { type } = record;
  if (!['catalogue', 'frames', 'session', 'status', 'end'].includes(type)) fail(file, line, `unknown record type ${JSON.stringify(type)}`);
  if (type === 'catalogue' || type === 'frames') return null;
  if (type === 'session' && record.version !== undefined && !Number.isInteger(record.version)) {
    fail(file, line, 'session counter is not a whole number');
  }
  const checked = checkTimedRecord(file, line, record, previousTime);
  return type === 'session' ? { ...checked, version: record.version ?? null } : checked;
}

module.exports = { checkLayout, checkFrames, checkRecordV2 };
