'use strict';
// The checks of a recording's lines that both versions share: the header,
// the catalogue's entries, and the session, status and end records. Each
// throws a TelemetryFileError naming the file and the line.

const { TelemetryFileError } = require('../file-error');
const { LIMITS, TEXT_FIELDS } = require('../block-layout');
const { typeNamed } = require('../types');
const { FORMAT, VERSION, MAX_SESSION_BYTES, MAX_TIME_MS } = require('./limits');

function fail(file, line, reason, code) {
  throw new TelemetryFileError(file, reason, { line, code });
}

const isRecord = (record) => typeof record === 'object' && record !== null && !Array.isArray(record);
const isTime = (t) => typeof t === 'number' && Number.isFinite(t) && t >= 0 && t <= MAX_TIME_MS;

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

// The entries of a catalogue: texts that fit the record's fields, counts
// within the readers' limit, types of the table.
function checkCatalogue(file, line, record) {
  if (!Array.isArray(record.variables)) fail(file, line, 'the catalogue has no list of variables');
  if (record.variables.length > LIMITS.variableCount) fail(file, line, `the catalogue lists more than ${LIMITS.variableCount} variables`);
  record.variables.forEach((variable, i) => {
    const where = `catalogue entry ${i}`;
    if (typeof variable !== 'object' || variable === null) fail(file, line, `${where} is not an object`);
    for (const [field, width] of TEXT_FIELDS) {
      const text = variable[field];
      if (typeof text !== 'string') fail(file, line, `${where} has no ${field} text`);
      // A UTF-16 unit takes at most three bytes of UTF-8.
      if (text.length * 3 > width && Buffer.byteLength(text) > width) fail(file, line, `${where}: ${field} is longer than ${width} bytes`);
    }
    if (!Number.isInteger(variable.count) || variable.count < 0 || variable.count > LIMITS.elementCount) fail(file, line, `${where} has a bad count`);
    if (typeNamed(variable.type) === undefined) fail(file, line, `${where} has an unknown type ${JSON.stringify(variable.type)}`);
  });
  return { type: 'catalogue', variables: record.variables };
}

// A record's time, which does not go back from `previousTime`.
function checkTime(file, line, record, previousTime) {
  if (!isTime(record.t)) fail(file, line, `no valid time t (a number of milliseconds from 0 to ${MAX_TIME_MS})`);
  if (record.t < previousTime) fail(file, line, 'time runs backwards');
}

// A session text, a status change or the end line, with its time.
function checkTimedRecord(file, line, record, previousTime) {
  const { type } = record;
  checkTime(file, line, record, previousTime);
  switch (type) {
    case 'session':
      if (typeof record.text !== 'string') fail(file, line, 'session record without text');
      if (Buffer.byteLength(record.text) > MAX_SESSION_BYTES) fail(file, line, `session text is longer than ${MAX_SESSION_BYTES} bytes`);
      return { type, t: record.t, text: record.text };
    case 'status':
      if (typeof record.connected !== 'boolean') fail(file, line, 'status record without connected');
      return { type, t: record.t, connected: record.connected };
    default:
      if (!Number.isInteger(record.frames) || record.frames < 0) fail(file, line, 'end record without a frame count');
      return { type, t: record.t, frames: record.frames };
  }
}

module.exports = { fail, isRecord, isTime, checkTime, checkHeader, checkCatalogue, checkTimedRecord };
