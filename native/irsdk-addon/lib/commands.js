'use strict';
// Commands to the simulator: the code of every command it takes, the names
// of its modes and bits, and one helper per command over the module's
// broadcast(). A helper returns broadcast's result ({ success: true } or
// { success: false, message }); a bad argument throws a TypeError or
// RangeError before anything is sent.

const { loadBinary } = require('./load-binary');

const CODES = {
  switchCameraToPosition: 0,
  switchCameraToCar: 1,
  setCameraState: 2,
  setReplaySpeed: 3,
  setReplayPosition: 4,
  searchReplay: 5,
  setReplayState: 6,
  reloadTextures: 7,
  chat: 8,
  pitService: 9,
  diskTelemetry: 10,
  forceFeedback: 11,
  searchReplaySessionTime: 12,
  videoCapture: 13,
};

// Car numbers that stand for a car chosen by the simulator.
const SPECIAL_CARS = { exitingPits: -1, leader: -2, incident: -3 };

// Camera state bits a tool may set; 0x1 and 0x2 are the simulator's own.
const CAMERA_STATE = {
  cameraToolActive: 0x4,
  uiHidden: 0x8,
  autoShotSelection: 0x10,
  temporaryEdits: 0x20,
  keyAcceleration: 0x40,
  keyAcceleration10x: 0x80,
  mouseAimMode: 0x100,
};
const SIMULATOR_CAMERA_STATE = 0x1 | 0x2;

const REPLAY_POSITION = { start: 0, current: 1, end: 2 };
const REPLAY_SEARCH = {
  toStart: 0, toEnd: 1, previousSession: 2, nextSession: 3, previousLap: 4,
  nextLap: 5, previousFrame: 6, nextFrame: 7, previousIncident: 8, nextIncident: 9,
};
const REPLAY_STATE = { eraseTape: 0 };
const TEXTURES = { all: 0, car: 1 };
const CHAT = { macro: 0, begin: 1, reply: 2, cancel: 3 };
const PIT = {
  clearAll: 0, windscreen: 1, fuel: 2, lf: 3, rf: 4, lr: 5, rr: 6, clearTyres: 7,
  fastRepair: 8, clearWindscreen: 9, clearFastRepair: 10, clearFuel: 11, compound: 12,
};
const TYRES = ['lf', 'rf', 'lr', 'rr'];
const DISK_TELEMETRY = { stop: 0, start: 1, restart: 2 };
const FORCE_FEEDBACK = { maxForce: 0 };
const VIDEO_CAPTURE = { screenshot: 0, start: 1, stop: 2, toggle: 3, showTimer: 4, hideTimer: 5 };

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

function carNumber(car) {
  if (typeof car === 'string') return named('car', car, SPECIAL_CARS);
  return integer('car', car, -3, UINT16);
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

// The helpers over `broadcast(command, arg1, arg2, arg3)`: the module's
// own, or one that also notes what it sent (irsdk-send prints the words).
function createCommands(broadcast) {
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

const commands = createCommands(loadBinary('irsdk.node').broadcast);

const signed16 = (word) => (word << 16) >> 16;

// The command and arguments in a message's two words, as a receiver reads
// them: 16-bit fields signed, the second word signed, and the force of a
// force-feedback command back in newton-metres.
function decodeCommand(wParam, lParam) {
  const command = wParam & 0xffff;
  const arg1 = signed16(wParam >>> 16);
  if (command === CODES.switchCameraToPosition || command === CODES.switchCameraToCar) {
    return { command, arg1, arg2: signed16(lParam & 0xffff), arg3: signed16(lParam >>> 16) };
  }
  if (command === CODES.forceFeedback) return { command, arg1, arg2: (lParam | 0) / 65536 };
  return { command, arg1, arg2: lParam | 0 };
}

// The two words broadcast() packs a command into, as unsigned numbers: the
// code and arg1 in the first; arg2 in the second, or arg2 and arg3 as its
// halves for the camera switches, or newton-metres times 65536, rounded
// toward zero, for force feedback. For arguments broadcast() took.
function encodeCommand(command, arg1, arg2 = 0, arg3 = 0) {
  const wParam = ((command & 0xffff) | ((arg1 & 0xffff) << 16)) >>> 0;
  if (command === CODES.switchCameraToPosition || command === CODES.switchCameraToCar) {
    return [wParam, ((arg2 & 0xffff) | ((arg3 & 0xffff) << 16)) >>> 0];
  }
  if (command === CODES.forceFeedback) return [wParam, Math.trunc(arg2 * 65536) >>> 0];
  return [wParam, arg2 >>> 0];
}

module.exports = {
  commands,
  createCommands,
  decodeCommand,
  encodeCommand,
  CODES,
  SPECIAL_CARS,
  CAMERA_STATE,
  REPLAY_POSITION,
  REPLAY_SEARCH,
  REPLAY_STATE,
  TEXTURES,
  CHAT,
  PIT,
  DISK_TELEMETRY,
  FORCE_FEEDBACK,
  VIDEO_CAPTURE,
};
