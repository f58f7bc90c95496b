'use strict';
// The race model: frames of the simulator's variables and its parsed
// session text in, race state and events out. It is fed one frame at a
// time, live by the watcher or offline from a recording or a telemetry
// file, and keeps no clock of its own: time is the frames' SessionTime.
// So the same frames give the same events and the same standings however
// fast they come.
//
// update(frame, sessionInfo?) takes { tick, values } (values holding the
// RACE_VARIABLES, as the watcher's telemetry event or decodeFrame gives
// them) and the session text when it changed, and returns the frame's
// events: 'lap', 'pit', 'flags' and 'incident'. A frame without
// SessionTime updates the state but makes no events. A new session (another
// SessionNum, or SessionTime going back) starts the counting again.

const { scalar, carValue, carSlots } = require('./frame-values');
const { readEntries, sessionOf, NO_ENTRIES } = require('./entries');
const { createLaps, stepLaps } = require('./laps');
const { createPits, stepPits } = require('./pits');
const { createFlagChanges, stepFlagChanges, sessionFlags } = require('./flag-changes');
const { createIncidents, stepIncidents } = require('./incidents');
const { createStint, stepStint, stintFigures } = require('./stint');
const { standings } = require('./standings');
const { relative } = require('./relative');
const { flagNames } = require('../session-flags');

// What a session's counting starts from.
function freshCounts() {
  return { laps: createLaps(), pits: createPits(), flags: createFlagChanges(), incidents: createIncidents(), stint: createStint() };
}

function createState() {
  return {
    values: null, // the newest frame's values
    tick: null,
    time: null,
    sessionNum: null,
    info: null, // the session text in use, parsed
    entries: NO_ENTRIES,
    playerCarIdx: null,
    isRace: false,
    ...freshCounts(),
  };
}

const isValues = (values) => values !== null && typeof values === 'object' && !Array.isArray(values);

// The player's car: PlayerCarIdx, or the session text's DriverCarIdx.
function playerOf(values, entries) {
  const idx = scalar(values, 'PlayerCarIdx');
  return idx !== null && Number.isInteger(idx) && idx >= 0 ? idx : entries.playerCarIdx;
}

// Laps left: SessionLapsRemain, or the session's laps less the leader's.
function lapsRemaining(state) {
  const { values } = state;
  if (values === null) return null;
  const remain = scalar(values, 'SessionLapsRemain');
  if (remain !== null && remain >= 0) return remain;
  const { laps } = sessionOf(state.entries, state.sessionNum);
  let done = null;
  for (let carIdx = 0; carIdx < carSlots(values) && done === null; carIdx++) {
    if (carValue(values, 'CarIdxPosition', carIdx) === 1) done = carValue(values, 'CarIdxLapCompleted', carIdx);
  }
  return laps === null || done === null ? null : Math.max(0, laps - Math.max(0, done));
}

function createRaceModel() {
  const state = createState();

  function takeSessionInfo(info) {
    if (info === undefined || info === null || info === state.info) return;
    if (typeof info !== 'object' || Array.isArray(info)) throw new TypeError('race model: sessionInfo must be the parsed session text');
    state.info = info;
    state.entries = readEntries(info);
  }

  function update(frame, sessionInfo) {
    if (frame === null || typeof frame !== 'object' || !isValues(frame.values)) {
      throw new TypeError('race model: update takes a frame { tick, values }');
    }
    takeSessionInfo(sessionInfo);
    const { values } = frame;
    const time = scalar(values, 'SessionTime');
    const sessionNum = scalar(values, 'SessionNum');
    const newSession = (sessionNum !== null && state.sessionNum !== null && sessionNum !== state.sessionNum) ||
      (time !== null && state.time !== null && time < state.time);
    if (newSession) Object.assign(state, freshCounts());
    state.values = values;
    state.tick = Number.isInteger(frame.tick) ? frame.tick : null;
    if (sessionNum !== null) state.sessionNum = sessionNum;
    state.playerCarIdx = playerOf(values, state.entries);
    state.isRace = sessionOf(state.entries, state.sessionNum).type === 'Race';
    const events = [];
    if (time === null) return events;
    state.time = time;
    stepFlagChanges(state.flags, values, events);
    stepLaps(state.laps, values, time, state.playerCarIdx, events);
    stepPits(state.pits, values, time, events);
    stepIncidents(state.incidents, state.entries, state.playerCarIdx, events);
    stepStint(state.stint, values, time, state.playerCarIdx);
    return events;
  }

  function session() {
    const { values } = state;
    const raw = values === null ? null : sessionFlags(values);
    const { type, laps } = sessionOf(state.entries, state.sessionNum);
    return {
      tick: state.tick,
      time: state.time,
      sessionNum: state.sessionNum,
      type,
      isRace: state.isRace,
      state: values === null ? null : scalar(values, 'SessionState'),
      flags: raw === null ? [] : flagNames(raw),
      rawFlags: raw,
      laps,
      lapsRemaining: lapsRemaining(state),
      playerCarIdx: state.playerCarIdx,
    };
  }

  return {
    update,
    standings: () => standings(state),
    relative: () => relative(state),
    stint: () => stintFigures(state.stint, lapsRemaining(state)),
    session,
    // Forgets everything, as for a simulator that went away.
    reset: () => Object.assign(state, createState()),
  };
}

module.exports = { createRaceModel };
