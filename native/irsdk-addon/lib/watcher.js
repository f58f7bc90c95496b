'use strict';
// A watcher over the native module for dashboards: the events of the
// poller (lib/poller.js) as a dashboard takes them. It emits each new
// simulator frame once, the session text when it changes, and says when
// the simulator comes and goes; the poller decides all of that, and when
// to look.
//
// The native module stays attached to a block until `stop`, and `stop`
// detaches every user of the module in the process, not just this watcher.

const { EventEmitter } = require('node:events');
const { parseSessionInfo } = require('./session-info');
const { createPoller, DEFAULTS: POLLER_DEFAULTS } = require('./poller');
const { splitRaceOption, attachRaceModel } = require('./race/watcher-race');

const TIMINGS = ['intervalMs', 'searchIntervalMs', 'sessionIntervalMs', 'staleAfterMs'];
const DEFAULTS = Object.fromEntries(TIMINGS.map((name) => [name, POLLER_DEFAULTS[name]]));
const WAKINGS = ['event', 'polling'];

function readOptions(options) {
  if (options !== undefined && (options === null || typeof options !== 'object')) {
    throw new TypeError('createWatcher options must be an object');
  }
  const { variables, frames = false, waking = 'event' } = options ?? {};
  if (variables !== undefined && !(Array.isArray(variables) && variables.every((name) => typeof name === 'string'))) {
    throw new TypeError('createWatcher: variables must be an array of variable names');
  }
  if (typeof frames !== 'boolean') throw new TypeError('createWatcher: frames must be true or false');
  if (!WAKINGS.includes(waking)) throw new TypeError(`createWatcher: waking must be ${WAKINGS.map((w) => `'${w}'`).join(' or ')}`);
  const binding = options?.binding;
  if (binding !== undefined && typeof binding?.getStatus !== 'function') {
    throw new TypeError('createWatcher: binding must be the native module');
  }
  const chosen = { ...DEFAULTS, variables, frames, binding, waking };
  for (const name of TIMINGS) {
    const value = options?.[name];
    if (value === undefined) continue;
    if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) {
      throw new RangeError(`createWatcher: ${name} must be a positive number of milliseconds`);
    }
    chosen[name] = value;
  }
  return chosen;
}

function sessionEvent({ text, version }) {
  try {
    return { text, info: parseSessionInfo(text), error: null, version };
  } catch (error) {
    return { text, info: null, error, version };
  }
}

// Events:
//   connected     (status)            the block says it is connected; one that
//                                     went stale, once its tick moves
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
// `binding` is the native module to poll (the package's own by default);
// `waking` 'event' (the default) or 'polling'.
function createWatcher(givenOptions) {
  const { race, options } = splitRaceOption(givenOptions);
  const { variables, frames, binding, ...timing } = readOptions(options);
  const native = binding ?? require('./load-binary').loadBinary('irsdk.node');
  const watcher = new EventEmitter();
  const poller = createPoller({
    binding: native,
    emitter: watcher,
    ...timing,
    wantSnapshot: () => watcher.listenerCount('snapshot') > 0,
    hooks: {
      connected: (status, emit) => emit('connected', status),
      disconnected: (reason, emit) => emit('disconnected', { reason }),
      session: (update, emit) => emit('session', sessionEvent(update)),
      frame({ tick, snapshot }, emit) {
        if (snapshot !== null) emit('snapshot', snapshot);
        const { reader } = poller;
        if (variables !== undefined) emit('telemetry', { tick, values: reader.values(variables) });
        // A copy: the reader's buffer is overwritten by the next read.
        if (frames) emit('frame', { tick, bytes: reader.bytes.slice(), layout: reader.layout });
      },
    },
  });
  let closed = false;
  watcher.close = () => {
    closed = true;
    poller.close();
  };
  Object.defineProperties(watcher, {
    connected: { get: () => poller.connected, enumerable: true },
    status: { get: () => poller.status, enumerable: true },
  });
  if (race) Object.defineProperty(watcher, 'race', { value: attachRaceModel(watcher, () => !closed), enumerable: true });
  return watcher;
}

module.exports = { createWatcher, DEFAULTS };
