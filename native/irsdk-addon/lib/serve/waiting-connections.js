'use strict';
// A cap on the HTTP connections that are waiting for a request to come in
// whole: new ones, and kept-alive ones between requests. Each holds a
// descriptor while it waits; past `max` of them, the one that has waited
// longest is dropped to make room. A page's request comes whole a moment
// after its connection, so a flood of requests that never end pushes out
// only its own connections, however fast it makes them.

function capWaitingConnections(httpServer, { max }) {
  // In the order they began to wait: the first is the oldest.
  const waiting = new Set();
  const wait = (socket) => {
    waiting.delete(socket);
    waiting.add(socket);
    if (waiting.size > max) {
      const [oldest] = waiting;
      waiting.delete(oldest);
      oldest.destroy();
    }
  };
  const busy = (socket) => waiting.delete(socket);

  httpServer.on('connection', (socket) => {
    wait(socket);
    socket.once('close', () => busy(socket));
  });
  httpServer.on('request', (request, response) => {
    busy(request.socket);
    response.once('finish', () => {
      if (!request.socket.destroyed) wait(request.socket);
    });
  });
  // A WebSocket (or its refusal) is the server's own to bound.
  httpServer.on('upgrade', (request, socket) => busy(socket));
}

module.exports = { capWaitingConnections };
