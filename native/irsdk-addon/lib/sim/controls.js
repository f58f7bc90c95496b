'use strict';
// What the stand-in does with the commands it receives. The camera, the
// replay tape, the pit-service requests and disk logging change as they
// would in a session, and the catalogue shows them through the variables a
// session has (CamCarIdx, ReplayFrameNum, PitSvFlags, ...). Each command
// also becomes one line for irsdk-sim to print.

const {
  CODES, SPECIAL_CARS, CAMERA_STATE, SIMULATOR_CAMERA_STATE, REPLAY_POSITION, REPLAY_SEARCH,
  REPLAY_STATE, TEXTURES, CHAT, PIT, TYRES, PIT_FLAGS, DISK_TELEMETRY, FORCE_FEEDBACK, VIDEO_CAPTURE,
} = require('../command-table');
const { decodeCommand } = require('../command-words');

const TYRE_FLAGS = TYRES.reduce((flags, tyre) => flags | PIT_FLAGS[tyre], 0);
const LAP_SECONDS = 86;

const nameOf = (table, value) => Object.keys(table).find((key) => table[key] === value);

// Starts as a session does: the camera on the player, the replay live at
// normal speed, no pit service asked for, disk logging off.
function createControls(race, { hz, tankLitres }) {
  return {
    hz,
    tankLitres,
    camera: { carIdx: race.playerIdx, group: 9, camera: 1, state: CAMERA_STATE.cameraToolActive },
    // `frame` is null while the replay shows the live end of the tape.
    replay: { tapeStart: race.tick, frame: null, speed: 1, slowMotion: false },
    pit: { flags: 0, fuel: 0, pressures: [140, 140, 140, 140], compound: 0 },
    diskLogging: { enabled: false, active: false },
  };
}

const tapeLength = (controls, race) => race.tick - controls.replay.tapeStart;
const clampFrame = (controls, race, frame) => Math.max(0, Math.min(tapeLength(controls, race), frame));

// The replay variables as the catalogue publishes them.
function replayFrame(controls, race) {
  const { frame } = controls.replay;
  return frame === null ? tapeLength(controls, race) : Math.floor(frame);
}
const isReplayPlaying = (controls) => controls.replay.frame !== null && controls.replay.speed !== 0;

// Moves a playing replay on by one frame; played forward to the live end,
// it is live again.
function stepControls(controls, race) {
  const replay = controls.replay;
  if (replay.frame === null || replay.speed === 0) return;
  const step = replay.slowMotion ? Math.sign(replay.speed) / Math.max(1, Math.abs(replay.speed)) : replay.speed;
  replay.frame = clampFrame(controls, race, replay.frame + step);
  if (replay.speed > 0 && replay.frame >= tapeLength(controls, race)) replay.frame = null;
}

function cameraLine(groups, group, camera) {
  const found = groups.find((g) => g.GroupNum === group);
  const shot = found && (found.Cameras ?? []).find((c) => c.CameraNum === camera);
  return `group ${group}${found ? ` (${found.GroupName})` : ''}, camera ${camera}${shot ? ` (${shot.CameraName})` : ''}`;
}

function carByNumber(race, number) {
  const entry = race.field.find((e) => Number(e.number) === number);
  return entry && race.cars[entry.idx];
}

function switchCamera(controls, race, car, group, camera, groups) {
  Object.assign(controls.camera, { group, camera });
  const shot = cameraLine(groups, group, camera);
  if (!car) return `${shot}; camera stays on car index ${controls.camera.carIdx}`;
  controls.camera.carIdx = car.idx;
  return `car index ${car.idx} (#${race.field[car.idx].number}), ${shot}`;
}

function specialCar(race, number) {
  if (number === SPECIAL_CARS.leader) return race.order[0];
  if (number === SPECIAL_CARS.exitingPits) return race.cars.find((car) => car.onPitRoad);
  return undefined; // the stand-in has no incidents
}

function searchReplay(controls, race, mode) {
  const replay = controls.replay;
  const current = replayFrame(controls, race);
  const lapFrames = Math.round(LAP_SECONDS * controls.hz);
  const to = (frame) => { replay.frame = clampFrame(controls, race, frame); };
  switch (mode) {
    case REPLAY_SEARCH.toStart: case REPLAY_SEARCH.previousSession: to(0); break;
    case REPLAY_SEARCH.toEnd: case REPLAY_SEARCH.nextSession: replay.frame = null; break;
    case REPLAY_SEARCH.previousLap: to(current - lapFrames); break;
    case REPLAY_SEARCH.nextLap: to(current + lapFrames); break;
    case REPLAY_SEARCH.previousFrame: to(current - 1); replay.speed = 0; break;
    case REPLAY_SEARCH.nextFrame: to(current + 1); replay.speed = 0; break;
    case REPLAY_SEARCH.previousIncident: case REPLAY_SEARCH.nextIncident: return 'no incident on the tape';
    default: return 'unknown search mode; ignored';
  }
  return `frame ${replayFrame(controls, race)}`;
}

function camera(controls, race, { command, arg1, arg2, arg3 }, groups) {
  if (command === CODES.switchCameraToPosition) {
    const car = race.cars.find((c) => c.position === arg1);
    return [`camera.switchToPosition ${arg1}`, switchCamera(controls, race, car, arg2, arg3, groups)];
  }
  if (command === CODES.switchCameraToCar) {
    const car = arg1 < 0 ? specialCar(race, arg1) : carByNumber(race, arg1);
    return [`camera.switchToCar ${nameOf(SPECIAL_CARS, arg1) ?? arg1}`, switchCamera(controls, race, car, arg2, arg3, groups)];
  }
  const state = (controls.camera.state & SIMULATOR_CAMERA_STATE) | (arg1 & 0xffff & ~SIMULATOR_CAMERA_STATE);
  controls.camera.state = state;
  const names = Object.keys(CAMERA_STATE).filter((name) => state & CAMERA_STATE[name]);
  return [`camera.setState 0x${(arg1 & 0xffff).toString(16)}`, `CamCameraState 0x${state.toString(16)} (${names.join(', ') || 'none'})`];
}

function replay(controls, race, { command, arg1, arg2 }) {
  const state = controls.replay;
  switch (command) {
    case CODES.setReplaySpeed: {
      if (state.frame === null && (arg1 !== 1 || arg2 !== 0)) state.frame = tapeLength(controls, race);
      Object.assign(state, { speed: arg1, slowMotion: arg2 !== 0 });
      return [`replay.setSpeed ${arg1}${arg2 ? ' slow motion' : ''}`, `ReplayPlaySpeed ${arg1}`];
    }
    case CODES.setReplayPosition: {
      const from = nameOf(REPLAY_POSITION, arg1);
      if (from === undefined) return [`replay.setPosition mode ${arg1}`, 'unknown mode; ignored'];
      const base = { start: 0, current: replayFrame(controls, race), end: tapeLength(controls, race) }[from];
      state.frame = clampFrame(controls, race, from === 'end' ? base - arg2 : base + arg2);
      return [`replay.setPosition ${arg2} from ${from}`, `frame ${replayFrame(controls, race)}`];
    }
    case CODES.searchReplay:
      return [`replay.search ${nameOf(REPLAY_SEARCH, arg1) ?? arg1}`, searchReplay(controls, race, arg1)];
    case CODES.searchReplaySessionTime: {
      const label = `replay.searchSessionTime session ${arg1} at ${arg2} ms`;
      if (arg1 !== race.sessionNum) return [label, `session ${arg1} is not on the tape`];
      const sessionStart = tapeLength(controls, race) - Math.round(race.sessionTime * controls.hz);
      state.frame = clampFrame(controls, race, sessionStart + Math.round(arg2 / 1000 * controls.hz));
      return [label, `frame ${replayFrame(controls, race)}`];
    }
    default: {
      if (arg1 !== REPLAY_STATE.eraseTape) return [`replay state ${arg1}`, 'unknown state; ignored'];
      Object.assign(state, { tapeStart: race.tick, frame: null });
      return ['replay.eraseTape', 'the tape is empty'];
    }
  }
}

function pitService(controls, race, { arg1, arg2 }) {
  const pit = controls.pit;
  const name = nameOf(PIT, arg1);
  const tyre = TYRES.indexOf(name);
  if (tyre >= 0) {
    pit.flags |= PIT_FLAGS[name];
    if (arg2 > 0) pit.pressures[tyre] = arg2;
  } else if (name === 'fuel') {
    pit.flags |= PIT_FLAGS.fuel;
    if (arg2 > 0) pit.fuel = Math.min(arg2, controls.tankLitres);
  } else if (name === 'compound') {
    pit.compound = arg2;
  } else {
    const change = {
      clearAll: () => { pit.flags = 0; },
      windscreen: () => { pit.flags |= PIT_FLAGS.windscreen; },
      clearTyres: () => { pit.flags &= ~TYRE_FLAGS; },
      fastRepair: () => { pit.flags |= PIT_FLAGS.fastRepair; },
      clearWindscreen: () => { pit.flags &= ~PIT_FLAGS.windscreen; },
      clearFastRepair: () => { pit.flags &= ~PIT_FLAGS.fastRepair; },
      clearFuel: () => { pit.flags &= ~PIT_FLAGS.fuel; },
    }[name];
    if (!change) return [`pit service ${arg1}`, 'unknown service; ignored'];
    change();
  }
  const label = tyre >= 0 ? `pit.tyres ${name} ${arg2} kPa` : name === 'fuel' ? `pit.fuel ${arg2} l` : name === 'compound' ? `pit.compound ${arg2}` : `pit.${name}`;
  return [label, `PitSvFlags 0x${pit.flags.toString(16)}, PitSvFuel ${pit.fuel} l, pressures ${pit.pressures.join('/')} kPa, compound ${pit.compound}`];
}

function diskTelemetry(controls, race, { arg1 }) {
  const name = nameOf(DISK_TELEMETRY, arg1);
  if (name === undefined) return [`telemetry ${arg1}`, 'unknown; ignored'];
  const on = name !== 'stop';
  Object.assign(controls.diskLogging, { enabled: on, active: on });
  return [`telemetry.${name}`, on ? (name === 'restart' ? 'logging to a new file' : 'logging') : 'not logging'];
}

// The one line for a command without effect on the published variables.
function notice(controls, race, { command, arg1, arg2 }) {
  switch (command) {
    case CODES.reloadTextures:
      return arg1 === TEXTURES.car ? [`textures.reloadCar ${arg2}`, 'reloading'] : ['textures.reloadAll', 'reloading'];
    case CODES.chat: {
      const name = nameOf(CHAT, arg1);
      return [name === 'macro' ? `chat.macro ${arg2}` : `chat.${name ?? arg1}`, name ? 'nothing a session shows' : 'unknown; ignored'];
    }
    case CODES.forceFeedback:
      return arg1 === FORCE_FEEDBACK.maxForce
        ? [`forceFeedback.setMaxForce ${arg2} N*m`, 'nothing a session shows'] : [`force feedback ${arg1}`, 'unknown; ignored'];
    default: {
      const name = nameOf(VIDEO_CAPTURE, arg1);
      return [`video.${name ?? arg1}`, name ? 'nothing a session shows' : 'unknown; ignored'];
    }
  }
}

const HANDLERS = [
  [[CODES.switchCameraToPosition, CODES.switchCameraToCar, CODES.setCameraState], camera],
  [[CODES.setReplaySpeed, CODES.setReplayPosition, CODES.searchReplay, CODES.setReplayState, CODES.searchReplaySessionTime], replay],
  [[CODES.pitService], pitService],
  [[CODES.diskTelemetry], diskTelemetry],
  [[CODES.reloadTextures, CODES.chat, CODES.forceFeedback, CODES.videoCapture], notice],
];

// Acts on one received message and says what it did, in one line.
// `groups` is the session text's CameraInfo.Groups, for names.
function applyCommand(controls, race, wParam, lParam, groups = []) {
  const decoded = decodeCommand(wParam, lParam);
  const entry = HANDLERS.find(([codes]) => codes.includes(decoded.command));
  const words = `0x${wParam.toString(16).padStart(8, '0')} 0x${lParam.toString(16).padStart(8, '0')}`;
  if (!entry) return `code ${decoded.command} (${words}): not a command; ignored`;
  const [label, effect] = entry[1](controls, race, decoded, groups);
  return `${label} (${words}): ${effect}`;
}

module.exports = { createControls, stepControls, applyCommand, replayFrame, isReplayPlaying, tapeLength };
