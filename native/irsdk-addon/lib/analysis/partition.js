'use strict';
// Hive-style folders for the export (`track=…/car=…/`): a value becomes one
// path segment that cannot leave the folder, hold a separator or read as
// another key. Characters outside a plain set are percent-encoded in UTF-8,
// as Hive and Spark escape partition values; a dot that would make "." or
// ".." is encoded too; a missing value is Hive's default partition.

const crypto = require('node:crypto');

const MISSING = '__HIVE_DEFAULT_PARTITION__';
// Bytes of a segment at most: file systems allow 255.
const SEGMENT_BYTES = 160;

const PLAIN = /[\p{L}\p{N} _\-.,+()&@!~]/u;

const encodeChar = (char) => (PLAIN.test(char) ? char
  : [...Buffer.from(char, 'utf8')].map((byte) => `%${byte.toString(16).toUpperCase().padStart(2, '0')}`).join(''));

// VALUE as one safe path segment. A long value is cut and ends in a hash of
// the whole, so two long names never share a folder.
function pathSegment(value) {
  if (typeof value !== 'string' || value === '') return MISSING;
  let segment = [...value].map(encodeChar).join('');
  if (/^\.+$/.test(segment)) segment = segment.replaceAll('.', '%2E');
  if (Buffer.byteLength(segment) > SEGMENT_BYTES) {
    const hash = crypto.createHash('sha256').update(value).digest('hex').slice(0, 12);
    let cut = segment.slice(0, SEGMENT_BYTES - 13);
    // Never cut inside a %XX or a character's encoding.
    cut = cut.replace(/%[0-9A-F]?$/, '');
    while (Buffer.byteLength(cut) > SEGMENT_BYTES - 13) cut = cut.slice(0, -1);
    segment = `${cut}~${hash}`;
  }
  return segment;
}

// The partition folder of a file's facts, relative to the export's folder.
const partitionPath = ({ track, car }) => `track=${pathSegment(track)}/car=${pathSegment(car)}`;

module.exports = { pathSegment, partitionPath, MISSING };
