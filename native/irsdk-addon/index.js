'use strict';
// The package's entry: the functions of the native module, unchanged, the
// JavaScript helpers for dashboards built on them, and the named commands.
const { loadBinary } = require('./lib/load-binary');
const { createWatcher } = require('./lib/watcher');
const { parseSessionInfo } = require('./lib/session-info');
const { decodeFrame, createFrameReader } = require('./lib/frame');
const { commands, createCommands } = require('./lib/commands');
const { openTelemetryFile } = require('./lib/ibt/reader');
const { createRaceModel, RACE_VARIABLES, SESSION_FLAGS, flagNames } = require('./lib/race');
const { readLaps, findLap, lapSamples, resampleLap, compareLaps, GRID_STEP } = require('./lib/laps');

module.exports = {
  ...loadBinary('irsdk.node'), createWatcher, parseSessionInfo, decodeFrame, createFrameReader, commands, createCommands, openTelemetryFile,
  createRaceModel, RACE_VARIABLES, SESSION_FLAGS, flagNames, readLaps, findLap, lapSamples, resampleLap, compareLaps, GRID_STEP,
};
