'use strict';
// The two words of a command's message, as the module's broadcast() packs
// them and as a receiver (the simulator, the stand-in) reads them back.
// Plain arithmetic: neither direction needs the native module.

const { CODES } = require('./command-table');

const signed16 = (word) => (word << 16) >> 16;
const halvesSecondWord = (command) => command === CODES.switchCameraToPosition || command === CODES.switchCameraToCar;

// The command and arguments in a message's two words, as a receiver reads
// them: 16-bit fields signed, the second word signed, and the force of a
// force-feedback command back in newton-metres.
function decodeCommand(wParam, lParam) {
  const command = wParam & 0xffff;
  const arg1 = signed16(wParam >>> 16);
  if (halvesSecondWord(command)) return { command, arg1, arg2: signed16(lParam & 0xffff), arg3: signed16(lParam >>> 16) };
  if (command === CODES.forceFeedback) return { command, arg1, arg2: (lParam | 0) / 65536 };
  return { command, arg1, arg2: lParam | 0 };
}

// The two words broadcast() packs a command into, as unsigned numbers: the
// code and arg1 in the first; arg2 in the second, or arg2 and arg3 as its
// halves for the camera switches, or newton-metres times 65536, rounded
// toward zero, for force feedback. For arguments broadcast() took.
function encodeCommand(command, arg1, arg2 = 0, arg3 = 0) {
  const wParam = ((command & 0xffff) | ((arg1 & 0xffff) << 16)) >>> 0;
  if (halvesSecondWord(command)) return [wParam, ((arg2 & 0xffff) | ((arg3 & 0xffff) << 16)) >>> 0];
  if (command === CODES.forceFeedback) return [wParam, Math.trunc(arg2 * 65536) >>> 0];
  return [wParam, arg2 >>> 0];
}

module.exports = { decodeCommand, encodeCommand };
