'use strict';
// The publisher add-on's errors: its table of codes is PUBLISH_ERRORS, and
// every wrong call is thrown with the usage code and the call's name.
require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');

const { native, PUBLISH_ERRORS } = require('../../lib/sim/publisher');

test('the add-on\'s error codes are the ones PUBLISH_ERRORS names', () => {
  assert.deepEqual({ ...native.errorCodes }, { ...PUBLISH_ERRORS });
});

test('a wrong call throws the usage code, naming the call', () => {
  const cases = [
    ['createBlock', () => native.createBlock(-1), /size must be a number of bytes/],
    ['createBlock', () => native.createBlock('64'), /size must be a number of bytes/],
    ['resizeBlock', () => native.resizeBlock(2 ** 31), /size must be a number of bytes/],
    ['resizeBlock', () => native.resizeBlock(64), /no block/],
    ['createEvent', () => native.createEvent(false, 'pulsed'), /kind must be 'auto', 'manual' or 'manualHeld'/],
    ['createEvent', () => native.createEvent(false, 1), /kind must be/],
  ];
  for (const [call, fn, message] of cases) {
    assert.throws(fn, (error) => {
      assert.equal(error.code, PUBLISH_ERRORS.usage, call);
      assert.ok(error.message.startsWith(`${call}: `), error.message);
      assert.match(error.message, message);
      return true;
    });
  }
});

test('a second event or command queue in one process is a wrong call', () => {
  for (const [create, remove, call] of [
    [() => native.createEvent(true), () => native.removeEvent(), 'createEvent'],
    [() => native.createCommandQueue(true), () => native.removeCommandQueue(), 'createCommandQueue'],
  ]) {
    create();
    try {
      assert.throws(create, { code: PUBLISH_ERRORS.usage, message: new RegExp(`^${call}: this process has `) });
    } finally {
      remove();
    }
  }
});
