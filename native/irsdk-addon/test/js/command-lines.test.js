'use strict';
// What the commands do with a command line they cannot follow.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { irsdk } = require('./helpers');
const { runCommand } = require('./processes');
const { parseCommandLine, UsageError } = require('../../lib/cli/command-line');

// Flags of every kind the commands use.
const FLAGS = {
  hz: { type: 'number', above: 0, max: 1000 },
  cars: { type: 'number', min: 1, max: 64, integer: true },
  vars: { type: 'list', example: 'Speed,RPM' },
  out: { type: 'string', short: 'o' },
  origin: { type: 'string', multiple: true },
  quiet: { type: 'boolean' },
};

test('the flag reader gives numbers, comma lists and words as the commands take them', () => {
  // argv, positionals ('none', 'any' or 'words'), what it reads.
  const cases = [
    [[], 'none', { values: {}, positionals: [] }],
    [['--hz', '30', '--cars=12', '--quiet'], 'none', { values: { hz: 30, cars: 12, quiet: true }, positionals: [] }],
    [['--hz', ' 0.5 '], 'none', { values: { hz: 0.5 }, positionals: [] }],
    // A comma list is trimmed and loses its empty items.
    [['--vars', ' Speed, RPM,,Gear,'], 'none', { values: { vars: ['Speed', 'RPM', 'Gear'] }, positionals: [] }],
    [['--vars', 'Speed'], 'none', { values: { vars: ['Speed'] }, positionals: [] }],
    [['--origin', 'http://a', '--origin', 'http://b'], 'none', { values: { origin: ['http://a', 'http://b'] }, positionals: [] }],
    [['-o', 'x.gz'], 'none', { values: { out: 'x.gz' }, positionals: [] }],
    [['csv', 'f.ibt', '--vars', 'Lap'], 'any', { values: { vars: ['Lap'] }, positionals: ['csv', 'f.ibt'] }],
    // A command's own words start at the first word that is no flag or a
    // flag's value, and are left as they are: a negative number, a flag.
    [['--quiet', 'replay.setSpeed', '-4', '--hz'], 'words', { values: { quiet: true }, positionals: ['replay.setSpeed', '-4', '--hz'] }],
    [['-o', '-', 'word'], 'words', { values: { out: '-' }, positionals: ['word'] }],
    [['--out', 'x', '--', '--quiet'], 'words', { values: { out: 'x' }, positionals: ['--quiet'] }],
    // Help goes before every check.
    [['--cars', '0', '-h'], 'none', { help: true }],
    [['--help'], 'words', { help: true }],
  ];
  for (const [argv, positionals, expected] of cases) {
    assert.deepEqual(parseCommandLine(argv, { flags: FLAGS, positionals }), expected, `${positionals}: ${argv.join(' ')}`);
  }
});

test('the flag reader refuses what a command cannot follow, naming the flag and the rule', () => {
  const cases = [
    [['--hz', '0'], 'none', /^--hz needs a number above 0 and at most 1000, not "0"$/],
    [['--hz', '-1'], 'none', /^--hz needs a number above 0 and at most 1000, not "-1"$/],
    [['--hz', 'Infinity'], 'none', /--hz needs a number/],
    [['--hz', ''], 'none', /--hz needs a number/],
    [['--cars', '1.5'], 'none', /^--cars needs a whole number from 1 to 64, not "1\.5"$/],
    [['--cars', '65'], 'none', /from 1 to 64, not "65"/],
    [['--vars', ' , '], 'none', /^--vars needs a comma list such as Speed,RPM, not " , "$/],
    [['--vars', ''], 'none', /--vars needs a comma list/],
    [['--bogus'], 'none', /bogus/],
    [['--quiet=yes'], 'none', /quiet/],
    [['--out'], 'none', /out/],
    [['word'], 'none', /word/],
    [['--hz', 'fast', 'pit.fuel'], 'words', /--hz needs a number/],
  ];
  for (const [argv, positionals, message] of cases) {
    assert.throws(() => parseCommandLine(argv, { flags: FLAGS, positionals }),
      (error) => error instanceof UsageError && message.test(error.message), `${positionals}: ${argv.join(' ')}`);
  }
});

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
    ['irsdk-send', [], /name a command/],
    ['irsdk-send', ['--list', 'pit.fuel'], /--list takes nothing more/],
    ['irsdk-send', ['--raw', '9'], /--raw takes a code and one to three arguments/],
    ['irsdk-send', ['--raw', '9', 'two'], /arg1/],
    ['irsdk-ibt', ['csv', 'x.ibt', '--vars', ','], /--vars needs a comma list such as A,B,C, not ","/],
    ['irsdk-ibt', ['--laps'], /laps/],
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

test('every command prints its usage for -h and --help and exits 0', async () => {
  const names = ['irsdk-watch', 'irsdk-sim', 'irsdk-record', 'irsdk-send', 'irsdk-serve', 'irsdk-ibt'];
  const runs = names.flatMap((name) => [['-h'], ['--help']].map((args) => [name, args]));
  const results = await Promise.all(runs.map(([name, args]) => runCommand(name, args)));
  for (const [i, [name, args]] of runs.entries()) {
    const { code, stdout, stderr } = results[i];
    assert.equal(code, 0, `${name} ${args}: ${stderr}`);
    assert.match(stdout, new RegExp(`^Usage: ${name} `), `${name} ${args}`);
    assert.match(stdout, /-h, --help +show this help/, `${name} ${args}`);
    assert.equal(stderr, '', `${name} ${args}`);
  }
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
