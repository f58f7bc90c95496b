'use strict';
// The one error of a telemetry file that a reader refuses: a recording or a
// telemetry file of the simulator's (.ibt). `code` says which of two
// things went wrong, from one table: the file cannot be opened or read, or
// it is not such a file, is damaged, or asks for more than the limits
// allow. The message names the file, and the line or the field where one
// is known; `file`, `line` and `field` carry them for a program.

const FILE_ERRORS = Object.freeze({
  // Missing, not a regular file (a directory, a FIFO, a device, a socket),
  // not readable, or failing to read.
  unopenable: 'ERR_TELEMETRY_FILE_UNOPENABLE',
  // Foreign, damaged or beyond the limits.
  invalid: 'ERR_TELEMETRY_FILE_INVALID',
});

const CODES = new Set(Object.values(FILE_ERRORS));

class TelemetryFileError extends Error {
  // `reason` says what is wrong; options: code (FILE_ERRORS.invalid),
  // line (a line of a recording, from 1), field (a field of a telemetry
  // file's header or records), cause.
  constructor(file, reason, { code = FILE_ERRORS.invalid, line, field, cause } = {}) {
    if (!CODES.has(code)) throw new TypeError(`not a file error code: ${String(code)}`);
    super(line ? `${file}: line ${line}: ${reason}` : `${file}: ${reason}`, cause === undefined ? undefined : { cause });
    this.name = 'TelemetryFileError';
    this.code = code;
    this.file = file;
    if (line) this.line = line;
    if (field !== undefined) this.field = field;
  }
}

module.exports = { TelemetryFileError, FILE_ERRORS };
