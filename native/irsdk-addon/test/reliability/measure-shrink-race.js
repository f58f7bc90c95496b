#!/usr/bin/env node
'use strict';
// The window that the once-per-operation size check leaves on POSIX: a
// truncation that lands after an operation has checked the size and before
// it has finished reading. A shrinker process cuts the block to 64 bytes and
// restores it as fast as it can while a reader process loops over the
// operations; each round reports whether the reader survived (SIGBUS when
// the window was hit) and how many operations it made. Figures only: this
// crash is expected to happen, which is why it is measured, not tested.
const { spawn, spawnSync } = require('node:child_process');
const path = require('node:path');

const role = process.argv[2];
const irsdkPath = path.join(__dirname, '../..');

if (role === 'shrinker') {
  const { publish } = require('../../lib/publisher');
  const { soundDescription } = require('./fixture');
  const description = soundDescription();
  description.sessionInfo = 'x'.repeat(1 << 20);  // a long read: a wide window
  const block = publish(description, { replace: true });
  const { writeBlock } = require('../../lib/block-layout');
  const full = block.plan.size;
  process.stdout.write('ready\n');
  const end = Date.now() + Number(process.argv[3]);
  let cuts = 0;
  while (Date.now() < end) {
    block.resize(64);
    writeBlock(block.resize(full), block.plan);
    cuts++;
  }
  process.stdout.write(`${cuts}\n`);
  block.remove();
} else if (role === 'reader') {
  const irsdk = require(irsdkPath);
  const end = Date.now() + Number(process.argv[3]);
  let operations = 0;
  while (Date.now() < end) {
    irsdk.getSessionInfo(); irsdk.getAllVariables(); irsdk.getSnapshot();
    operations += 3;
  }
  process.stdout.write(`${operations}\n`);
} else {
  const rounds = Number(process.argv[2] ?? 10);
  const milliseconds = Number(process.argv[3] ?? 2000);
  (async () => {
    let died = 0;
    for (let round = 0; round < rounds; round++) {
      const shrinker = spawn(process.execPath, [__filename, 'shrinker', String(milliseconds + 500)], { stdio: ['ignore', 'pipe', 'inherit'] });
      await new Promise((resolve) => shrinker.stdout.once('data', resolve));
      const reader = spawnSync(process.execPath, [__filename, 'reader', String(milliseconds)], { encoding: 'utf8' });
      const cuts = await new Promise((resolve) => {
        let out = '';
        shrinker.stdout.on('data', (d) => { out += d; });
        shrinker.on('exit', () => resolve(out.trim()));
      });
      if (reader.signal) died++;
      console.log(`round ${round}: reader ${reader.signal ? `killed by ${reader.signal}` : `survived, ${reader.stdout.trim()} operations`}; ${cuts} truncations`);
    }
    console.log(`${died} of ${rounds} readers hit the window`);
  })();
}
