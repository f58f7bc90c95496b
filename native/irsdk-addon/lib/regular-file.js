'use strict';
// Opens a file that someone names for reading (a recording, a telemetry
// file) without blocking, and only when the path is a regular file: the
// open of a FIFO with no writer would wait for one for good, and a device
// or a socket is no file to read through. Failure is a value: { reason }
// says what the path is, or why it cannot be opened.

const fs = require('node:fs');

// O_NONBLOCK lets the open of a FIFO return at once and changes nothing for
// a regular file. Windows has neither the flag nor FIFOs at paths.
const READ_FLAGS = fs.constants.O_RDONLY | (fs.constants.O_NONBLOCK ?? 0);

const KINDS = [
  ['isDirectory', 'a directory'], ['isFIFO', 'a FIFO'], ['isSocket', 'a socket'],
  ['isCharacterDevice', 'a character device'], ['isBlockDevice', 'a block device'],
];

// `what` names what the file should be ('a recording').
function notRegular(stat, what) {
  if (stat.isFile()) return null;
  const kind = KINDS.find(([is]) => stat[is]());
  return `is ${kind ? kind[1] : 'no regular file'}, not ${what}`;
}

// Why the open failed: what the path is when that explains it (a socket
// cannot be opened at all; Windows refuses to open a directory), else the
// system's reason. stat opens nothing, so it cannot block.
function openFailure(path, error, what) {
  let stat = null;
  try {
    stat = fs.statSync(path);
  } catch {
    // The open's own error says more.
  }
  return { reason: (stat && notRegular(stat, what)) ?? `cannot be opened: ${error.message}`, error };
}

// { fd, stat } for a regular file at `path`, or { reason }.
function openRegularFileSync(path, what) {
  let fd;
  try {
    fd = fs.openSync(path, READ_FLAGS);
  } catch (error) {
    return openFailure(path, error, what);
  }
  // The checks look at the open descriptor, so nothing can be swapped in
  // between.
  let stat;
  try {
    stat = fs.fstatSync(fd);
  } catch (error) {
    fs.closeSync(fd);
    return { reason: `cannot be read: ${error.message}`, error };
  }
  const reason = notRegular(stat, what);
  if (reason === null) return { fd, stat };
  fs.closeSync(fd);
  return { reason };
}

// The same with a FileHandle: resolves to { handle, stat } or { reason }.
async function openRegularFile(path, what) {
  let handle;
  try {
    handle = await fs.promises.open(path, READ_FLAGS);
  } catch (error) {
    return openFailure(path, error, what);
  }
  let stat;
  try {
    stat = await handle.stat();
  } catch (error) {
    await handle.close();
    return { reason: `cannot be read: ${error.message}`, error };
  }
  const reason = notRegular(stat, what);
  if (reason === null) return { handle, stat };
  await handle.close();
  return { reason };
}

module.exports = { openRegularFile, openRegularFileSync };
