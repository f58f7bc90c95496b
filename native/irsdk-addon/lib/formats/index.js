'use strict';
// The formats a telemetry file can have, and the one place that picks one
// for a file. Every format has one shape:
//   name                         'recording' or 'ibt'
//   scan(file, { blockSize, signal })
//                                checks the whole file and resolves to what
//                                a replay needs: layout, largestLayout (by
//                                `blockSize(layout)`), frames, duration (s),
//                                lowestTick, firstSession, maxSessionBytes,
//                                cut (the last whole line of a file cut
//                                short, or null); rejects with a
//                                TelemetryFileError
//   read(file, options)          an async iterable of its records: header,
//                                catalogue (a layout), session, status,
//                                frame ({ t, tick, bytes }), cut, end; a
//                                format may offer batches of frames (the
//                                recording's `frames: 'check'`, the
//                                telemetry file's `frames: 'chunks'`)
//   createWriter(file, { layout, session, notice })
//                                what the recorder writes through: frame(t,
//                                tick, bytes), session(t, text, version),
//                                status(t, connected), layout(t, layout)
//                                (false: the file holds one layout), flush(),
//                                close(t) resolving to { frames }; `frames`
//                                and `error` (a failure met while writing)
//   player(file, summary)        what a replay publishes (see
//                                lib/formats/buffer-player.js)

// Each format's modules are loaded when it is first asked for: a command
// on a telemetry file loads no decompressor, one on a recording no writer
// of telemetry files.
const FORMATS = Object.freeze({
  get recording() { return require('./recording'); },
  get ibt() { return require('./ibt'); },
});

// The format of FILE, by its extension: `.ibt` (in any case) is the
// simulator's telemetry file. Any other name is a recording, which its
// reader tells by its first bytes (gzip-compressed or plain JSON), so
// `.ndjson.gz`, `.ndjson`, `.gz` and no extension at all read alike, and a
// file of another kind is refused as no recording.
const formatOf = (file) => (/\.ibt$/i.test(file) ? FORMATS.ibt : FORMATS.recording);

module.exports = { FORMATS, formatOf };
