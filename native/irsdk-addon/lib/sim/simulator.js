'use strict';
// The simulator stand-in: a race published as a live telemetry block, one
// frame every 1/hz seconds, with a session text that is rewritten as the
// results change. Runs on the caller's event loop.

const { createRace, stepRace, TANK_LITRES } = require('./race');
const { CLASSES } = require('./field');
const { variableRecords, catalogueValues } = require('./catalogue');
const { sessionText } = require('./session-text');
const { openLiveBlock } = require('./block-writer');
const { createControls, stepControls, applyCommand } = require('./controls');
const { listenForCommands } = require('./command-listener');
const { startPacer } = require('./pacer');
const { parseSessionInfo } = require('../session-info');

const SESSION_REWRITE_SECONDS = 5;
const MIN_SESSION_CAPACITY = 512 * 1024;

function checkOptions({ hz, cars, classes, duration, laps }) {
  if (!(Number.isFinite(hz) && hz >= 1 && hz <= 1000)) throw new RangeError('hz must be a number from 1 to 1000');
  if (!(Number.isInteger(cars) && cars >= 1 && cars <= 64)) throw new RangeError('cars must be a whole number from 1 to 64');
  if (!(Number.isInteger(classes) && classes >= 1 && classes <= CLASSES.length)) {
    throw new RangeError(`classes must be a whole number from 1 to ${CLASSES.length}`);
  }
  if (classes > cars) throw new RangeError(`${classes} classes need at least ${classes} cars`);
  if (duration !== undefined && !(Number.isFinite(duration) && duration > 0)) throw new RangeError('duration must be a number of seconds above 0');
  if (!(Number.isInteger(laps) && laps >= 1)) throw new RangeError('laps must be a whole number from 1');
}

// The session text's camera groups, for naming the cameras commands pick.
function cameraGroups(text) {
  try {
    const groups = parseSessionInfo(text).CameraInfo?.Groups;
    return Array.isArray(groups) ? groups : [];
  } catch {
    return [];
  }
}

// Starts publishing. Options: hz (60), cars (24), classes (1; 2 gives a
// second, slower class), duration (seconds, none), disconnected (false),
// laps (15), seed (1), replace (false: objects of no
// known owner are an error; a dead stand-in's are replaced all the same),
// onCommand (called with one line for each command received). Returns
// { stop(), done, race, block }: `done` settles when the stand-in stops, by
// stop(), at the end of `duration` or on an error, after its objects are
// removed.
function startSimulator(options = {}) {
  const settings = { hz: 60, cars: 24, classes: 1, laps: 15, seed: 1, disconnected: false, replace: false, onCommand: () => {}, ...options };
  checkOptions(settings);
  const race = createRace(settings);
  race.controls = createControls(race, { hz: settings.hz, tankLitres: TANK_LITRES });
  let text = sessionText(race);
  const block = openLiveBlock({
    variables: variableRecords(),
    values: catalogueValues(race),
    sessionInfo: text,
    sessionCapacity: Math.max(MIN_SESSION_CAPACITY, Buffer.byteLength(text) * 4),
    connected: !settings.disconnected,
    replace: settings.replace,
    tickRate: settings.hz,
  });
  let listener;
  try {
    // The block is ours now, so no other stand-in runs: a command queue at
    // the name is one a dead stand-in left behind.
    listener = listenForCommands({ replace: true });
  } catch (error) {
    block.close();
    throw error;
  }
  const dt = 1 / settings.hz;
  const period = 1000 / settings.hz;
  let written = { lapEvents: race.lapEvents, state: race.state, sessionNum: race.sessionNum, at: 0 };

  function rewriteSession() {
    const changed = race.state !== written.state || race.sessionNum !== written.sessionNum;
    const due = race.lapEvents !== written.lapEvents && race.sessionTime - written.at >= SESSION_REWRITE_SECONDS;
    if (!changed && !due) return;
    const next = sessionText(race);
    // A text that outgrew its region keeps the last one that fitted.
    if (Buffer.byteLength(next) <= block.plan.sessionCapacity) {
      block.setSessionInfo(next);
      text = next;
    }
    written = { lapEvents: race.lapEvents, state: race.state, sessionNum: race.sessionNum, at: race.sessionTime };
  }

  // One frame of the race, published; the first comes a period after the
  // block holds the race's start.
  function frame() {
    stepRace(race, dt);
    stepControls(race.controls, race);
    for (const { wParam, lParam } of listener.receive()) {
      settings.onCommand(applyCommand(race.controls, race, wParam, lParam, cameraGroups(text)));
    }
    block.writeFrame(catalogueValues(race));
    rewriteSession();
    return period;
  }

  const pacer = startPacer({
    step: frame, delay: period, duration: settings.duration === undefined ? undefined : settings.duration * 1000,
  });
  // At once on stop(): a process that exits right after still removes its
  // objects.
  const close = () => {
    listener.close();
    block.close();
  };
  const done = pacer.done.then(({ steps }) => ({ frames: steps })).finally(close);
  return {
    stop() {
      pacer.stop();
      close();
    },
    done,
    race,
    block,
    settings,
  };
}

module.exports = { startSimulator };
