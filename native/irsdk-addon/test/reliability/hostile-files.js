'use strict';
// Small recordings and telemetry files that ask a reader for far more work
// or memory than their size: each made here, in a few hundred milliseconds,
// rather than kept in the repository.
const fs = require('node:fs');
const zlib = require('node:zlib');

const { FORMAT } = require('../../lib/recording/limits');
const { writeTelemetryFile } = require('../js/fixtures/ibt-file');

const HEADER = { format: FORMAT, version: 2, created: '2025-01-01T00:00:00.000Z' };
const line = (record) => `${JSON.stringify(record)}\n`;
const entry = (name, type, count, offset) => ({ name, description: '', unit: '', count, type, offset });
const catalogue = (variables, bufferLength, extra = {}) => ({ type: 'catalogue', layoutId: 1, bufferLength, tickRate: 60, variables, ...extra });

// A batch of `count` frames that are all zeros: each residual is zero, so
// the data is the compressed zeros (of any length, in a few bytes).
const zeroFrames = (count, bufferLength, t = 0, firstTick = 1) => ({
  type: 'frames',
  t,
  times: Array.from({ length: count }, (_, i) => t + i),
  ticks: Array.from({ length: count }, (_, i) => firstTick + i),
  data: zlib.brotliCompressSync(Buffer.alloc(count * bufferLength), { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 1 } }).toString('base64'),
});

// 8,192 doubles of 65,536 elements, all at offset 0 of one 512 KiB buffer,
// and one frame (some 23 KB compressed).
function overlappingDoubles() {
  const bufferLength = 65536 * 8;
  const variables = Array.from({ length: 8192 }, (_, i) => entry(`D${i}`, 'double', 65536, 0));
  return zlib.gzipSync(line(HEADER) + line(catalogue(variables, bufferLength)) + line(zeroFrames(1, bufferLength)));
}

// `copies` catalogue lines of `variables` variables, each its own gzip
// member (a reader takes the members as one stream), then one frame.
// Compressing one member and repeating it keeps the making quick.
function repeatedCatalogues({ copies, variables: count, names = (i) => `V${i}`, offsets = (i) => 4 * i }) {
  const variables = Array.from({ length: count }, (_, i) => entry(names(i), 'int', 1, offsets(i)));
  const bufferLength = Math.max(4 * count, 4);
  const member = zlib.gzipSync(line(catalogue(variables, bufferLength, { t: 0 })));
  return Buffer.concat([
    zlib.gzipSync(line(HEADER)),
    ...Array(copies).fill(member),
    zlib.gzipSync(line(zeroFrames(1, bufferLength))),
  ]);
}

// 601 catalogues of 65,536 variables alike (some 3 MB): gigabytes of text.
const wideCatalogues = () => repeatedCatalogues({ copies: 601, variables: 65536, names: () => 'V', offsets: () => 0 });

// 601 catalogues of 4,096 variables whose names vary, so that the text
// compresses no better than a catalogue does: within any budget on the
// text, but 2.5 million catalogue entries in all.
const manyLayouts = () => repeatedCatalogues({ copies: 601, variables: 4096, names: (i) => `V${(i * 2654435761) >>> 0}` });

// 200,001 catalogue lines of no variables, then one frame: all alike (some
// 60 KB), or each with a layout id of its own, so that the lines compress
// no better than the recorder's do (some 1.5 MB).
function emptyCatalogues({ count = 200001, alike = true } = {}) {
  const layouts = Array.from({ length: count - 1 }, (_, i) => line(catalogue([], 1, { t: 0, layoutId: alike ? 1 : (i * 2654435761) >>> 0 })));
  return zlib.gzipSync(line(HEADER) + line(catalogue([], 1)) + layouts.join('') + line(zeroFrames(1, 1)));
}

// `lines` batches of frames of 16 MiB each that decompress to 64 MiB per
// line (400 lines: 25 GiB), in some 80 KB.
function zeroFrameLines(lines = 400) {
  const bufferLength = 16 << 20;
  const variables = [entry('SessionTime', 'double', 1, 0)];
  const batch = zeroFrames(4, bufferLength);
  let text = line(HEADER) + line(catalogue(variables, bufferLength));
  for (let i = 0; i < lines; i++) {
    text += line({ ...batch, t: 4 * i, times: batch.times.map((t) => t + 4 * i), ticks: batch.ticks.map((tick) => tick + 4 * i) });
  }
  return zlib.gzipSync(text);
}

// A telemetry file of `laps` complete laps, a sample each (some 1.6 MB for
// 200,000 laps).
function manyLaps(file, laps = 200000) {
  writeTelemetryFile(file, {
    tickRate: 60,
    variables: [{ name: 'Lap', type: 'int' }, { name: 'SessionTime', type: 'float' }],
    samples: Array.from({ length: laps + 1 }, (_, i) => [i, i]),
  });
}

// A telemetry file of one sample whose length is then set to `size` bytes
// (1 TiB), so that all but its first 4 KiB or so are a hole. `recordCount`
// is what its sub-header says (1: closed; 0: never closed).
function sparseTelemetryFile(file, { size = 2 ** 40, recordCount = 1 } = {}) {
  writeTelemetryFile(file, {
    tickRate: 60,
    variables: [{ name: 'Lap', type: 'int' }, { name: 'SessionTime', type: 'double' }],
    samples: [[1, 0]],
    recordCount,
  });
  fs.truncateSync(file, size);
}

module.exports = {
  overlappingDoubles, wideCatalogues, manyLayouts, emptyCatalogues, zeroFrameLines, manyLaps, sparseTelemetryFile,
};
