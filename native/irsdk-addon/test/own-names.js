'use strict';
// Gives a test run named objects of its own on POSIX, so that it neither
// reads nor disturbs a stand-in the user runs meanwhile (`npm start` in
// another terminal, under the usual names or a suffix of the user's): a
// fresh IRSDK_POSIX_NAME_SUFFIX, which every child process inherits. A
// process of the run keeps it, told apart by RUN_VARIABLE holding the same
// suffix. The process that chose the suffix removes whatever is left at
// those names when it exits; its children do not, as their parent may
// still hold the objects. The npm scripts load this module into the test
// runner (`node --require`), so one suffix serves a whole run; a test file
// run alone chooses its own.
//
// On Windows the suffix is set too, and ignored: the names there are the
// simulator's.
const crypto = require('node:crypto');
const path = require('node:path');

const VARIABLE = 'IRSDK_POSIX_NAME_SUFFIX';
const RUN_VARIABLE = 'IRSDK_TEST_RUN_SUFFIX';
const inherited = process.env[RUN_VARIABLE];
const chosenHere = !inherited || inherited !== process.env[VARIABLE];
if (chosenHere) {
  const fresh = `t${process.pid}-${crypto.randomBytes(3).toString('hex')}`;
  process.env[VARIABLE] = fresh;
  process.env[RUN_VARIABLE] = fresh;
}
const suffix = process.env[VARIABLE];

// Loaded when first asked for: the runner process needs the publisher only
// to clean up.
const publisher = () => require(path.join(__dirname, '..', 'lib', 'sim', 'publisher.js')).native;

// The objects' names and, on Linux, the paths of the block and the owner
// file in /dev/shm.
function objectNames() {
  const names = publisher().objectNames();
  return { ...names, mappingPath: `/dev/shm${names.mapping}`, ownerPath: `/dev/shm${names.owner}` };
}

if (chosenHere) process.on('exit', () => publisher().removeObjectsAtOwnNames());

module.exports = { suffix, objectNames, VARIABLE, RUN_VARIABLE };
