'use strict';
// What a replay publishes for a file of whole data buffers (a recording of
// version 2, a telemetry file): the block laid out as the file's first
// layout, then each frame as it is, with its recorded tick, and a new
// layout just before its first frame is copied in (so that readers do not
// meet its empty buffers while the replay waits).
//
// A player (the shape every format's `player` has):
//   block        the block's description, as openLiveBlock takes it
//   largest      the largest layout of the file (what the block must hold)
//   lowestTick   the lowest tick the file holds, or null when its frames
//                carry none (the block counts them)
//   period()     recorded milliseconds of one tick of the layout last given
//   steps()      one pass over the file, in order: { type: 'frame', gap,
//                tick, bytes, layout, record } (or `values` for a frame of
//                values), { type: 'session', text, version } and
//                { type: 'status', connected }; `gap` is the recorded
//                milliseconds since the pass's frame before (0 for its
//                first), `layout` the block's new description or null,
//                `record` what the format's `read` gave for the frame

const DEFAULT_TICK_RATE = 60;

// The block's description of a layout: variables by type name, at their
// offsets.
const describe = (layout) => ({ variables: layout.variables, tickRate: layout.tickRate, bufferLength: layout.bufferLength });

const sameLayout = (a, b) => a.bufferLength === b.bufferLength && a.tickRate === b.tickRate &&
  JSON.stringify(a.variables) === JSON.stringify(b.variables);

const periodOf = (layout) => 1000 / (layout.tickRate > 0 ? layout.tickRate : DEFAULT_TICK_RATE);

// `summary` is the format's scan (layout, largestLayout, firstSession,
// maxSessionBytes, lowestTick); `read()` gives one pass of its records;
// `gap(previous, frame, tickRate)` is the recorded time between two frames.
function bufferPlayer(summary, { read, gap }) {
  // The layout the block holds, over every pass.
  let current = summary.layout;
  return {
    block: {
      ...describe(current), sessionInfo: summary.firstSession ?? '', sessionCapacity: summary.maxSessionBytes,
    },
    largest: describe(summary.largestLayout),
    lowestTick: summary.lowestTick,
    period: () => periodOf(current),
    async* steps() {
      let next = null;
      let previous = null;
      for await (const record of read()) {
        if (record.type === 'catalogue') next = sameLayout(record, current) ? null : record;
        else if (record.type === 'session') yield { type: 'session', text: record.text, version: record.version ?? undefined };
        else if (record.type === 'status') yield { type: 'status', connected: record.connected };
        else if (record.type === 'frame') {
          const layout = next ?? current;
          const step = {
            type: 'frame', gap: previous ? gap(previous, record, layout.tickRate) : 0, tick: record.tick, bytes: record.bytes,
            layout: next && describe(next), record,
          };
          current = layout;
          next = null;
          previous = record;
          yield step;
        }
      }
    },
  };
}

module.exports = { bufferPlayer, periodOf, DEFAULT_TICK_RATE };
