'use strict';
// What the relay lets a broker send it. The relay subscribes to nothing, so
// a broker has only acknowledgements and pings for it, a few bytes each. A
// PUBLISH is a protocol error: the mqtt client would keep each QoS 2 one
// until its PUBREL, which a hostile broker never sends, and the client's
// parser keeps a packet's bytes until the whole packet has come, up to
// 256 MiB. So the guard reads each packet's fixed header as the bytes
// arrive, before the parser keeps them, and the relay drops the connection
// at the first PUBLISH or oversized packet.

// Far above any packet a broker owes a publisher: a CONNACK, PUBACK or
// DISCONNECT with MQTT 5 properties is some hundred bytes.
const MAX_PACKET_BYTES = 64 * 1024;
const PUBLISH = 3;
const MAX_LENGTH_BYTES = 4;

// A reader of one connection's bytes: check(chunk) is null while they are
// acceptable, else what is wrong.
function createPacketGuard({ maxPacketBytes = MAX_PACKET_BYTES } = {}) {
  let state = 'header';
  let length = 0;
  let lengthBytes = 0;
  let remaining = 0;
  return {
    check(chunk) {
      let i = 0;
      while (i < chunk.length) {
        if (state === 'body') {
          const taken = Math.min(remaining, chunk.length - i);
          remaining -= taken;
          i += taken;
          if (remaining === 0) state = 'header';
          continue;
        }
        const byte = chunk[i++];
        if (state === 'header') {
          if (byte >> 4 === PUBLISH) return 'the broker sent a PUBLISH, but the relay subscribes to nothing';
          state = 'length';
          length = 0;
          lengthBytes = 0;
          continue;
        }
        // The remaining length: seven bits a byte, least significant first.
        length += (byte & 0x7f) * 128 ** lengthBytes;
        lengthBytes += 1;
        if (byte & 0x80) {
          if (lengthBytes === MAX_LENGTH_BYTES) return 'the broker sent a packet whose length does not end';
          continue;
        }
        if (length > maxPacketBytes) return `the broker sent a packet of ${length} bytes, more than the relay takes (${maxPacketBytes})`;
        remaining = length;
        state = remaining === 0 ? 'header' : 'body';
      }
      return null;
    },
  };
}

// Guards every connection `client` (an mqtt client) makes, before any byte
// of the broker's has come; `onRefused(message)` is called once for each
// connection dropped.
function guardBrokerConnections(client, onRefused) {
  let refused = null;
  const guarded = new WeakSet();
  const guard = (stream) => {
    if (guarded.has(stream)) return;
    guarded.add(stream);
    const packets = createPacketGuard();
    // Ahead of the client's own parser, which still gets the chunk that
    // held the fault (at most one read of the socket) but no other.
    stream.prependListener('data', (chunk) => {
      if (refused === stream) return;
      const problem = packets.check(chunk);
      if (problem === null) return;
      refused = stream;
      stream.destroy();
      onRefused(`${problem}; connection dropped`);
    });
  };
  // mqtt.connect opened the first connection before it returned (its
  // stream has read nothing yet); each later one sends a CONNECT first.
  if (client.stream) guard(client.stream);
  client.on('packetsend', (packet) => {
    if (packet.cmd === 'connect') guard(client.stream);
  });
  // Errors that the rest of that chunk causes on the dropped connection
  // (acknowledgements written to it) are that connection's, said already.
  return { refusing: () => refused !== null && refused === client.stream };
}

module.exports = { createPacketGuard, guardBrokerConnections, MAX_PACKET_BYTES };
