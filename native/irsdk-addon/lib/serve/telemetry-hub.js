'use strict';
// The one poll of the module behind every client of the server and the
// relay. Each new frame is copied once into a shared frame reader, from
// which each consumer decodes only the variables it wants; the session
// text is read and parsed once each time its counter moves; and the hub
// says when the simulator comes or goes.
//
// The module stays attached to a block until stop(), which detaches the
// whole process: the hub calls it when the simulator goes, so that a
// simulator started again is found under the same name.

const { EventEmitter } = require('node:events');
const { createFrameReader } = require('../frame');
const { parseSessionInfo } = require('../session-info');

// After a frame, the next look comes a little before the next frame is
// due and then every millisecond until it is there, so that a frame waits
// about a millisecond for us at the cost of some three looks per frame; a
// frame much later than due (a paused simulator) is looked for every
// `intervalMs`. While nothing is connected we only look now and then. The
// connected flag is read every `statusIntervalMs` while frames come.
const DEFAULTS = { intervalMs: 4, searchIntervalMs: 250, staleAfterMs: 2000, statusIntervalMs: 100 };
const DEFAULT_TICK_RATE = 60;
const EARLY_MS = 1.5;
const CLOSE_LOOKS = 6;

function sessionMessage(version, text) {
  try {
    return { type: 'session', version, info: parseSessionInfo(text) };
  } catch (error) {
    return { type: 'session', version, info: null, error: error.message };
  }
}

// Events:
//   status  ({ type: 'status', connected })  the simulator came or went
//   session ({ type: 'session', version, info })  on connecting and each
//           time the counter moves; info is null (with `error`) for a text
//           that does not parse
//   frame   ({ tick, readAt, tickRate })  a new frame is in hub.reader;
//           readAt is process.hrtime.bigint() just before the copy
//   error   (error)  a native call failed; the poll goes on
function createTelemetryHub(options = {}) {
  const settings = { ...DEFAULTS, ...options };
  const native = settings.binding ?? require('../load-binary').loadBinary('irsdk.node');
  const reader = createFrameReader({ binding: native });
  const hub = new EventEmitter();
  let connected = false;
  let session = null;
  let sessionVersion = null;
  let lastTick = null;
  let movedAt = 0;
  let staleTick = null;
  let attachedAt = null;
  let closed = false;
  let timer = null;
  let statusAt = -Infinity;
  let frameAt = -Infinity;
  let looks = 0;

  const now = () => performance.now();

  function detach() {
    native.stop();
    attachedAt = null;
    lastTick = null;
  }

  function setConnected(value) {
    connected = value;
    if (!value) {
      session = null;
      sessionVersion = null;
    }
    hub.emit('status', hub.status);
  }

  function checkSession() {
    const version = native.getSessionInfoVersion();
    if (version === null || version === sessionVersion) return;
    const text = native.getSessionInfo();
    sessionVersion = version;
    if (text === '') return;
    session = sessionMessage(version, text);
    hub.emit('session', session);
  }

  // One look at the module; returns whether the simulator is connected.
  function step() {
    if (!connected || now() - statusAt >= settings.statusIntervalMs) {
      statusAt = now();
      if (!checkStatus()) return false;
    }
    return checkFrame();
  }

  // Returns false when there is no connected simulator to read.
  function checkStatus() {
    const status = native.getStatus();
    if (!status.connected) {
      if (connected) {
        detach();
        setConnected(false);
      } else if (status.available) {
        // A block that never connects may be an old one whose name now
        // belongs to a new block: let go now and then.
        attachedAt ??= now();
        if (now() - attachedAt >= settings.staleAfterMs) detach();
      }
      return false;
    }
    return true;
  }

  function checkFrame() {
    const readAt = process.hrtime.bigint();
    const frame = reader.read();
    if (frame === null) return connected;
    const t = now();
    attachedAt ??= t;
    if (frame.tick !== lastTick) {
      lastTick = frame.tick;
      movedAt = t;
    }
    if (!connected) {
      // A block we gave up on as frozen is taken up again once it moves.
      if (frame.tick === staleTick) {
        if (t - attachedAt >= settings.staleAfterMs) detach();
        return false;
      }
      staleTick = null;
      setConnected(true);
    } else if (t - movedAt >= settings.staleAfterMs) {
      // Connected by its flag but frozen: the simulator hangs or died
      // without clearing the flag.
      staleTick = frame.tick;
      detach();
      setConnected(false);
      return false;
    }
    if (movedAt === t) {
      frameAt = t;
      looks = 0;
      // The session first, so that a frame's consumers know its cars.
      checkSession();
      hub.emit('frame', { tick: frame.tick, readAt, tickRate: tickRate() });
    }
    return true;
  }

  const tickRate = () => reader.layout?.tickRate || DEFAULT_TICK_RATE;

  function nextLook(live) {
    if (!live) return settings.searchIntervalMs;
    looks += 1;
    if (looks > CLOSE_LOOKS) return settings.intervalMs;
    const due = frameAt + 1000 / tickRate() - EARLY_MS - now();
    return due > 1 ? due : 1;
  }

  function poll() {
    timer = null;
    if (closed) return;
    let live = connected;
    try {
      live = step();
    } catch (error) {
      if (hub.listenerCount('error') > 0) hub.emit('error', error);
    }
    if (!closed) timer = setTimeout(poll, nextLook(live));
  }

  timer = setTimeout(poll, 0);

  Object.defineProperties(hub, {
    reader: { value: reader, enumerable: true },
    status: { get: () => ({ type: 'status', connected }), enumerable: true },
    session: { get: () => session, enumerable: true },
  });
  hub.close = () => {
    closed = true;
    if (timer) clearTimeout(timer);
    timer = null;
  };
  return hub;
}

module.exports = { createTelemetryHub, DEFAULTS };
