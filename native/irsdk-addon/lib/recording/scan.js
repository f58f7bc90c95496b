'use strict';
// Reads a recording once through and sums it up, so that a replay can lay
// out its block and refuse a bad file before it publishes anything.

const { readRecording } = require('./reader');
const { fail } = require('./records');

// Of the layouts it keeps the first and the one that `blockSize(layout)`
// finds largest, never all of them: a file may hold any number. `signal` as
// readRecording takes it.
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

module.exports = { scanRecording };
