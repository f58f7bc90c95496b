'use strict';
// irsdk-send's command line read into each helper's arguments, and the
// words it says it sent; the commands themselves are in commands.test.js.
const test = require('node:test');
const assert = require('node:assert/strict');

const { irsdk } = require('./helpers');
const { HELPER_CASES, RAW_CASES, callHelper } = require('./fixtures/command-cases');
const { createCommands, helperNames } = require('../../lib/commands');
const { encodeCommand } = require('../../lib/command-words');
const { UsageError } = require('../../lib/cli/command-line');
const { HELPER_ARGUMENTS, helperArguments, argumentWords } = require('../../lib/cli/send-arguments');

// Calls that have no command line: an empty list of state names (0 clears
// every bit), and pit.fuel without litres, which the command line refuses.
const NO_COMMAND_LINE = (helper, args) =>
  (helper === 'camera.setState' && Array.isArray(args[0]) && args[0].length === 0) ||
  (helper === 'pit.fuel' && args.length === 0);

test('every helper call is read back from the words irsdk-send prints for it', () => {
  const helpers = helperNames(irsdk.commands);
  for (const name of Object.keys(HELPER_ARGUMENTS)) assert.ok(helpers.includes(name), `${name} is a helper`);
  const cases = HELPER_CASES.filter(({ helper, args }) => !NO_COMMAND_LINE(helper, args));
  // Every helper, so that one whose arguments the table lacks is refused here.
  assert.deepEqual([...new Set(cases.map((c) => c.helper))].sort(), helpers.sort());
  for (const { helper, args } of cases) {
    const words = argumentWords(args);
    assert.deepEqual(helperArguments(helper, words), args, `${helper} ${words.join(' ')}`);
  }
});

test('command lines are read into the arguments a user means', () => {
  const cases = [
    ['camera.setState', ['uiHidden'], ['uiHidden']],
    ['camera.setState', ['uiHidden,'], ['uiHidden']],
    ['camera.setState', ['uiHidden,autoShotSelection'], [['uiHidden', 'autoShotSelection']]],
    ['camera.setState', ['uiHidden', 'autoShotSelection'], [['uiHidden', 'autoShotSelection']]],
    ['camera.setState', ['uiHidden,', 'autoShotSelection,mouseAimMode'], [['uiHidden', 'autoShotSelection', 'mouseAimMode']]],
    ['camera.setState', ['0x18'], [0x18]],
    ['camera.setState', ['0'], [0]],
    ['replay.setSpeed', ['slowMotion=true', '4'], [4, { slowMotion: true }]],
    ['replay.setSpeed', ['4'], [4]],
    ['replay.setPosition', ['120'], [120]],
    ['replay.setPosition', ['120', 'end'], [120, 'end']],
    ['pit.tyres', [], []],
    ['pit.fuel', ['0'], [0]],
    ['camera.switchToCar', ['leader', '3', '1'], ['leader', 3, 1]],
  ];
  for (const [helper, words, args] of cases) {
    assert.deepEqual(helperArguments(helper, words), args, `${helper} ${words.join(' ')}`);
  }
});

test('a missing or extra argument or an option the helper lacks is a usage error naming what it takes', () => {
  const cases = [
    ['pit.fuel', [], /^pit\.fuel needs litres: irsdk-send pit\.fuel litres$/],
    ['camera.switchToCar', ['leader', '3'], /needs camera: irsdk-send camera\.switchToCar car group camera$/],
    ['camera.switchToPosition', [], /needs position, group, camera/],
    ['replay.searchSessionTime', ['1'], /needs milliseconds/],
    ['replay.setSpeed', ['slowMotion=true'], /needs speed/],
    ['camera.setState', [], /needs state: irsdk-send camera\.setState state\.\.\.$/],
    ['camera.setState', [','], /needs state/],
    ['pit.clearAll', ['3'], /^pit\.clearAll takes no arguments, not 1/],
    ['pit.fuel', ['40', '2'], /^pit\.fuel takes at most 1, not 2/],
    ['replay.setPosition', ['1', 'end', 'x'], /takes at most 2, not 3/],
    ['pit.fuel', ['litres=40'], /^pit\.fuel takes no key=value options/],
    ['replay.setSpeed', ['2', 'slow=true'], /^replay\.setSpeed takes slowMotion, not slow: .*\[slowMotion=VALUE\]$/],
    ['pit.tyres', ['front=180', 'lf=180'], /^pit\.tyres takes lf, rf, lr, rr, not front/],
  ];
  for (const [helper, words, message] of cases) {
    assert.throws(() => helperArguments(helper, words), (error) => error instanceof UsageError && message.test(error.message),
      `${helper} ${words.join(' ')}`);
  }
});

test('the words irsdk-send prints are those broadcast packs, for every helper', () => {
  for (const { args, sent } of RAW_CASES) assert.deepEqual(encodeCommand(...args), sent, `broadcast(${args})`);
  for (const { helper, args, sent } of HELPER_CASES) {
    const words = [];
    const commands = createCommands({
      broadcast: (...message) => {
        words.push(encodeCommand(...message));
        return { success: true };
      },
    });
    assert.deepEqual(callHelper(commands, helper, args), { success: true });
    assert.deepEqual(words, sent, `${helper}(${JSON.stringify(args).slice(1, -1)})`);
  }
});
