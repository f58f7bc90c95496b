'use strict';
// The error of a stand-in that could not publish, with what to do next;
// told apart by the publisher's codes. For the commands that start one
// (irsdk-sim, irsdk-watch --simulate).

const { PUBLISH_ERRORS } = require('./publisher');

const HINTS = {
  [PUBLISH_ERRORS.inUse]: 'the simulator or another stand-in is running; stop it first',
  [PUBLISH_ERRORS.exists]: 'if no simulator or stand-in of yours is running, start with --replace to take them over',
  [PUBLISH_ERRORS.foreign]: 'only that user can remove it; to run beside it, give this stand-in and its readers ' +
    'names of their own with IRSDK_POSIX_NAME_SUFFIX (letters, digits, - and _)',
};

function publishFailure(error) {
  const message = error.message.replace(/^create\w+: /, '');
  if (!Object.hasOwn(HINTS, error.code)) return error;
  return Object.assign(new Error(`${message}: ${HINTS[error.code]}`), { code: error.code });
}

module.exports = { publishFailure };
