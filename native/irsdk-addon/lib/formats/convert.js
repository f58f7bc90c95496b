'use strict';
// Converts a telemetry file to the other format (or the same), through the
// registry: each frame's bytes as they are, with its tick and time, the
// layout, the session texts and the connected state where the output
// keeps them. A telemetry file holds one layout, one session text (the
// last that fits), no connected state and no time stamps (its samples are
// at its tick rate); a recording keeps all of them. The session's start
// goes across as the telemetry file's sessionStartDate and the recording's
// `created`.

const { formatOf } = require('./index');

// The start of the session a file's header tells, or undefined.
function createdOf(header) {
  const date = header?.format === 'ibt' ? header.info.sessionStartDate : header?.created && new Date(header.created);
  return date instanceof Date && !Number.isNaN(date.getTime()) ? date : undefined;
}

// Converts `input` to `output`; `notice(text)` hears what did not go
// across. Resolves to { frames, from, to } (the formats' names); rejects
// with the reader's TelemetryFileError, or a RangeError for frames of
// values (a recording of version 1), which have no bytes to copy.
async function convertFile(input, output, { notice = () => {}, signal } = {}) {
  const from = formatOf(input);
  const to = formatOf(output);
  let header = null;
  let layout = null;
  let session = null;
  let writer = null;
  let lastTime = 0;
  for await (const record of from.read(input, { signal })) {
    if (record.type === 'header') header = record;
    else if (record.type === 'catalogue' && writer === null) layout = record;
    else if (record.type === 'catalogue' && !writer.layout(record.t ?? lastTime, record)) {
      notice(`${input} is laid out anew at ${((record.t ?? lastTime) / 1000).toFixed(3)} s, and a telemetry file holds one layout: ${output} ends with the ${writer.frames} frames before`);
      break;
    } else if (record.type === 'session' && writer === null) session = { text: record.text, version: record.version ?? undefined };
    else if (record.type === 'session') writer.session(record.t, record.text, record.version ?? undefined);
    else if (record.type === 'status' && writer !== null) writer.status(record.t, record.connected);
    else if (record.type === 'frame') {
      if (!record.bytes) throw new RangeError(`${input} is a recording of version 1, whose frames hold values, not data buffers: replay it and record it again to convert it`);
      writer ??= to.createWriter(output, { layout, session, notice, created: createdOf(header) });
      writer.frame(record.t, record.tick, record.bytes);
      lastTime = record.t;
    } else if (record.type === 'end') lastTime = record.t;
  }
  if (writer === null) throw new RangeError(`${input} holds no frames to convert`);
  const { frames } = await writer.close(lastTime);
  return { frames, from: from.name, to: to.name };
}

module.exports = { convertFile };
