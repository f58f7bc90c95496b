'use strict';
// Recordings of version 1, which are still read: a frame is a snapshot's
// values, and numbers JSON cannot hold (NaN, the infinities, -0) are
// written as strings. The replay lays the catalogue out one value after
// another.

const { LIMITS } = require('../block-layout');
const { typeNamed } = require('../types');
const { CAR_VALUES, SESSION_VALUES, PER_CAR_ARRAYS } = require('../snapshot-names');
const { fail, isRecord, checkTime, checkCatalogue, checkTimedRecord } = require('./records');

const UNUSUAL_NUMBERS = { NaN, Infinity, '-Infinity': -Infinity, '-0': -0 };

function encodeNumber(value) {
  if (typeof value !== 'number') return value;
  if (Number.isNaN(value)) return 'NaN';
  if (value === Infinity) return 'Infinity';
  if (value === -Infinity) return '-Infinity';
  if (Object.is(value, -0)) return '-0';
  return value;
}

// A snapshot's data as a version 1 frame holds it.
function encodeData(data) {
  const out = {};
  for (const [name, value] of Object.entries(data)) {
    out[name] = Array.isArray(value) ? value.map(encodeNumber) : encodeNumber(value);
  }
  return out;
}

const decodeNumber = (value) => (typeof value === 'string' && Object.hasOwn(UNUSUAL_NUMBERS, value) ? UNUSUAL_NUMBERS[value] : value);

function decodeData(file, line, data) {
  if (!isRecord(data)) fail(file, line, 'frame data is not an object');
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

// A version 1 catalogue is laid out by the replay one value after another:
// its data buffer must keep to the readers' limit. (A version 2 layout
// names its buffer length, which checkLayout bounds.)
function checkPackedCatalogue(file, line, record) {
  const checked = checkCatalogue(file, line, record);
  let bufferBytes = 0;
  for (const { type, count } of checked.variables) bufferBytes += typeNamed(type).width * Math.max(count, 1);
  if (bufferBytes > LIMITS.bufferLength) {
    fail(file, line, `the catalogue's values take ${bufferBytes} bytes per data buffer, more than ${LIMITS.bufferLength}`);
  }
  return checked;
}

// A line after the catalogue: a frame of snapshot values, or a record
// both versions have.
function checkRecordV1(file, line, record, previousTime) {
  if (!isRecord(record)) fail(file, line, 'not a JSON object');
  const { type } = record;
  if (type === 'catalogue') fail(file, line, 'a second catalogue');
  if (!['session', 'status', 'frame', 'end'].includes(type)) fail(file, line, `unknown record type ${JSON.stringify(type)}`);
  if (type !== 'frame') return checkTimedRecord(file, line, record, previousTime);
  checkTime(file, line, record, previousTime);
  if (!Number.isFinite(record.timestamp)) fail(file, line, 'frame without timestamp');
  return { type, t: record.t, timestamp: record.timestamp, data: decodeData(file, line, record.data) };
}

module.exports = { encodeData, checkPackedCatalogue, checkRecordV1 };
