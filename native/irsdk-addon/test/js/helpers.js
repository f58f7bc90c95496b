'use strict';
// Shared set-up for the JavaScript suite: the module, a published block per
// test, and a child process for cases that could hang or crash.
const { objectNames } = require('../own-names'); // names of this run's own
const { spawnSync } = require('node:child_process');
const path = require('node:path');

const irsdk = require('../../index.js');
const publisher = require('../../lib/sim/publisher.js');

const packageRoot = path.join(__dirname, '..', '..');

// Publishes `description` for the length of `body`, then removes the block
// and detaches the module, so every test starts from nothing.
async function withBlock(description, body, options = {}) {
  irsdk.stop();
  const block = publisher.publish(description, { replace: true, ...options });
  try {
    return await body(block);
  } finally {
    block.remove();
    irsdk.stop();
  }
}

// Runs `source` in a fresh node process with the module loaded as `irsdk`
// and the publisher as `publisher`; returns what it printed as JSON on its
// last line. A crash or a hang (past `timeout` ms) fails the caller.
function runIsolated(source, { timeout = 20000 } = {}) {
  const prelude =
    `const irsdk = require(${JSON.stringify(path.join(packageRoot, 'index.js'))});\n` +
    `const publisher = require(${JSON.stringify(path.join(packageRoot, 'lib', 'sim', 'publisher.js'))});\n`;
  const child = spawnSync(process.execPath, ['-e', prelude + source], {
    encoding: 'utf8',
    timeout,
  });
  if (child.error) throw new Error(`child failed: ${child.error.message}\n${child.stderr}`);
  if (child.status !== 0) {
    throw new Error(`child exited with ${child.status} (signal ${child.signal})\n${child.stderr}`);
  }
  const lines = child.stdout.trim().split('\n');
  return JSON.parse(lines[lines.length - 1]);
}

const { SNAPSHOT_NAMES, PER_CAR_ARRAYS } = require('../../lib/snapshot-names.js');

module.exports = { irsdk, publisher, withBlock, runIsolated, objectNames, SNAPSHOT_NAMES, PER_CAR_ARRAYS, packageRoot };
