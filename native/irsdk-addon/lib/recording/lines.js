'use strict';
// A recording's text as lines: the file opened once without blocking, its
// bytes decompressed when they are gzip's, split into lines of a bounded
// length, and the file's budget of work charged as they come.

const zlib = require('node:zlib');
const { openRegularFile } = require('../regular-file');
const { FILE_ERRORS } = require('../file-error');
const { MAX_LINE_BYTES } = require('./limits');
const { fail } = require('./records');

// Opens FILE once, without blocking, and reads it through that descriptor.
// Resolves to { input, compressed, close }: the stream of its text,
// decompressed when `compressed`, and close(), which ends both streams and
// resolves once the file is closed. A reader stopped in the middle (a
// consumer that breaks off) must close the file itself: Windows deletes no
// file that is still open, and the decompressor's end does not reach the
// file's stream there.
async function openText(file) {
  const opened = await openRegularFile(file, 'a recording');
  if (opened.reason) fail(file, 0, opened.reason, FILE_ERRORS.unopenable);
  const { handle } = opened;
  const head = Buffer.alloc(2);
  let bytesRead;
  try {
    ({ bytesRead } = await handle.read(head, 0, 2, 0));
  } catch (error) {
    await handle.close();
    fail(file, 0, `cannot be read: ${error.message}`, FILE_ERRORS.unopenable);
  }
  const compressed = head[0] === 0x1f && head[1] === 0x8b;
  if (bytesRead === 0 || !(compressed || head[0] === 0x7b)) { // '{': an uncompressed recording
    await handle.close();
    fail(file, 0, bytesRead === 0 ? 'is empty' : 'is neither a gzip-compressed nor a plain telemetry recording');
  }
  const stream = handle.createReadStream({ start: 0 });
  const close = () => {
    input.destroy();
    stream.destroy();
    return stream.closed ? Promise.resolve() : new Promise((resolve) => stream.once('close', resolve));
  };
  // A sync flush at the end lets a file cut short yield what it holds
  // instead of failing; a damaged one still fails on its data or CRC.
  const input = compressed
    ? stream.pipe(zlib.createGunzip({ finishFlush: zlib.constants.Z_SYNC_FLUSH })).on('close', () => stream.destroy())
    : stream;
  return { input, compressed, close };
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

// The file's budget (TEXT_BUDGET, FRAMES_BUDGET of limits.js): charge()
// adds what a line asks for and refuses the line that takes a kind past its
// floor and its share of the bytes of the file read so far, `consumed()`.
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

module.exports = { openText, lineSplitter, createBudget };
