'use strict';
// What the relay takes from a broker, byte by byte: acknowledgements and
// pings pass, however the socket splits them; the first PUBLISH or packet
// over the limit is refused, found from its fixed header alone.

const test = require('node:test');
const assert = require('node:assert/strict');

const { createPacketGuard, MAX_PACKET_BYTES } = require('../../lib/serve/broker-guard');

const bytes = (...values) => Buffer.from(values.flat());
const CONNACK = [0x20, 0x02, 0x00, 0x00];
const PUBACK = [0x40, 0x02, 0x12, 0x34];
const PINGRESP = [0xd0, 0x00];
// A QoS 2 PUBLISH of topic "t", packet id 1, payload "x".
const PUBLISH = [0x34, 0x06, 0x00, 0x01, 0x74, 0x00, 0x01, 0x78];
// A PUBACK of the largest length MQTT can state, its body not yet come.
const HUGE = [0x40, 0xff, 0xff, 0xff, 0x7f];
// A remaining length whose fourth byte says a fifth follows.
const ENDLESS = [0x40, 0xff, 0xff, 0xff, 0xff, 0x01];

// The bytes split into chunks at each offset of `cuts`.
function split(buffer, cuts) {
  const edges = [0, ...cuts, buffer.length];
  return edges.slice(1).map((end, i) => buffer.subarray(edges[i], end));
}

// What the guard says of `chunks`, in turn: the first problem, or null.
function verdict(chunks, options) {
  const guard = createPacketGuard(options);
  for (const chunk of chunks) {
    const problem = guard.check(chunk);
    if (problem !== null) return problem;
  }
  return null;
}

test('acknowledgements and pings pass, in one chunk or split anywhere', () => {
  const stream = bytes(CONNACK, PUBACK, PINGRESP, PUBACK);
  assert.equal(verdict([stream]), null);
  for (let cut = 1; cut < stream.length; cut++) assert.equal(verdict(split(stream, [cut])), null, `cut at ${cut}`);
  assert.equal(verdict(split(stream, [...stream.keys()].slice(1))), null, 'a byte at a time');
  // A body that holds the PUBLISH type in its bytes is only a body.
  assert.equal(verdict([bytes(0x40, 0x02, 0x34, 0x34, PINGRESP)]), null);
});

test('a PUBLISH, an oversized packet and a length that does not end are refused at their header', () => {
  const cases = [
    ['a PUBLISH first', [bytes(PUBLISH)], /sent a PUBLISH/],
    ['a PUBLISH after acknowledgements', [bytes(CONNACK, PUBACK, PUBLISH)], /sent a PUBLISH/],
    ['only the first byte of a PUBLISH', [bytes(CONNACK), bytes(0x34)], /sent a PUBLISH/],
    ['a QoS 0 PUBLISH', [bytes(0x30, 0x04, 0x00, 0x01, 0x74, 0x78)], /sent a PUBLISH/],
    ['the largest length, before any of its body', [bytes(CONNACK, HUGE)], /a packet of 268435455 bytes, more than the relay takes \(65536\)/],
    ['its length split over two chunks', [bytes(0x40, 0xff, 0xff), bytes(0xff, 0x7f)], /a packet of 268435455 bytes/],
    ['one byte over the limit', [bytes(0x40, 0x81, 0x80, 0x04)], /a packet of 65537 bytes/],
    ['a length of five bytes', [bytes(ENDLESS)], /length does not end/],
  ];
  for (const [what, chunks, expected] of cases) assert.match(verdict(chunks) ?? 'passed', expected, what);
  // At the limit exactly: 65,536 bytes of body, in pieces.
  const atLimit = [bytes(0x40, 0x80, 0x80, 0x04), Buffer.alloc(MAX_PACKET_BYTES - 1000), Buffer.alloc(1000), bytes(PINGRESP)];
  assert.equal(verdict(atLimit), null, 'a packet of exactly the limit');
  assert.match(verdict([bytes(0x40, 0x03, 0, 0, 0)], { maxPacketBytes: 2 }), /a packet of 3 bytes, more than the relay takes \(2\)/);
});
