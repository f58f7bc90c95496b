'use strict';
// The relay's throttle for large messages: at most one per interval, the
// newest when due, nothing after close().

const test = require('node:test');
const assert = require('node:assert/strict');

const { createThrottle } = require('../../lib/serve/throttle');
const { delay } = require('./helpers');

test('one message per interval, the newest of those offered within it', async () => {
  const sent = [];
  const throttle = createThrottle({ everyMs: 200, send: (message) => sent.push(message) });
  throttle.offer('a');
  assert.deepEqual(sent, ['a'], 'the first goes at once');
  throttle.offer('b');
  throttle.offer('c');
  assert.deepEqual(sent, ['a']);
  assert.equal(throttle.waiting, 'c', 'the newest waits, replacing the one before');
  await delay(300);
  assert.deepEqual(sent, ['a', 'c']);
  assert.equal(throttle.waiting, undefined);
  throttle.offer('d');
  assert.deepEqual(sent, ['a', 'c'], 'within the interval of the last one sent, it waits');
  throttle.close();
  await delay(300);
  assert.deepEqual(sent, ['a', 'c'], 'close drops what waits');
});

test('an interval of 0 sends each message as it is offered', () => {
  const sent = [];
  const throttle = createThrottle({ everyMs: 0, send: (message) => sent.push(message) });
  for (const message of ['a', 'b', 'c']) throttle.offer(message);
  assert.deepEqual(sent, ['a', 'b', 'c']);
});
