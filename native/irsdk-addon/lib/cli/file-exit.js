'use strict';
// The exit code of a command that stops at a file it cannot use: one map
// from the file error's codes to the commands' exit codes, for every
// command that reads or writes a telemetry file.

const { EXIT } = require('./command-line');
const { TelemetryFileError, FILE_ERRORS } = require('../file-error');

const FILE_ERROR_EXITS = Object.freeze({
  [FILE_ERRORS.invalid]: EXIT.damaged,
  [FILE_ERRORS.unopenable]: EXIT.unopenable,
});

// The exit code for `error` when it is a TelemetryFileError, else undefined.
function fileErrorExit(error) {
  if (!(error instanceof TelemetryFileError) || !Object.hasOwn(FILE_ERROR_EXITS, error.code)) return undefined;
  return FILE_ERROR_EXITS[error.code];
}

module.exports = { fileErrorExit, FILE_ERROR_EXITS };
