'use strict';
// Plays a simulator that rewrites texts in place, as the simulator does with
// its session text: the session region and the texts of record 0 alternate,
// as fast as they can, between two versions of equal byte length. Prints
// "ready" once the block exists; runs until its stdin ends.
const { publish } = require('../../lib/sim/publisher');
const { RECORD, NAME_WIDTH, DESCRIPTION_WIDTH, UNIT_WIDTH, recordOffset } = require('../../lib/block-layout');
const { SESSION_CHARACTERS, versions, description } = require('./text-rewrite-block');

const block = publish(description(), { replace: true });
const { plan, bytes } = block;
const record = recordOffset(plan, 0);
// [offset, the two versions]: a field keeps its zero byte at one place.
const regions = [
  // The session region ends where the text does: no zero byte after it.
  [plan.sessionInfoOffset, versions(SESSION_CHARACTERS).map((v) => v.subarray(0, v.length - 1))],
  [record + RECORD.name, versions(NAME_WIDTH / 2 - 1)],
  [record + RECORD.description, versions(DESCRIPTION_WIDTH / 2 - 1)],
  [record + RECORD.unit, versions(UNIT_WIDTH / 2 - 1)],
];

let stopped = false;
process.stdin.on('end', () => { stopped = true; });
process.stdin.resume();
process.stdout.write('ready\n');
let rewrites = 0;
(function loop() {
  // Bursts of rewrites between turns of the event loop, which notices stdin.
  for (let i = 0; i < 2000; i++, rewrites++) {
    for (const [offset, pair] of regions) pair[i & 1].copy(bytes, offset);
  }
  if (!stopped) setImmediate(loop);
  else {
    block.remove();
    process.stdout.write(`${JSON.stringify({ rewrites })}\n`);
  }
})();
