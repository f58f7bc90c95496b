'use strict';
// A watcher over the native module for dashboards: it polls on a timer in
// the caller's event loop, emits each new simulator frame once, emits the
// session text when it changes, and lets go of a block that has gone stale
// so that a restarted simulator is found again.
//
// The native module stays attached to a block until `stop`, and `stop`
// detaches every user of the module in the process, not just this watcher.

const { EventEmitter } = require('node:events');
const native = require('./load-binary').loadBinary('irsdk.node');
const { parseSessionInfo } = require('./session-info');

// While it is not connected the watcher only looks for a simulator, and
// does so less often: a timer firing every 8 ms costs more than the look.
const DEFAULTS = { intervalMs: 8, searchIntervalMs: 250, sessionIntervalMs: 1000, staleAfterMs: 2000 };
const NO_FRAME = Symbol('no frame');

function readOptions(options) {
  if (options !== undefined && (options === null || typeof options !== 'object')) {
    throw new TypeError('createWatcher options must be an object');
  }
  const chosen = { ...DEFAULTS };
  for (const name of Object.keys(DEFAULTS)) {
    const value = options?.[name];
    if (value === undefined) continue;
    if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) {
      throw new RangeError(`createWatcher: ${name} must be a positive number of milliseconds`);
    }
    chosen[name] = value;
  }
  return chosen;
}

const now = () => performance.now();

function sessionEvent(text) {
  try {
    return { text, info: parseSessionInfo(text), error: null };
  } catch (error) {
    return { text, info: null, error };
  }
}

// Events:
//   connected     (status)            the block says it is connected; one that
//                                     went stale, once its SessionTime moves
//   disconnected  ({ reason })        'notConnected', 'stale' or 'unavailable'
//   snapshot      (snapshot)          once per new frame (a new SessionTime)
//   session       ({ text, info, error })  the text when it changed; info is
//                                     the parsed object, or null with the
//                                     parse error in `error`
//   error         (error)             a native call threw; the watcher goes on.
//                                     Only emitted when someone listens.
function createWatcher(options) {
  const { intervalMs, searchIntervalMs, sessionIntervalMs, staleAfterMs } = readOptions(options);
  const watcher = new EventEmitter();
  let closed = false;
  let connected = false;
  // Our view of the attachment: when it began, and when SessionTime last
  // moved on it.
  let attached = false;
  let attachedAt = 0;
  let lastTime = NO_FRAME;
  let movedAt = 0;
  // SessionTime at which a block was declared stale: the same block is
  // taken up again only once its time moves on.
  let staleTime = NO_FRAME;
  let emittedTime = NO_FRAME;
  let sessionText = null;
  let sessionCheckedAt = -Infinity;

  function detach() {
    native.stop();
    attached = false;
    lastTime = NO_FRAME;
  }

  // Events wait until the poll's native calls are done, so that an error
  // thrown by a listener reaches the caller's loop as it is and is never
  // taken for a failing native call.
  const pending = [];
  function emit(name, value) {
    pending.push(name, value);
  }

  function disconnect(reason) {
    connected = false;
    emittedTime = NO_FRAME;
    sessionText = null;
    emit('disconnected', { reason });
  }

  // Reads the newest frame; returns false when the poll should end here.
  function checkFrame(status) {
    const snapshot = native.getSnapshot();
    const time = snapshot.data.SessionTime;
    const t = now();
    if (!Object.is(time, lastTime)) {
      lastTime = time;
      movedAt = t;
    }
    const frozen = t - movedAt >= staleAfterMs;
    if (!connected) {
      if (Object.is(time, staleTime)) {
        if (frozen) detach();
        return false;
      }
      connected = true;
      staleTime = NO_FRAME;
      sessionCheckedAt = -Infinity;
      emit('connected', status);
      // The session text first, so the first frame finds the names.
      checkSession();
    } else if (Object.is(time, emittedTime) && frozen) {
      staleTime = time;
      detach();
      disconnect('stale');
      return false;
    }
    if (Object.is(time, emittedTime)) return true;
    emittedTime = time;
    emit('snapshot', snapshot);
    return true;
  }

  // Returns whether a new text was emitted.
  function checkSession() {
    const t = now();
    if (t - sessionCheckedAt < sessionIntervalMs) return false;
    sessionCheckedAt = t;
    const text = native.getSessionInfo();
    if (text === '' || text === sessionText) return false;
    sessionText = text;
    emit('session', sessionEvent(text));
    return true;
  }

  function step() {
    const status = native.getStatus();
    if (!status.available) {
      attached = false;
      if (connected) disconnect('unavailable');
      return;
    }
    if (!attached) {
      attached = true;
      attachedAt = now();
      movedAt = attachedAt;
    }
    if (!status.connected) {
      if (connected) {
        detach();
        disconnect('notConnected');
      } else if (now() - attachedAt >= staleAfterMs) {
        // Let go now and then, so a new block under the name is found.
        detach();
      }
      return;
    }
    if (!checkFrame(status)) return;
    // Reading and parsing a long text takes a while; look for a frame
    // that arrived meanwhile before this poll ends.
    if (checkSession()) checkFrame(status);
  }

  function poll() {
    if (closed) return;
    try {
      pollOnce();
    } finally {
      // Re-armed even when a listener throws, so the watcher goes on.
      if (!closed) timer = setTimeout(poll, connected ? intervalMs : searchIntervalMs);
    }
  }

  function pollOnce() {
    pending.length = 0;
    try {
      step();
    } catch (error) {
      // A native call failed; the next poll tries again.
      if (watcher.listenerCount('error') > 0) emit('error', error);
    }
    // A listener may close the watcher: nothing is emitted after that.
    for (let i = 0; i < pending.length && !closed; i += 2) watcher.emit(pending[i], pending[i + 1]);
  }

  // The first look comes at once, after the caller has added listeners.
  let timer = setTimeout(poll, 0);

  watcher.close = function close() {
    if (closed) return;
    closed = true;
    clearTimeout(timer);
  };
  Object.defineProperty(watcher, 'connected', { get: () => connected, enumerable: true });
  return watcher;
}

module.exports = { createWatcher, DEFAULTS };
