'use strict';
// Reads the tagged block in a loop, in a worker thread, every way the
// module offers a whole frame: getTelemetry(), getTelemetry(names),
// readFrame with decodeFrame, the frame reader, and a selection of every
// variable through the selection reader. Every result that is
// not null must hold one tick's values only. Bounded by time; reports
// counts and the first fault.
const { parentPort, workerData } = require('node:worker_threads');
const irsdk = require('../..');
const { createSelectionReader } = require('../../lib/frame');
const { NAMES, SELECTED, mixedValue } = require('./tagged-block');

function run({ milliseconds, checkValues }) {
  const counts = { telemetry: 0, selected: 0, frames: 0, readerValues: 0, selection: 0, nulls: 0 };
  const target = new Uint8Array(64 * 1024);
  const reader = irsdk.createFrameReader({ binding: irsdk });
  const selection = createSelectionReader({ binding: irsdk, names: NAMES });
  let layout = null;
  let slowest = 0;
  const check = (values, tick, names) => {
    if (!checkValues) return;
    const fault = mixedValue(values, tick, names);
    if (fault !== null) throw new Error(fault);
  };
  const end = Date.now() + milliseconds;
  while (Date.now() < end) {
    const started = process.hrtime.bigint();
    const all = irsdk.getTelemetry();
    if (all.tick === null) counts.nulls++;
    else { check(all.values, all.tick); counts.telemetry++; }

    const some = irsdk.getTelemetry(SELECTED);
    if (some.tick === null) counts.nulls++;
    else { check(some.values, some.tick, SELECTED); counts.selected++; }

    const frame = irsdk.readFrame(target);
    if (frame === null) counts.nulls++;
    else {
      if (layout === null || layout.layoutId !== frame.layoutId) layout = irsdk.getLayout();
      check(irsdk.decodeFrame(layout, target.subarray(0, frame.length)), frame.tick);
      counts.frames++;
    }

    if (reader.read() === null) counts.nulls++;
    else {
      const values = Object.fromEntries(SELECTED.map((name) => [name, reader.get(name)]));
      check(values, reader.frame.tick, SELECTED);
      counts.readerValues++;
    }

    if (selection.read() === null) counts.nulls++;
    else { check(selection.values(), selection.frame.tick); counts.selection++; }
    slowest = Math.max(slowest, Number(process.hrtime.bigint() - started) / 1e6);
  }
  return { counts, slowestRoundMs: slowest, variables: NAMES.length };
}

try {
  parentPort.postMessage({ ok: true, ...run(workerData) });
} catch (error) {
  parentPort.postMessage({ ok: false, error: String(error.stack ?? error) });
}
