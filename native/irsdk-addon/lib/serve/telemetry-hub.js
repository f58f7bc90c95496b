'use strict';
// The one poll of the module behind every client of the server and the
// relay: the poller's events (lib/poller.js) as messages. Each new frame is
// copied once into the poller's frame reader, from which each consumer
// decodes only the variables it wants; the session text is parsed once
// each time it changes; and the hub says when the simulator comes or goes.
//
// The module stays attached to a block until stop(), which detaches the
// whole process: the poller calls it when the simulator goes, so that a
// simulator started again is found under the same name.

const { EventEmitter } = require('node:events');
const { createPoller, DEFAULTS } = require('../poller');
const { parseSessionInfo } = require('../session-info');

function sessionMessage({ text, version }) {
  try {
    return { type: 'session', version, info: parseSessionInfo(text) };
  } catch (error) {
    return { type: 'session', version, info: null, error: error.message };
  }
}

const statusMessage = (connected) => ({ type: 'status', connected });

// Options: binding (the native module), waking ('event' or 'polling'), and
// the poller's timings.
// Events:
//   status  ({ type: 'status', connected })  the simulator came or went
//   session ({ type: 'session', version, info })  on connecting and each
//           time the text changes; info is null (with `error`) for a text
//           that does not parse
//   frame   ({ tick, readAt, tickRate })  a new frame is in hub.reader;
//           readAt is process.hrtime.bigint() just before the copy
//   error   (error)  a native call failed; the poll goes on
function createTelemetryHub(options = {}) {
  const { binding, ...settings } = options;
  const hub = new EventEmitter();
  const poller = createPoller({
    binding: binding ?? require('../load-binary').loadBinary('irsdk.node'),
    emitter: hub,
    ...settings,
    hooks: {
      connected: (status, emit) => emit('status', statusMessage(true)),
      disconnected: (reason, emit) => emit('status', statusMessage(false)),
      session(update, emit) {
        const message = sessionMessage(update);
        emit('session', message);
        return message;
      },
      frame: ({ tick, readAt, tickRate }, emit) => emit('frame', { tick, readAt, tickRate }),
    },
  });

  Object.defineProperties(hub, {
    reader: { value: poller.reader, enumerable: true },
    status: { get: () => statusMessage(poller.connected), enumerable: true },
    session: { get: () => poller.session, enumerable: true },
    // The poller's status: how the hub is woken ({ waking, reason? })
    // beside the block as it last looked.
    waking: { get: () => poller.status, enumerable: true },
  });
  hub.close = () => poller.close();
  return hub;
}

module.exports = { createTelemetryHub, DEFAULTS };
