'use strict';
// What the commands do with a command line they cannot follow.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk } = require('./helpers');
const { runCommand } = require('./processes');

test('wrong command lines get the usage and exit code 2', async () => {
  // A third column is a message the command must give.
  const cases = [
    ['irsdk-sim', ['--bogus']],
    ['irsdk-sim', ['--cars', '0'], /--cars needs a whole number from 1 to 64, not "0"/],
    ['irsdk-sim', ['--cars', '65']],
    ['irsdk-sim', ['--cars', '-3'], /--cars needs a whole number from 1 to 64, not "-3"/],
    ['irsdk-sim', ['--hz', '-1'], /--hz needs a number from 1 to 1000, not "-1"/],
    ['irsdk-sim', ['--hz', 'fast']],
    ['irsdk-sim', ['--duration', '-1'], /--duration needs a number above 0 and at most 10000000, not "-1"/],
    ['irsdk-sim', ['--replay', 'x.gz', '--speed', '-2'], /--speed needs a number above 0 and at most 1000, not "-2"/],
    ['irsdk-sim', ['--loop']],
    ['irsdk-sim', ['--replay', 'x.gz', '--cars', '3']],
    ['irsdk-sim', ['extra']],
    ['irsdk-watch', ['--bogus']],
    ['irsdk-watch', ['--json']],
    ['irsdk-watch', ['--once', '--vars']],
    ['irsdk-watch', ['--cars', '3']],
    ['irsdk-watch', ['--interval', '0']],
    ['irsdk-watch', ['--interval', '-50'], /--interval needs a number from 20 to 60000, not "-50"/],
    ['irsdk-record', []],
    ['irsdk-record', ['--out', 'x.gz', '--duration', 'soon']],
    ['irsdk-send', ['pit.fuel'], /^irsdk-send: pit\.fuel needs litres: irsdk-send pit\.fuel litres\n/],
    ['irsdk-send', ['chat.begin', 'now'], /chat\.begin takes no arguments, not 1/],
    ['irsdk-send', ['camera.setState', 'uiHidden,bogus'], /not 'bogus'/],
  ];
  for (const [name, args, message] of cases) {
    const { code, stderr, stdout } = await runCommand(name, args);
    const line = `${name} ${args.join(' ')}`;
    assert.equal(code, 2, line);
    assert.match(stderr, new RegExp(`^${name}: [^]+?\\n\\nUsage: ${name}`), line);
    if (message) assert.match(stderr, message, line);
    assert.equal(stdout, '', line);
  }
  assert.equal(irsdk.getStatus().available, false, 'no command published anything');
});

test('irsdk-record checks --out before it waits for the simulator', async () => {
  irsdk.stop();
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-out-'));
  try {
    const cases = [
      [directory, /is a directory/],
      [path.join(directory, 'missing', 'x.gz'), /its folder does not exist/],
    ];
    for (const [out, message] of cases) {
      const { code, stderr } = await runCommand('irsdk-record', ['--out', out], { timeout: 10000 });
      assert.equal(code, 4, `${out}: ${stderr}`);
      assert.match(stderr, new RegExp(`cannot write ${out.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&')}: `));
      assert.match(stderr, message);
      assert.doesNotMatch(stderr, /waiting/);
    }
  } finally {
    fs.rmSync(directory, { recursive: true, force: true });
  }
});
