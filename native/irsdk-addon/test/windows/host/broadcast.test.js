'use strict';
// The command broadcast as the simulator receives it: another process owns
// a top-level window that records every message, and each helper's words
// must reach it exactly. The Windows leg builds that receiver beside this
// file and runs this under node.exe and under the renamed host.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const irsdk = require('../../../index.js');
const { publish } = require('../../../lib/sim/publisher');
const { waitFor } = require('../../js/processes');
const { HELPER_CASES, RAW_CASES, callHelper } = require('../../js/fixtures/command-cases');

const receiverProgram = path.join(__dirname, 'broadcast_receiver.exe');
const skip = process.platform !== 'win32' || !fs.existsSync(receiverProgram)
  ? 'needs Windows and the receiver the Windows leg builds' : false;

const recorded = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'latin1').split(/\r?\n/).filter(Boolean) : []);

// WPARAM is unsigned and LPARAM signed: a 32-bit word widens accordingly.
const widened = ([wParam, lParam]) => [BigInt(wParam), BigInt.asUintN(64, BigInt.asIntN(32, BigInt(lParam)))];

test('every helper\'s words reach a window of another process exactly', { skip }, async (t) => {
  const file = path.join(os.tmpdir(), `irsdk-broadcast-${process.pid}.txt`);
  const receiver = spawn(receiverProgram, [file, '60'], { stdio: 'ignore' });
  t.after(() => {
    receiver.kill();
    fs.rmSync(file, { force: true });
  });
  await waitFor(() => recorded(file)[0] === 'ready', { what: 'the receiver', timeout: 20000 });

  irsdk.stop();
  const block = publish({ status: 1, variables: [{ name: 'Lap', type: 'int', value: 1 }] });
  try {
    const expected = [];
    for (const { helper, args, sent } of HELPER_CASES) {
      assert.deepEqual(callHelper(irsdk.commands, helper, args), { success: true }, helper);
      expected.push(...sent);
    }
    for (const { args, sent } of RAW_CASES) {
      assert.deepEqual(irsdk.broadcast(...args), { success: true }, `broadcast(${args})`);
      expected.push(sent);
    }
    await waitFor(() => recorded(file).length > expected.length, {
      what: `${expected.length} messages (${recorded(file).length - 1} so far)`, timeout: 20000,
    });
    const received = recorded(file).slice(1).map((line) => line.split(' ').map((hex) => BigInt(`0x${hex}`)));
    assert.deepEqual(received, expected.map(widened));
  } finally {
    irsdk.stop();
    block.remove();
  }
});
