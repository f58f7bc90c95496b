'use strict';
// Compact, lossless encoding of successive data buffers (frames) of one
// layout, for the recording. Telemetry moves smoothly, so each 32-bit word
// of a variable is predicted from the two frames before it (the change
// continues as it was) and only the error is kept, zigzag-coded so that
// small errors of either sign are small numbers; other bytes (chars,
// bools, gaps) are XORed with the previous frame. A batch of frames is
// then laid out byte position by byte position, so that a byte's values
// over time sit together, and compressed with Brotli (at quality 5: on the
// stand-in's frames 16 % smaller than deflate and faster). The first frame
// after a layout is predicted from zeros.

const zlib = require('node:zlib');

const { BROTLI_PARAM_QUALITY, BROTLI_PARAM_SIZE_HINT } = zlib.constants;
const QUALITY = 5;
const { typeNamed } = require('./types');

// Offsets of the 32-bit words that carry variables (every element of a
// 4-byte type, both halves of a double), in table order: a word is taken
// when none of its bytes was taken before, so a byte claimed twice by
// overlapping records counts once. Encoder and decoder must agree on them,
// recordings of every earlier version included.
//
// A word position is decided the first time a record covers it: taken or
// not, a later record that covers it finds its bytes claimed. So each
// position is looked at once, whatever the records: positions of one
// alignment (offset mod 4) that are still to be looked at are found
// through `unseen`, which links each to the next such position (a
// union-find with path halving). The walk is linear in the buffer's
// length, not in the records' lengths, which overlapping records can make
// 65,536 times longer.
function identityLinks(length) {
  const links = new Int32Array(length);
  for (let i = 0; i < length; i++) links[i] = i;
  return links;
}

function wordOffsets({ bufferLength, variables }) {
  const claimed = new Uint8Array(bufferLength);
  const unseen = [null, null, null, null];
  const words = [];
  const next = (links, i) => {
    while (links[i] !== i) {
      links[i] = links[links[i]];
      i = links[i];
    }
    return i;
  };
  for (const { type, count, offset } of variables) {
    const width = typeNamed(type)?.width;
    if (width === undefined || width < 4) continue;
    const end = Math.min(offset + width * count, bufferLength);
    if (offset + 4 > end) continue;
    const alignment = offset % 4;
    // Position `alignment + 4 * i` is entry i.
    const links = (unseen[alignment] ??= identityLinks(Math.floor((bufferLength - alignment) / 4) + 1));
    const last = Math.floor((end - 4 - alignment) / 4);
    for (let i = next(links, (offset - alignment) / 4); i <= last; i = next(links, i + 1)) {
      links[i] = i + 1;
      const at = alignment + 4 * i;
      if (claimed[at] || claimed[at + 1] || claimed[at + 2] || claimed[at + 3]) continue;
      claimed.fill(1, at, at + 4);
      words.push(at);
    }
  }
  return Int32Array.from(words);
}

const zigzag = (n) => ((n << 1) ^ (n >> 31)) >>> 0;
const unzigzag = (z) => (z >>> 1) ^ -(z & 1);

// Keeps the two frames before the current one, as encoder and decoder both
// must.
function createHistory(length) {
  let previous = new Uint8Array(length);
  let before = new Uint8Array(length);
  return {
    get previous() { return previous; },
    get before() { return before; },
    push(frame) {
      const oldest = before;
      before = previous;
      previous = oldest;
      previous.set(frame);
    },
  };
}

const viewOf = (bytes) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

// The encoder for one layout: add(frame) keeps a frame's residual;
// take() returns the batch so far as { count, data } (compressed bytes)
// and starts the next.
function createFrameEncoder(layout) {
  const length = layout.bufferLength;
  const words = wordOffsets(layout);
  const history = createHistory(length);
  let residuals = [];

  function residual(frame) {
    const { previous, before } = history;
    const out = new Uint8Array(length);
    for (let i = 0; i < length; i++) out[i] = frame[i] ^ previous[i];
    const now = viewOf(frame);
    const last = viewOf(previous);
    const earlier = viewOf(before);
    const view = viewOf(out);
    for (const at of words) {
      const b = last.getUint32(at, true);
      const predicted = (2 * b - earlier.getUint32(at, true)) | 0;
      view.setUint32(at, zigzag((now.getUint32(at, true) - predicted) | 0), true);
    }
    return out;
  }

  return {
    get pending() { return residuals.length; },
    add(frame) {
      if (frame.length !== length) throw new RangeError(`a frame of ${frame.length} bytes for a layout of ${length}`);
      residuals.push(residual(frame));
      history.push(frame);
    },
    take() {
      const count = residuals.length;
      const columns = new Uint8Array(count * length);
      residuals.forEach((r, j) => {
        for (let i = 0; i < length; i++) columns[i * count + j] = r[i];
      });
      residuals = [];
      const params = { [BROTLI_PARAM_QUALITY]: QUALITY, [BROTLI_PARAM_SIZE_HINT]: columns.length };
      return { count, data: zlib.brotliCompressSync(columns, { params }) };
    },
  };
}

// Decompresses a batch of `count` frames and checks its size; throws a
// RangeError for data that is not such a batch.
function decompressBatch(layout, count, data) {
  const size = count * layout.bufferLength;
  let columns;
  try {
    columns = zlib.brotliDecompressSync(data, { maxOutputLength: Math.max(size, 1) });
  } catch (error) {
    throw new RangeError(`the frames do not decompress (${error.code ?? error.message})`, { cause: error });
  }
  if (columns.length !== size) throw new RangeError(`the frames hold ${columns.length} bytes, not ${size}`);
  return columns;
}

// The bytes of a frame that the variables named `names` take (each
// variable of such a name, every element): 1 at each, 0 elsewhere.
function bytesOf({ bufferLength, variables }, names) {
  const wanted = new Set(names);
  const taken = new Uint8Array(bufferLength);
  for (const { name, type, count, offset } of variables) {
    if (!wanted.has(name)) continue;
    const width = typeNamed(type)?.width ?? 0;
    taken.fill(1, Math.max(0, offset), Math.min(offset + width * count, bufferLength));
  }
  return taken;
}

// The decoder for one layout: decode(count, data) gives the batch's frames,
// each a new Uint8Array of bufferLength bytes. With `names`, only the bytes
// of those variables (and the rest of the words they lie in) are decoded,
// the others left zero: a byte depends on its own history alone, and a
// word on its own, so a reader of a few variables skips the cost of the
// rest. A batch is decoded a byte position (or a word) at a time through
// all its frames, as the columns lie.
function createFrameDecoder(layout, { names } = {}) {
  const length = layout.bufferLength;
  const wanted = names === undefined ? new Uint8Array(length).fill(1) : bytesOf(layout, names);
  const words = wordOffsets(layout).filter((at) => wanted[at] || wanted[at + 1] || wanted[at + 2] || wanted[at + 3]);
  // The other bytes, XORed with the frame before.
  const inWords = new Uint8Array(length);
  for (const at of words) inWords.fill(1, at, at + 4);
  const bytes = Int32Array.from({ length }, (_, i) => i).filter((i) => wanted[i] && !inWords[i]);
  const history = createHistory(length);

  return {
    decode(count, data) {
      const columns = decompressBatch(layout, count, data);
      const frames = Array.from({ length: count }, () => new Uint8Array(length));
      const { previous, before } = history;
      for (const i of bytes) {
        let value = previous[i];
        for (let j = 0, at = i * count; j < count; j++, at++) {
          value = columns[at] ^ value;
          frames[j][i] = value;
        }
      }
      const last = viewOf(previous);
      const earlier = viewOf(before);
      for (const at of words) {
        let b = last.getUint32(at, true);
        let a = earlier.getUint32(at, true);
        const [r0, r1, r2, r3] = [at * count, (at + 1) * count, (at + 2) * count, (at + 3) * count];
        for (let j = 0; j < count; j++) {
          const r = (columns[r0 + j] | (columns[r1 + j] << 8) | (columns[r2 + j] << 16) | (columns[r3 + j] << 24)) >>> 0;
          const value = (((2 * b - a) | 0) + unzigzag(r)) >>> 0;
          const frame = frames[j];
          frame[at] = value & 0xff;
          frame[at + 1] = (value >>> 8) & 0xff;
          frame[at + 2] = (value >>> 16) & 0xff;
          frame[at + 3] = value >>> 24;
          a = b;
          b = value;
        }
      }
      if (count >= 2) history.push(frames[count - 2]);
      if (count >= 1) history.push(frames[count - 1]);
      return frames;
    },
  };
}

module.exports = { createFrameEncoder, createFrameDecoder, decompressBatch, wordOffsets };
