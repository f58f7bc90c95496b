'use strict';
// The simulator's commands as facts: the code of every command it takes,
// the names and numbers of its modes and bits, the tyres in their order and
// the pit-service flags it publishes. One table, read by the helpers that
// send the commands (commands.js) and by the stand-in that acts on them
// (sim/controls.js), so that the two cannot drift apart.

const CODES = Object.freeze({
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
});

// Car numbers that stand for a car chosen by the simulator.
const SPECIAL_CARS = Object.freeze({ exitingPits: -1, leader: -2, incident: -3 });

// Camera state bits a tool may set; SIMULATOR_CAMERA_STATE are the
// simulator's own, which it alone sets.
const CAMERA_STATE = Object.freeze({
  cameraToolActive: 0x4,
  uiHidden: 0x8,
  autoShotSelection: 0x10,
  temporaryEdits: 0x20,
  keyAcceleration: 0x40,
  keyAcceleration10x: 0x80,
  mouseAimMode: 0x100,
});
const SIMULATOR_CAMERA_STATE = 0x1 | 0x2;

const REPLAY_POSITION = Object.freeze({ start: 0, current: 1, end: 2 });
const REPLAY_SEARCH = Object.freeze({
  toStart: 0, toEnd: 1, previousSession: 2, nextSession: 3, previousLap: 4,
  nextLap: 5, previousFrame: 6, nextFrame: 7, previousIncident: 8, nextIncident: 9,
});
const REPLAY_STATE = Object.freeze({ eraseTape: 0 });
const TEXTURES = Object.freeze({ all: 0, car: 1 });
const CHAT = Object.freeze({ macro: 0, begin: 1, reply: 2, cancel: 3 });
const PIT = Object.freeze({
  clearAll: 0, windscreen: 1, fuel: 2, lf: 3, rf: 4, lr: 5, rr: 6, clearTyres: 7,
  fastRepair: 8, clearWindscreen: 9, clearFastRepair: 10, clearFuel: 11, compound: 12,
});
// The tyres in the order of their pit-service commands and of PitSvFlags.
const TYRES = Object.freeze(['lf', 'rf', 'lr', 'rr']);
// PitSvFlags: one bit per request.
const PIT_FLAGS = Object.freeze({ lf: 0x1, rf: 0x2, lr: 0x4, rr: 0x8, fuel: 0x10, windscreen: 0x20, fastRepair: 0x40 });
const DISK_TELEMETRY = Object.freeze({ stop: 0, start: 1, restart: 2 });
const FORCE_FEEDBACK = Object.freeze({ maxForce: 0 });
const VIDEO_CAPTURE = Object.freeze({ screenshot: 0, start: 1, stop: 2, toggle: 3, showTimer: 4, hideTimer: 5 });

module.exports = {
  CODES,
  SPECIAL_CARS,
  CAMERA_STATE,
  SIMULATOR_CAMERA_STATE,
  REPLAY_POSITION,
  REPLAY_SEARCH,
  REPLAY_STATE,
  TEXTURES,
  CHAT,
  PIT,
  TYRES,
  PIT_FLAGS,
  DISK_TELEMETRY,
  FORCE_FEEDBACK,
  VIDEO_CAPTURE,
};
