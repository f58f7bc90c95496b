'use strict';
// Writes a telemetry file (.ibt) of the simulator's format: the header, the
// variable records and a session text region first, then the samples one
// after another as they come. The sub-header's end time, lap count and
// record count are filled in at close; a file that is never closed still
// opens, since a reader counts the samples from the file's length.

const fs = require('node:fs');
const {
  HEADER, DESCRIPTOR, RECORD, RECORD_SIZE, descriptorOffset, writeRecordTexts, writeSessionInfo,
} = require('../block-layout');
const { typeNamed, UNKNOWN_TYPE } = require('../types');
const { compileLayout } = require('../frame');
const { DISK_HEADER, FILE_HEADER_SIZE, FILE_VERSION, SESSION_INFO_LIMIT } = require('./layout');

// Room for the session text, which grows as results come in: four times
// the first text, at least 1 MiB.
const MIN_SESSION_CAPACITY = 1 << 20;
// Samples are written in batches of about this many bytes.
const BATCH_BYTES = 1 << 20;

const align16 = (n) => Math.ceil(n / 16) * 16;

// A type name outside the table is written as the unknown type's code.
const codeOf = (type) => (typeNamed(type) ?? UNKNOWN_TYPE).code;

// Opens `path` for a new file (replacing one that exists). Options:
//   tickRate          samples per second
//   bufferLength      bytes of one sample
//   variables         [{ name, description, unit, type, count, offset }];
//                     a text longer than its field is refused (RangeError)
//   sessionInfo       the session text at the start
//   sessionStartDate  a Date (default now)
function createTelemetryFileWriter(path, { tickRate, bufferLength, variables, sessionInfo = '', sessionStartDate = new Date() }) {
  const session = Buffer.from(sessionInfo, 'utf8');
  const sessionCapacity = Math.min(SESSION_INFO_LIMIT, Math.max(MIN_SESSION_CAPACITY, align16(4 * session.length)));
  if (session.length > sessionCapacity) throw new RangeError(`the session text is over ${SESSION_INFO_LIMIT} bytes`);
  const variableTableOffset = FILE_HEADER_SIZE;
  const sessionInfoOffset = align16(variableTableOffset + RECORD_SIZE * variables.length);
  const dataOffset = align16(sessionInfoOffset + sessionCapacity);

  const head = Buffer.alloc(dataOffset);
  const region = { sessionInfoOffset, sessionCapacity };
  head.writeInt32LE(FILE_VERSION, HEADER.version);
  head.writeInt32LE(1, HEADER.status);
  head.writeInt32LE(tickRate, HEADER.tickRate);
  head.writeInt32LE(sessionInfoOffset, HEADER.sessionInfoOffset);
  head.writeInt32LE(variables.length, HEADER.variableCount);
  head.writeInt32LE(variableTableOffset, HEADER.variableTableOffset);
  head.writeInt32LE(1, HEADER.bufferCount);
  head.writeInt32LE(bufferLength, HEADER.bufferLength);
  head.writeInt32LE(dataOffset, descriptorOffset(0) + DESCRIPTOR.dataOffset);
  head.writeBigInt64LE(BigInt(Math.floor(sessionStartDate.getTime() / 1000)), DISK_HEADER.sessionStartDate);
  variables.forEach((v, i) => {
    const at = variableTableOffset + RECORD_SIZE * i;
    head.writeInt32LE(codeOf(v.type), at + RECORD.type);
    head.writeInt32LE(v.offset, at + RECORD.dataOffset);
    head.writeInt32LE(v.count, at + RECORD.count);
    writeRecordTexts(head, at, v);
  });
  writeSessionInfo(head, region, session, { version: 1 });

  const fd = fs.openSync(path, 'w');
  const perBatch = Math.max(1, Math.floor(BATCH_BYTES / bufferLength));
  const batch = Buffer.alloc(perBatch * bufferLength);
  let pending = 0;
  let count = 0;
  let sessionLength = session.length;
  let open = true;
  // SessionTime and Lap of the samples, for the sub-header.
  const compiled = compileLayout({ bufferLength, variables });
  const sessionTime = compiled.decoders.get('SessionTime');
  const lapOf = compiled.decoders.get('Lap');
  let startTime = 0;
  let endTime = 0;
  let lastLap;
  let laps = 0; // runs of one Lap value: the laps the file covers, in part or whole

  try {
    fs.writeSync(fd, head, 0, head.length, 0);
  } catch (error) {
    fs.closeSync(fd);
    throw error;
  }

  function writeAt(bytes, position) {
    let done = 0;
    while (done < bytes.length) done += fs.writeSync(fd, bytes, done, bytes.length - done, position + done);
  }

  const writeHeader = () => writeAt(head.subarray(0, FILE_HEADER_SIZE), 0);

  function flush() {
    if (pending === 0) return;
    writeAt(batch.subarray(0, pending * bufferLength), dataOffset + bufferLength * (count - pending));
    pending = 0;
  }

  function noteSample(sample) {
    const view = new DataView(sample.buffer, sample.byteOffset, bufferLength);
    const time = sessionTime?.(view, bufferLength);
    if (typeof time === 'number') {
      if (count === 0) startTime = time;
      endTime = time;
    }
    const lap = lapOf?.(view, bufferLength);
    if (typeof lap === 'number' && lap !== lastLap) {
      laps += 1;
      lastLap = lap;
    }
  }

  return {
    get count() { return count; },
    get sessionCapacity() { return sessionCapacity; },
    // Adds one sample: `bytes` laid out as a data buffer of the layout,
    // padded with zeros when shorter.
    append(bytes) {
      if (!open) throw new Error(`${path} is closed`);
      const slot = batch.subarray(pending * bufferLength, (pending + 1) * bufferLength);
      const length = Math.min(bytes.byteLength, bufferLength);
      slot.set(bytes.subarray(0, length));
      slot.fill(0, length);
      noteSample(slot);
      pending += 1;
      count += 1;
      if (pending === perBatch) flush();
    },
    // Writes everything appended so far to the file.
    flush,
    // Replaces the session text when it fits its region; false when not,
    // and the file keeps the last text that fitted.
    setSessionInfo(text) {
      if (!open) throw new Error(`${path} is closed`);
      const bytes = Buffer.from(text, 'utf8');
      if (bytes.length > sessionCapacity) return false;
      writeSessionInfo(head, region, bytes);
      // The text and the zeros over what is left of the one before it.
      writeAt(head.subarray(sessionInfoOffset, sessionInfoOffset + Math.max(bytes.length, sessionLength)), sessionInfoOffset);
      sessionLength = bytes.length;
      writeHeader();
      return true;
    },
    // Fills in the sub-header and closes the file; returns what it holds.
    close() {
      if (!open) return { records: count, laps };
      try {
        flush();
        head.writeDoubleLE(startTime, DISK_HEADER.sessionStartTime);
        head.writeDoubleLE(endTime, DISK_HEADER.sessionEndTime);
        head.writeInt32LE(laps, DISK_HEADER.sessionLapCount);
        head.writeInt32LE(count, DISK_HEADER.sessionRecordCount);
        writeHeader();
      } finally {
        open = false;
        fs.closeSync(fd);
      }
      return { records: count, laps };
    },
  };
}

module.exports = { createTelemetryFileWriter };
