'use strict';
// Commands to the simulator: one helper per command over the module's
// broadcast(), with the codes, modes and bits of command-table.js. A helper
// returns broadcast's result ({ success: true } or { success: false,
// message }); a bad argument throws a TypeError or RangeError before
// anything is sent.

const {
  CODES, SPECIAL_CARS, CAMERA_STATE, SIMULATOR_CAMERA_STATE, REPLAY_POSITION, REPLAY_SEARCH, REPLAY_STATE,
  TEXTURES, CHAT, PIT, TYRES, DISK_TELEMETRY, FORCE_FEEDBACK, VIDEO_CAPTURE,
} = require('./command-table');

// Field limits: a 16-bit field, a whole 32-bit field read as signed.
const UINT16 = 0xffff;
const INT32_MAX = 0x7fffffff;
const INT32_MIN = -0x80000000;

function integer(name, value, min, max) {
  if (typeof value !== 'number') throw new TypeError(`${name} must be a number, not ${typeof value}`);
  if (!Number.isInteger(value) || value < min || value > max) {
    throw new RangeError(`${name} must be an integer from ${min} to ${max}, not ${value}`);
  }
  return value;
}

function named(name, value, table) {
  if (typeof value !== 'string') throw new TypeError(`${name} must be a string, not ${typeof value}`);
  if (!Object.hasOwn(table, value)) {
    throw new RangeError(`${name} must be one of ${Object.keys(table).join(', ')}, not '${value}'`);
  }
  return table[value];
}

// A car number, or the (negative) number of a special car.
const LOWEST_CAR = Math.min(...Object.values(SPECIAL_CARS));
function carNumber(car) {
  if (typeof car === 'string') return named('car', car, SPECIAL_CARS);
  return integer('car', car, LOWEST_CAR, UINT16);
}

// State bits as a number, one CAMERA_STATE name or an array of them.
function cameraStateBits(state) {
  if (Array.isArray(state)) return state.reduce((bits, name) => bits | named('state', name, CAMERA_STATE), 0);
  if (typeof state === 'string') return named('state', state, CAMERA_STATE);
  if (typeof state !== 'number') {
    throw new TypeError(`state must be bits (a number) or names of state bits, not ${typeof state}`);
  }
  const bits = integer('state', state, 0, UINT16);
  const known = Object.values(CAMERA_STATE).reduce((all, bit) => all | bit, 0);
  if (bits & SIMULATOR_CAMERA_STATE) throw new RangeError('state bits 0x1 and 0x2 are set by the simulator only');
  if (bits & ~known) throw new RangeError(`state has unknown bits 0x${(bits & ~known).toString(16)}`);
  return bits;
}

function pitPressures(tyres) {
  if (tyres === undefined) return TYRES.map((tyre) => [tyre, 0]);
  if (tyres === null || typeof tyres !== 'object') throw new TypeError('tyres must be an object such as { lf: 0, rf: 0 }');
  const given = Object.keys(tyres);
  const unknown = given.filter((key) => !TYRES.includes(key));
  if (unknown.length > 0) throw new RangeError(`tyres are named lf, rf, lr and rr, not ${unknown.join(', ')}`);
  if (given.length === 0) throw new RangeError('tyres names no tyre; leave it out to change all four');
  return TYRES.filter((tyre) => given.includes(tyre))
    .map((tyre) => [tyre, integer(`tyres.${tyre}`, tyres[tyre], 0, INT32_MAX)]);
}

function checkedForce(newtonMetres) {
  if (typeof newtonMetres !== 'number') throw new TypeError(`newtonMetres must be a number, not ${typeof newtonMetres}`);
  if (!(newtonMetres >= 0 && newtonMetres < 32768)) {
    throw new RangeError(`newtonMetres must be from 0 up to 32768, not ${newtonMetres}`);
  }
  return newtonMetres;
}

// The helpers over `binding.broadcast` (the native module, as the watcher
// takes it), or over `broadcast(command, arg1, arg2, arg3)` itself: one
// that also notes what it sent (irsdk-send prints the words).
function createCommands(options) {
  const { binding, broadcast: given } = options ?? {};
  if (given !== undefined && typeof given !== 'function') throw new TypeError('createCommands: broadcast must be a function');
  if (given === undefined && typeof binding?.broadcast !== 'function') {
    throw new TypeError('createCommands: binding must be the native module, or broadcast a function');
  }
  const broadcast = given ?? ((...args) => binding.broadcast(...args));
  // A command whose first argument is one of its named modes.
  const sendNamed = (code, table, name, arg2) => broadcast(code, table[name], arg2);

  return {
    camera: {
      switchToPosition: (position, group, camera) => broadcast(CODES.switchCameraToPosition,
        integer('position', position, 0, UINT16), integer('group', group, 0, UINT16), integer('camera', camera, 0, UINT16)),
      switchToCar: (car, group, camera) => broadcast(CODES.switchCameraToCar,
        carNumber(car), integer('group', group, 0, UINT16), integer('camera', camera, 0, UINT16)),
      setState: (state) => broadcast(CODES.setCameraState, cameraStateBits(state)),
    },
    replay: {
      setSpeed: (speed, { slowMotion = false } = {}) => {
        if (typeof slowMotion !== 'boolean') throw new TypeError('slowMotion must be a boolean');
        return broadcast(CODES.setReplaySpeed, integer('speed', speed, -0x8000, 0x7fff), slowMotion ? 1 : 0);
      },
      play: () => broadcast(CODES.setReplaySpeed, 1, 0),
      pause: () => broadcast(CODES.setReplaySpeed, 0, 0),
      setPosition: (frame, from = 'start') => broadcast(CODES.setReplayPosition,
        named('from', from, REPLAY_POSITION), integer('frame', frame, INT32_MIN, INT32_MAX)),
      search: (mode) => broadcast(CODES.searchReplay, named('mode', mode, REPLAY_SEARCH)),
      searchSessionTime: (sessionNumber, milliseconds) => broadcast(CODES.searchReplaySessionTime,
        integer('sessionNumber', sessionNumber, 0, UINT16), integer('milliseconds', milliseconds, 0, INT32_MAX)),
      eraseTape: () => sendNamed(CODES.setReplayState, REPLAY_STATE, 'eraseTape'),
    },
    textures: {
      reloadAll: () => sendNamed(CODES.reloadTextures, TEXTURES, 'all'),
      reloadCar: (carIdx) => sendNamed(CODES.reloadTextures, TEXTURES, 'car', integer('carIdx', carIdx, 0, INT32_MAX)),
    },
    chat: {
      macro: (number) => sendNamed(CODES.chat, CHAT, 'macro', integer('number', number, 0, INT32_MAX)),
      begin: () => sendNamed(CODES.chat, CHAT, 'begin'),
      reply: () => sendNamed(CODES.chat, CHAT, 'reply'),
      cancel: () => sendNamed(CODES.chat, CHAT, 'cancel'),
    },
    pit: {
      clearAll: () => sendNamed(CODES.pitService, PIT, 'clearAll'),
      windscreen: () => sendNamed(CODES.pitService, PIT, 'windscreen'),
      fuel: (litres = 0) => sendNamed(CODES.pitService, PIT, 'fuel', integer('litres', litres, 0, INT32_MAX)),
      // One command per tyre, in the order lf, rf, lr, rr; a pressure of 0
      // keeps the one set. Stops at the first that is not sent.
      tyres: (tyres) => {
        let result = { success: true };
        for (const [tyre, kPa] of pitPressures(tyres)) {
          result = sendNamed(CODES.pitService, PIT, tyre, kPa);
          if (!result.success) break;
        }
        return result;
      },
      clearTyres: () => sendNamed(CODES.pitService, PIT, 'clearTyres'),
      fastRepair: () => sendNamed(CODES.pitService, PIT, 'fastRepair'),
      clearWindscreen: () => sendNamed(CODES.pitService, PIT, 'clearWindscreen'),
      clearFastRepair: () => sendNamed(CODES.pitService, PIT, 'clearFastRepair'),
      clearFuel: () => sendNamed(CODES.pitService, PIT, 'clearFuel'),
      compound: (index) => sendNamed(CODES.pitService, PIT, 'compound', integer('index', index, 0, INT32_MAX)),
    },
    telemetry: {
      start: () => sendNamed(CODES.diskTelemetry, DISK_TELEMETRY, 'start'),
      stop: () => sendNamed(CODES.diskTelemetry, DISK_TELEMETRY, 'stop'),
      restart: () => sendNamed(CODES.diskTelemetry, DISK_TELEMETRY, 'restart'),
    },
    forceFeedback: {
      // The native side scales by 65536, rounding toward zero.
      setMaxForce: (newtonMetres) => sendNamed(CODES.forceFeedback, FORCE_FEEDBACK, 'maxForce', checkedForce(newtonMetres)),
    },
    video: {
      screenshot: () => sendNamed(CODES.videoCapture, VIDEO_CAPTURE, 'screenshot'),
      start: () => sendNamed(CODES.videoCapture, VIDEO_CAPTURE, 'start'),
      stop: () => sendNamed(CODES.videoCapture, VIDEO_CAPTURE, 'stop'),
      toggle: () => sendNamed(CODES.videoCapture, VIDEO_CAPTURE, 'toggle'),
      showTimer: () => sendNamed(CODES.videoCapture, VIDEO_CAPTURE, 'showTimer'),
      hideTimer: () => sendNamed(CODES.videoCapture, VIDEO_CAPTURE, 'hideTimer'),
    },
  };
}

// The helpers over the package's own module, loaded with the first command
// sent: requiring the helpers, or checking a command that is refused, loads
// nothing.
let packageBinding = null;
const commands = createCommands({
  broadcast: (...args) => {
    packageBinding ??= require('./load-binary').loadBinary('irsdk.node');
    return packageBinding.broadcast(...args);
  },
});

// The dotted names of every helper of `group` ('pit.fuel', ...).
function helperNames(group = commands, prefix = '') {
  return Object.entries(group).flatMap(([name, value]) =>
    (typeof value === 'function' ? [`${prefix}${name}`] : helperNames(value, `${prefix}${name}.`)));
}

module.exports = { commands, createCommands, helperNames };
