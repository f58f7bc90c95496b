'use strict';
// A watcher over the native module for dashboards: it polls on a timer in
// the caller's event loop, emits each new simulator frame once, emits the
// session text when it changes, and lets go of a block that has gone stale
// so that a restarted simulator is found again.
//
// The native module stays attached to a block until `stop`, and `stop`
// detaches every user of the module in the process, not just this watcher.

const { EventEmitter } = require('node:events');
const { parseSessionInfo } = require('./session-info');
const { createFrameReader } = require('./frame');
const { splitRaceOption, attachRaceModel } = require('./race/watcher-race');

// While it is not connected the watcher only looks for a simulator, and
// does so less often: a timer firing every 8 ms costs more than the look.
const DEFAULTS = { intervalMs: 8, searchIntervalMs: 250, sessionIntervalMs: 1000, staleAfterMs: 2000 };
const NO_FRAME = Symbol('no frame');

function readOptions(options) {
  if (options !== undefined && (options === null || typeof options !== 'object')) {
    throw new TypeError('createWatcher options must be an object');
  }
  const { variables, frames = false } = options ?? {};
  if (variables !== undefined && !(Array.isArray(variables) && variables.every((name) => typeof name === 'string'))) {
    throw new TypeError('createWatcher: variables must be an array of variable names');
  }
  if (typeof frames !== 'boolean') throw new TypeError('createWatcher: frames must be true or false');
  const binding = options?.binding;
  if (binding !== undefined && typeof binding?.getStatus !== 'function') {
    throw new TypeError('createWatcher: binding must be the native module');
  }
  const chosen = { ...DEFAULTS, variables, frames, binding };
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

function sessionEvent(text, version) {
  try {
    return { text, info: parseSessionInfo(text), error: null, version };
  } catch (error) {
    return { text, info: null, error, version };
  }
}

// Events:
//   connected     (status)            the block says it is connected; one that
//                                     went stale, once its SessionTime moves
//   disconnected  ({ reason })        'notConnected', 'stale' or 'unavailable'
//   snapshot      (snapshot)          once per new frame (a new SessionTime)
//   telemetry     ({ tick, values })  with `variables`: once per new frame,
//                                     those variables, all from its tick
//   frame         ({ tick, bytes, layout })  with `frames: true`: once per
//                                     new frame, a copy of its data buffer
//                                     and the layout to decode it
//   session       ({ text, info, error, version })  the text when its
//                                     counter moved and it changed; info is
//                                     the parsed object, or null with the
//                                     parse error in `error`
//   error         (error)             a native call threw; the watcher goes on.
//                                     Only emitted when someone listens.
//   lap, pit, flags, incident         with `race: true`: the race model's
//                                     events, fed by the telemetry and
//                                     session events (lib/race/watcher-race.js)
//
// `binding` is the native module to poll (the package's own by default).
// With `variables` or `frames`, each frame is one readFrame copy, and its
// SessionTime marks it new; otherwise getSnapshot's does.
function createWatcher(givenOptions) {
  const { race, options } = splitRaceOption(givenOptions);
  const { intervalMs, searchIntervalMs, sessionIntervalMs, staleAfterMs, variables, frames, binding } = readOptions(options);
  const native = binding ?? require('./load-binary').loadBinary('irsdk.node');
  const reader = variables !== undefined || frames ? createFrameReader({ binding: native }) : null;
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
  let sessionVersion = NO_FRAME;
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
    sessionVersion = NO_FRAME;
    emit('disconnected', { reason });
  }

  // The newest frame and its SessionTime, or null when none could be read.
  function readNewest() {
    if (reader === null) {
      const snapshot = native.getSnapshot();
      return { time: snapshot.data.SessionTime, snapshot };
    }
    if (reader.read() === null) return null;
    return { time: reader.get('SessionTime'), snapshot: null };
  }

  function emitFrame(snapshot) {
    if (snapshot !== null) emit('snapshot', snapshot);
    else if (watcher.listenerCount('snapshot') > 0) emit('snapshot', native.getSnapshot());
    if (reader === null) return;
    const { tick } = reader.frame;
    if (variables !== undefined) emit('telemetry', { tick, values: reader.values(variables) });
    // A copy: the reader's buffer is overwritten by the next read.
    if (frames) emit('frame', { tick, bytes: reader.bytes.slice(), layout: reader.layout });
  }

  // Reads the newest frame; returns false when the poll should end here.
  function checkFrame(status) {
    const newest = readNewest();
    if (newest === null) return true;
    const { time, snapshot } = newest;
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
      sessionVersion = NO_FRAME;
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
    emitFrame(snapshot);
    return true;
  }

  // Whether the text may have changed: its counter moved (checked every
  // poll, it is one number), or, with a module that has no counter, a
  // sessionIntervalMs has passed.
  function sessionMayHaveChanged() {
    if (typeof native.getSessionInfoVersion === 'function') {
      const version = native.getSessionInfoVersion();
      if (Object.is(version, sessionVersion)) return false;
      sessionVersion = version;
      return true;
    }
    const t = now();
    if (t - sessionCheckedAt < sessionIntervalMs) return false;
    sessionCheckedAt = t;
    return true;
  }

  // Returns whether a new text was emitted.
  function checkSession() {
    if (!sessionMayHaveChanged()) return false;
    const text = native.getSessionInfo();
    if (text === '' || text === sessionText) return false;
    sessionText = text;
    emit('session', sessionEvent(text, sessionVersion === NO_FRAME ? null : sessionVersion));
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
  if (race) Object.defineProperty(watcher, 'race', { value: attachRaceModel(watcher, () => !closed), enumerable: true });
  return watcher;
}

module.exports = { createWatcher, DEFAULTS };
