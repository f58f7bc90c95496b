'use strict';
// The telemetry file's own part of the layout. A file starts with the live
// block's header, descriptor slots included, and goes on with a disk
// sub-header about the session it holds; the variable records, the session
// text and the samples are laid out as in the live block.

const { descriptorOffset } = require('../block-layout');

// Descriptor slots the file's header keeps; only the first one is used.
const DESCRIPTOR_SLOTS = 4;
const DISK_HEADER_OFFSET = descriptorOffset(DESCRIPTOR_SLOTS);

// The disk sub-header's fields, from the file's first byte.
const DISK_HEADER = {
  sessionStartDate: DISK_HEADER_OFFSET,      // signed 64-bit seconds since 1970 UTC
  sessionStartTime: DISK_HEADER_OFFSET + 8,  // double, session seconds
  sessionEndTime: DISK_HEADER_OFFSET + 16,   // double, session seconds
  sessionLapCount: DISK_HEADER_OFFSET + 24,  // signed 32-bit
  sessionRecordCount: DISK_HEADER_OFFSET + 28, // signed 32-bit
};
const DISK_HEADER_SIZE = 32;
// Bytes before anything the header points at can start.
const FILE_HEADER_SIZE = DISK_HEADER_OFFSET + DISK_HEADER_SIZE;

// The only version of the header this reader knows.
const FILE_VERSION = 2;
// The session text runs to hundreds of kilobytes; a text claiming more than
// this is not read, whatever the file's size.
const SESSION_INFO_LIMIT = 16 << 20;

module.exports = {
  DESCRIPTOR_SLOTS, DISK_HEADER, FILE_HEADER_SIZE,
  FILE_VERSION, SESSION_INFO_LIMIT,
};
