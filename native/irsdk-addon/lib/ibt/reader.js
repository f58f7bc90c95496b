'use strict';
// Reads the simulator's telemetry files (.ibt): the header, the variable
// records and the session text once, checked against the file's size, then
// samples on demand, decoded by the same decoder as live frames. Nothing is
// allocated from a count the file claims before that count is checked, and
// the samples are counted from what is on disk and what the header says
// together, never from either alone.

const fs = require('node:fs');
const { openRegularFileSync } = require('../regular-file');
const { HEADER, DESCRIPTOR, RECORD, RECORD_SIZE, TEXT_FIELDS, LIMITS, descriptorOffset } = require('../block-layout');
const { typeOfCode } = require('../types');
const { TelemetryFileError, FILE_ERRORS } = require('../file-error');
const { decodeFrame } = require('../frame');
const { DESCRIPTOR_SLOTS, DISK_HEADER, FILE_HEADER_SIZE, FILE_VERSION, SESSION_INFO_LIMIT } = require('./layout');

// records() reads this many bytes at a time (at least one sample).
const CHUNK_BYTES = 4 << 20;
// Bytes of a file that may be missing from the disk before it counts as
// having holes: file systems round small files and keep some inside their
// own records.
const HOLE_SLACK = 1 << 20;

const unreadable = (path, error) => new TelemetryFileError(path, `cannot be read: ${error.message}`, { code: FILE_ERRORS.unopenable, cause: error });

const MiB = (bytes) => `${bytes / (1 << 20)} MiB`;

// Reads exactly `length` bytes at `position` of the file, or throws.
function readAt(file, bytes, position, length = bytes.length) {
  let done = 0;
  while (done < length) {
    let n;
    try {
      n = fs.readSync(file.fd, bytes, done, length - done, position + done);
    } catch (error) {
      throw unreadable(file.path, error);
    }
    if (n === 0) throw new TelemetryFileError(file.path, `ends at byte ${position + done}, before byte ${position + length} (it shrank while open)`);
    done += n;
  }
  return bytes;
}

// A text field: its bytes up to the first zero within the field.
function textField(bytes, start, width) {
  const zero = bytes.indexOf(0, start);
  const end = zero >= 0 && zero < start + width ? zero : start + width;
  return bytes.toString('utf8', start, end);
}

// The header and sub-header, every offset and count checked against the
// file's size and the live block's limits; nothing the header points at
// may lie inside the header itself. `fail(reason, field)` throws.
function readHeader(file, size, fail) {
  if (size < FILE_HEADER_SIZE) fail(`too short for a telemetry file: ${size} bytes, the header alone takes ${FILE_HEADER_SIZE}`);
  const head = readAt(file, Buffer.alloc(FILE_HEADER_SIZE), 0);
  const field = (offset) => head.readInt32LE(offset);
  const header = {
    version: field(HEADER.version),
    status: field(HEADER.status),
    tickRate: field(HEADER.tickRate),
    sessionInfoLength: field(HEADER.sessionInfoLength),
    sessionInfoOffset: field(HEADER.sessionInfoOffset),
    variableCount: field(HEADER.variableCount),
    variableTableOffset: field(HEADER.variableTableOffset),
    bufferCount: field(HEADER.bufferCount),
    bufferLength: field(HEADER.bufferLength),
    dataOffset: field(descriptorOffset(0) + DESCRIPTOR.dataOffset),
    sessionStartDate: Number(head.readBigInt64LE(DISK_HEADER.sessionStartDate)),
    sessionStartTime: head.readDoubleLE(DISK_HEADER.sessionStartTime),
    sessionEndTime: head.readDoubleLE(DISK_HEADER.sessionEndTime),
    lapCount: field(DISK_HEADER.sessionLapCount),
    recordCount: field(DISK_HEADER.sessionRecordCount),
  };
  const { version, tickRate, bufferCount, bufferLength, variableCount, variableTableOffset, dataOffset } = header;
  const within = `bytes ${FILE_HEADER_SIZE} to ${size} of the file`;
  if (version !== FILE_VERSION) fail(`header version ${version}; a telemetry file has version ${FILE_VERSION}`, 'version');
  if (tickRate < 1) fail(`tick rate ${tickRate}: not a number of samples per second`, 'tickRate');
  if (bufferCount < 1 || bufferCount > DESCRIPTOR_SLOTS) fail(`buffer count ${bufferCount}: a telemetry file has 1`, 'bufferCount');
  if (bufferLength < 1 || bufferLength > LIMITS.bufferLength) fail(`sample length ${bufferLength} bytes: outside 1 byte to ${MiB(LIMITS.bufferLength)}`, 'bufferLength');
  if (variableCount < 0 || variableCount > LIMITS.variableCount) fail(`variable count ${variableCount}: outside 0 to ${LIMITS.variableCount}`, 'variableCount');
  if (variableTableOffset < FILE_HEADER_SIZE || variableTableOffset + RECORD_SIZE * variableCount > size) {
    fail(`the variable table (${variableCount} records at byte ${variableTableOffset}) does not lie within ${within}`, 'variableTableOffset');
  }
  if (header.sessionInfoLength > SESSION_INFO_LIMIT) fail(`session text of ${header.sessionInfoLength} bytes: over the limit of ${MiB(SESSION_INFO_LIMIT)}`, 'sessionInfoLength');
  if (header.sessionInfoLength > 0 && (header.sessionInfoOffset < FILE_HEADER_SIZE || header.sessionInfoOffset + header.sessionInfoLength > size)) {
    fail(`the session text (${header.sessionInfoLength} bytes at byte ${header.sessionInfoOffset}) does not lie within ${within}`, 'sessionInfoOffset');
  }
  if (dataOffset < FILE_HEADER_SIZE || dataOffset > size) fail(`the samples start at byte ${dataOffset}, not within ${within}`, 'dataOffset');
  return header;
}

// The variable records, each one's elements checked to lie inside a sample.
function readVariables(file, header, fail) {
  const { variableCount, variableTableOffset, bufferLength } = header;
  const table = readAt(file, Buffer.alloc(RECORD_SIZE * variableCount), variableTableOffset);
  const variables = [];
  for (let i = 0; i < variableCount; i++) {
    const at = RECORD_SIZE * i;
    const variable = {};
    for (const [field, width] of TEXT_FIELDS) variable[field] = textField(table, at + RECORD[field], width);
    Object.assign(variable, {
      code: table.readInt32LE(at + RECORD.type),
      count: table.readInt32LE(at + RECORD.count),
      offset: table.readInt32LE(at + RECORD.dataOffset),
    });
    const where = `variable ${JSON.stringify(variable.name)} (record ${i})`;
    if (variable.count < 1 || variable.count > LIMITS.elementCount) {
      fail(`${where} has ${variable.count} elements: outside 1 to ${LIMITS.elementCount}`, `variables[${i}].count`);
    }
    // An unknown type has no width and takes no bytes of a sample.
    const type = typeOfCode(variable.code);
    if (variable.offset < 0 || variable.offset + type.width * variable.count > bufferLength) {
      fail(`${where} at byte ${variable.offset} of a sample does not fit in its ${bufferLength} bytes`, `variables[${i}].offset`);
    }
    variable.type = type.name;
    variables.push(variable);
  }
  return variables;
}

function readSessionInfo(file, header) {
  if (header.sessionInfoLength <= 0) return '';
  return readAt(file, Buffer.alloc(header.sessionInfoLength), header.sessionInfoOffset).toString('utf8');
}

// The samples to read. A closed file's sub-header counts them: that count
// holds, and a file that ends more than a second of samples short of it is
// refused (within that second, the samples it holds whole are read). A file
// the simulator did not close says 0: its length counts them. Either way
// the file must be on disk: a hole (a sparse file) reads as samples of
// zeros, and a 4 KiB file can be a terabyte long.
function sampleCount(header, stat, fail) {
  const { bufferLength, dataOffset, recordCount, tickRate } = header;
  const { size, blocks } = stat;
  // `blocks` (512-byte units) is a number wherever the platform tells it.
  if (Number.isInteger(blocks) && size - blocks * 512 > HOLE_SLACK) {
    fail(`has holes: only ${blocks * 512} of its ${size} bytes are on disk, and a telemetry file is written in full`);
  }
  const held = Math.floor((size - dataOffset) / bufferLength);
  if (recordCount < 0) fail(`record count ${recordCount}: not a number of samples`, 'sessionRecordCount');
  if (recordCount === 0) return held;
  if (held < recordCount - tickRate) {
    fail(`holds ${held} whole samples, but its header says ${recordCount} (to byte ${dataOffset + bufferLength * recordCount}, beyond its ${size} bytes)`, 'sessionRecordCount');
  }
  return Math.min(held, recordCount);
}

function checkNames(names) {
  if (names !== undefined && !(Array.isArray(names) && names.every((n) => typeof n === 'string'))) {
    throw new TypeError('names must be an array of strings');
  }
}

// Opens the telemetry file at `path` and reads its description. Throws a
// TelemetryFileError that names the file and what is wrong with it.
function openTelemetryFile(path) {
  const fail = (reason, field) => { throw new TelemetryFileError(path, reason, { field }); };
  const opened = openRegularFileSync(path, 'a telemetry file');
  if (opened.reason) {
    throw new TelemetryFileError(path, opened.reason, { code: FILE_ERRORS.unopenable, cause: opened.error });
  }
  const { fd, stat } = opened;
  try {
    const file = { fd, path };
    const header = readHeader(file, stat.size, fail);
    const count = sampleCount(header, stat, fail);
    const variables = readVariables(file, header, fail);
    const sessionInfo = readSessionInfo(file, header);
    return telemetryFile(file, header, variables, sessionInfo, count);
  } catch (error) {
    fs.closeSync(fd);
    throw error;
  }
}

function telemetryFile(file, header, variables, sessionInfo, count) {
  const { path } = file;
  const { bufferLength, dataOffset } = header;
  const layout = {
    layoutId: 0,
    bufferLength,
    tickRate: header.tickRate,
    variables: variables.map(({ name, type, count: elements, offset }) => ({ name, type, count: elements, offset })),
  };
  // A copy of its own, so that a caller who edits `layout` decodes nothing
  // differently (decodeFrame compiles a layout object once).
  const decodeLayout = structuredClone(layout);
  const sample = Buffer.alloc(bufferLength);
  let open = true;

  function readSample(index, target) {
    if (!open) throw new Error(`${path} is closed`);
    if (!Number.isInteger(index) || index < 0 || index >= count) {
      throw new RangeError(`record ${index} is not in ${path}, which holds records 0 to ${count - 1}`);
    }
    return readAt(file, target, dataOffset + bufferLength * index, bufferLength);
  }

  function* chunkedRecords(names) {
    const perChunk = Math.max(1, Math.min(count, Math.floor(CHUNK_BYTES / bufferLength)));
    const chunk = Buffer.alloc(perChunk * bufferLength);
    for (let first = 0; first < count; first += perChunk) {
      if (!open) throw new Error(`${path} is closed`);
      const samples = Math.min(perChunk, count - first);
      readAt(file, chunk, dataOffset + bufferLength * first, samples * bufferLength);
      for (let i = 0; i < samples; i++) {
        yield decodeFrame(decodeLayout, chunk.subarray(bufferLength * i, bufferLength * (i + 1)), names);
      }
    }
  }

  return {
    info: {
      version: header.version,
      tickRate: header.tickRate,
      sessionStartDate: new Date(header.sessionStartDate * 1000),
      sessionStartTime: header.sessionStartTime,
      sessionEndTime: header.sessionEndTime,
      lapCount: header.lapCount,
      recordCount: header.recordCount,
    },
    path,
    count,
    sessionInfo,
    layout,
    // The records as getAllVariables lists them, with descriptions and units.
    variables: variables.map(({ name, description, unit, count: elements, type }) => ({ name, description, unit, count: elements, type })),
    record(index, names) {
      checkNames(names);
      return decodeFrame(decodeLayout, readSample(index, sample), names);
    },
    // The bytes of sample `index`, into `target` (a new Buffer by default).
    recordBytes(index, target = Buffer.alloc(bufferLength)) {
      if (!ArrayBuffer.isView(target) || target.byteLength < bufferLength) {
        throw new TypeError(`the target must be a Uint8Array of at least ${bufferLength} bytes`);
      }
      return readSample(index, Buffer.from(target.buffer, target.byteOffset, bufferLength));
    },
    // The bytes of `samples` samples from sample `first` on, in one read
    // (a new Buffer of samples × bufferLength bytes).
    recordsBytes(first, samples) {
      if (!open) throw new Error(`${path} is closed`);
      if (!Number.isInteger(first) || !Number.isInteger(samples) || first < 0 || samples < 1 || first + samples > count) {
        throw new RangeError(`records ${first} to ${first + samples - 1} are not in ${path}, which holds records 0 to ${count - 1}`);
      }
      return readAt(file, Buffer.alloc(samples * bufferLength), dataOffset + bufferLength * first);
    },
    // The names are checked at the call; the chunks are read as the
    // iteration goes.
    records(names) {
      checkNames(names);
      return chunkedRecords(names);
    },
    close() {
      if (!open) return;
      open = false;
      fs.closeSync(file.fd);
    },
  };
}

module.exports = { openTelemetryFile };
