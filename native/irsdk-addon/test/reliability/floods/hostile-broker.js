'use strict';
// A broker of hostile intent, enough of MQTT 3.1.1 to take a client's
// CONNECT and answer it, and then, once told to flood, to push one of two
// kinds of flood at every connection:
//   publishes  QoS 2 PUBLISH packets the client never subscribed to, each
//              with a new packet id and never a PUBREL;
//   oversized  one packet of the largest length MQTT can state (256 MiB),
//              its bytes coming as fast as the client reads them.
// It writes only as fast as the socket takes the bytes, so the flood costs
// the broker nothing but the client whatever it keeps.

const net = require('node:net');
const mqttPacket = require('mqtt-packet');

const MAX_PACKET_ID = 0xffff;
const CHUNK_BYTES = 64 * 1024;
// A PUBACK (type 4) of remaining length 268,435,455: four bytes of 0xff
// 0xff 0xff 0x7f.
const OVERSIZED_HEADER = Buffer.from([0x40, 0xff, 0xff, 0xff, 0x7f]);
const OVERSIZED_BYTES = 268435455;

// The bytes of one flood on one connection: next() gives the next buffer,
// or null once the flood is all sent.
const FLOODS = {
  publishes({ topic, payloadBytes }) {
    const payload = Buffer.alloc(payloadBytes, 0x61);
    let id = 0;
    return {
      next() {
        id = (id % MAX_PACKET_ID) + 1;
        return mqttPacket.generate({ cmd: 'publish', topic, payload, qos: 2, messageId: id, retain: false, dup: false });
      },
    };
  },
  oversized() {
    const zeros = Buffer.alloc(CHUNK_BYTES);
    let left = null;
    return {
      next() {
        if (left === null) {
          left = OVERSIZED_BYTES;
          return OVERSIZED_HEADER;
        }
        if (left === 0) return null;
        const chunk = left >= CHUNK_BYTES ? zeros : zeros.subarray(0, left);
        left -= chunk.length;
        return chunk;
      },
    };
  },
};

// Resolves to { url, stats, flood(), stop() }. stats: connections (CONNECTs
// answered), bytes pushed, dropped (connections the client closed while the
// flood was on).
async function startHostileBroker({ kind = 'publishes', topic = 'team/car42/flood', payloadBytes = 16384 } = {}) {
  const stats = { connections: 0, bytes: 0, dropped: 0 };
  // The connections whose CONNECT has been answered, each with its flood.
  const floods = new Map();
  let flooding = false;

  // Writes until the socket's buffer is full, then again once it drains.
  function pour(socket) {
    const flood = floods.get(socket);
    while (flooding && !socket.destroyed) {
      const bytes = flood.next();
      if (bytes === null) return;
      stats.bytes += bytes.length;
      if (!socket.write(bytes)) {
        socket.once('drain', () => pour(socket));
        return;
      }
    }
  }

  const server = net.createServer((socket) => {
    const parser = mqttPacket.parser();
    parser.on('packet', (packet) => {
      if (packet.cmd !== 'connect' || floods.has(socket)) return;
      floods.set(socket, FLOODS[kind]({ topic, payloadBytes }));
      stats.connections += 1;
      socket.write(mqttPacket.generate({ cmd: 'connack', returnCode: 0, sessionPresent: false }));
      pour(socket);
    });
    parser.on('error', () => socket.destroy());
    socket.on('data', (chunk) => parser.parse(chunk));
    socket.on('error', () => {});
    socket.on('close', () => {
      if (flooding && floods.has(socket)) stats.dropped += 1;
      floods.delete(socket);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  let closed = null;
  return {
    url: `mqtt://127.0.0.1:${server.address().port}`,
    stats,
    // Floods every connection, the ones open now and those to come.
    flood() {
      flooding = true;
      for (const socket of floods.keys()) pour(socket);
    },
    stop() {
      flooding = false;
      for (const socket of floods.keys()) socket.destroy();
      closed ??= new Promise((resolve) => server.close(() => resolve()));
      return closed;
    },
  };
}

module.exports = { startHostileBroker };
