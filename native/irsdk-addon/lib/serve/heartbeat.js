'use strict';
// Keeps the server's client slots for clients that use them. Every
// `intervalMs` each client is pinged; one that has not answered the last
// ping by then is gone (vanished, or no longer reading) and is terminated.
// While the simulator sends frames, a client that has been sent no frame
// and has sent no message for `idleMs` (it asked for a rate of almost
// nothing) is closed with 1008; while there are no frames, every client is
// waiting for the simulator and none counts as idle.

const IDLE_CLOSE = 1008;

// `clients` is the server's set of { ws, answered, activeAt } (activeAt:
// performance.now() of its last frame or message, which the server keeps).
function startHeartbeat({ clients, intervalMs, idleMs }) {
  let liveSince = null;
  const reason = `idle: no frame or message for ${idleMs / 1000} s`;
  const timer = setInterval(() => {
    const now = performance.now();
    for (const client of clients) {
      const { ws } = client;
      if (ws.readyState !== ws.OPEN) continue;
      if (!client.answered) {
        ws.terminate();
      } else if (liveSince !== null && now - Math.max(client.activeAt, liveSince) > idleMs) {
        ws.close(IDLE_CLOSE, reason);
      } else {
        client.answered = false;
        ws.ping();
      }
    }
  }, intervalMs);
  return {
    // Each client gets a full `idleMs` from when frames begin.
    live(connected) {
      liveSince = connected ? performance.now() : null;
    },
    watch(client) {
      client.answered = true;
      client.activeAt = performance.now();
      client.ws.on('pong', () => {
        client.answered = true;
      });
    },
    stop: () => clearInterval(timer),
  };
}

module.exports = { startHeartbeat };
