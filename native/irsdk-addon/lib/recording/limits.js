'use strict';
// The recording file's name and version, and the bounds that keep a
// hostile file from asking for a block of any size, from holding the
// reader on one line or from asking for minutes of work. Every one is
// checked as its line is read, before a replay makes its block.
//
// The file: newline-delimited JSON, gzip-compressed. The first line names
// the format and its version, the second holds the variable catalogue;
// then come session texts, status changes and frames in the order they
// were seen, and an end line when the recorder closed the file.
//
// Version 2 (written now): the catalogue carries the layout (each
// variable's offset, the buffer length, the tick rate) and comes again
// whenever the table changes; frames are each data buffer's raw bytes, in
// batches encoded by lib/frame-codec.js, with their times and ticks.
// Version 1 (still read, lib/recording/version1.js): a frame is a
// snapshot's values.

const FORMAT = 'irsdk-telemetry-recording';
const VERSION = 2;

// Frames per batch: about a second at the simulator's rate.
const BATCH_FRAMES = 60;
const MAX_BATCH_FRAMES = 10000;
// The bytes one batch decompresses to, so a small line cannot ask for
// gigabytes.
const MAX_BATCH_BYTES = 64 * 1024 * 1024;

// The catalogue keeps to what the module reads (LIMITS of block-layout);
// the largest block they allow (some 90 MiB) stays far below what the
// publisher accepts. Session texts of the simulator run to hundreds of
// kilobytes.
const MAX_LINE_BYTES = 32 * 1024 * 1024;
const MAX_SESSION_BYTES = 8 * 1024 * 1024;
// Recorded milliseconds: a year is far beyond any session, and keeps every
// pause of a replay a time the event loop can wait.
const MAX_TIME_MS = 365 * 24 * 3600 * 1000;

// What one file may decompress to. The limits above hold per line, so a
// file of many small lines could still ask for minutes of work: lines that
// repeat compress to almost nothing, and a batch of frames of zeros does
// whatever its length. The text of the lines (each counted LINE_COST bytes
// more, for the work a line takes however short) and the frames of the
// batches each get a floor and so many bytes per byte of the file read so
// far. The recorder's files take far less: a minute of the stand-in's race
// decompresses to 1.4 bytes of text and 43 of frames per byte, ten minutes
// of frames in which only the time and tick change to 4.2 and 1,317.
const TEXT_BUDGET = Object.freeze({ floor: 16 << 20, perByte: 64, what: 'its lines decompress' });
const FRAMES_BUDGET = Object.freeze({ floor: 256 << 20, perByte: 1 << 14, what: 'its frames decompress' });
const LINE_COST = 64;

// Reading gives the event loop a turn (signals, timers) once this much time
// has gone into it.
const SLICE_MS = 50;

module.exports = {
  FORMAT, VERSION, BATCH_FRAMES, MAX_BATCH_FRAMES, MAX_BATCH_BYTES, MAX_LINE_BYTES, MAX_SESSION_BYTES, MAX_TIME_MS,
  TEXT_BUDGET, FRAMES_BUDGET, LINE_COST, SLICE_MS,
};
