'use strict';
// IRSDK_POSIX_NAME_SUFFIX: a process with a suffix reads, publishes and
// sends under names of its own, and meets no object of the usual names or
// of another suffix; a value that is no suffix is refused rather than taken
// for the usual names. Each case is a process of its own (a process reads
// the variable once), all of them in private /dev/shm and IPC namespaces,
// where a block under the usual names harms no one's stand-in.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const { packageRoot } = require('./helpers');
const { VARIABLE, RUN_VARIABLE } = require('../own-names');

const NOT_AVAILABLE = { success: false, message: 'IRSDK shared memory not available. Start iRacing.' };
const NO_LISTENER = { success: false, message: 'No simulator is listening for commands.' };
const SENT = { success: true };
const REFUSED = ['a/b', 'owner', '..', 'a.b', 'x'.repeat(33), 'é', 'a b'];

const skip = process.platform !== 'linux' ? 'the POSIX names are tried on Linux'
  : process.geteuid() !== 0 && 'needs root for private namespaces';

// Publishes a block and listens for commands under `publishedAs` (undefined:
// the usual names), then runs one process per suffix of `cases`, each of
// which reads, tries to publish a block of its own, sends a command and
// removes what it published.
// Returns each case's outcome and the commands the listener received.
function underNames(publishedAs, cases) {
  const prelude = (suffix) => `
    ${suffix === undefined ? `delete process.env.${VARIABLE};` : `process.env.${VARIABLE} = ${JSON.stringify(suffix)};`}
    const irsdk = require(${JSON.stringify(packageRoot)});
    const publisher = require(${JSON.stringify(path.join(packageRoot, 'lib', 'sim', 'publisher.js'))});
    const description = { variables: [{ name: 'SessionTime', type: 'double', value: 1 }] };`;
  const caseSource = (suffix) => `${prelude(suffix)}
    const available = irsdk.getStatus().available;
    let published = 'published';
    let block = null;
    try { block = publisher.publish(description); } catch (error) { published = error.code + ': ' + error.message; }
    const sent = irsdk.broadcast(9, 2, 40);
    block?.remove();
    console.log(JSON.stringify({ available, published, sent }));`;
  const source = `${prelude(publishedAs)}
    const { spawnSync } = require('node:child_process');
    const { listenForCommands } = require(${JSON.stringify(path.join(packageRoot, 'lib', 'sim', 'command-listener.js'))});
    publisher.publish(description);
    const listener = listenForCommands();
    const outcomes = ${JSON.stringify(cases.map((suffix) => [suffix ?? null, caseSource(suffix)]))}.map(([suffix, source]) => {
      const run = spawnSync(process.execPath, ['-e', source], { encoding: 'utf8', timeout: 10000 });
      return run.status === 0 ? JSON.parse(run.stdout) : { failed: run.stderr };
    });
    console.log(JSON.stringify({ outcomes, received: listener.receive().length }));`;
  const env = { ...process.env };
  delete env[RUN_VARIABLE];
  const run = spawnSync('unshare', ['-m', '-i', 'sh', '-c', 'mount -t tmpfs tmpfs /dev/shm && exec "$@"', 'sh', process.execPath, '-e', source],
    { encoding: 'utf8', timeout: 60_000, env });
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout.trim().split('\n').at(-1));
}

const refused = new RegExp(`^ERR_PUBLISH_FAILED: createBlock: ${VARIABLE} must be 1 to 32 letters, digits, '-' or '_'`);
const inUse = /^ERR_BLOCK_IN_USE: createBlock: the telemetry block is in use by process \d+$/;
const published = /^published$/;

// [the case's suffix, whether it reads the block, its own publish, its command]
const BESIDE_A_SUFFIX = [
  ['t1', true, inUse, SENT],
  [undefined, false, published, NO_LISTENER],  // the usual names
  ['', false, published, NO_LISTENER],         // empty: the usual names
  ['t2', false, published, NO_LISTENER],       // another suffix
];
const BESIDE_THE_USUAL_NAMES = [
  [undefined, true, inUse, SENT],
  ...REFUSED.map((suffix) => [suffix, false, refused, NOT_AVAILABLE]),
];

test('a suffix gives names of one\'s own; anything else is refused', { skip }, async (t) => {
  for (const [name, publishedAs, cases] of [['beside a block under a suffix', 't1', BESIDE_A_SUFFIX], ['beside a block under the usual names', undefined, BESIDE_THE_USUAL_NAMES]]) {
    await t.test(name, () => {
      const { outcomes, received } = underNames(publishedAs, cases.map(([suffix]) => suffix));
      outcomes.forEach((outcome, i) => {
        const [suffix, available, publish, sent] = cases[i];
        const label = JSON.stringify(suffix ?? null);
        assert.equal(outcome.available, available, label);
        assert.match(outcome.published, publish, label);
        assert.deepEqual(outcome.sent, sent, label);
      });
      assert.equal(received, 1, 'the command of the case under the same names, and no other');
    });
  }
});
