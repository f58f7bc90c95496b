'use strict';
// The one loop under every reader of the module (the watcher, the server's
// telemetry hub, and the recorder, the relay and irsdk-watch through
// them): it looks at the block when the simulator signals a new frame, or
// on a timer where nothing signals, decides what a new frame is, when the
// session text changed and when the simulator has gone, and hands each of
// those to its adapter's hooks, which make the events.
//
// Its rules:
// - Events wait until the native calls of a poll are done. A listener's
//   exception then reaches the event loop as it is, an uncaught
//   exception, and is never taken for a failing native call; the poll's
//   other events are still emitted and the next poll comes on time.
// - A poll whose native call fails changes nothing: its state is put back,
//   its events are dropped and only the error is emitted (when someone
//   listens), so that the next poll tries the same steps again.
// - A frame is new when its tick changed. A connected block whose tick has
//   not moved for staleAfterMs is stale: it is let go with stop() and taken
//   up again only once its tick moves. A block that says it is not
//   connected is let go every staleAfterMs, so that a new block under the
//   name is found.
// - The session counter is read at every look while connected (it is one
//   number), and the text only when the counter moved (with a module that
//   has no counter, at most every sessionIntervalMs); a text is handed on
//   before the frame it came with, when it differs from the one before, and
//   always on connecting.
// - While no simulator is connected, it looks every searchIntervalMs at
//   first and then half as often each time, down to one look every
//   SEARCH_BACK_OFF times that: a wake of an idle process costs more than
//   the look.
// - It is woken by the simulator's signal (the data waker, lib/data-waker.js)
//   where there is one, and otherwise polls in step with the frames. Woken
//   by the signal, it still looks at the status on a slow timer, so that a
//   simulator that went is noticed; a block whose publisher never signals
//   is polled until it goes. Its status says which, and why it polls.
//
// stop() detaches every user of the module in the process, not just this
// poller.

const { createFrameReader } = require('./frame');
const { createDataWaker } = require('./data-waker');

const DEFAULTS = { intervalMs: 8, searchIntervalMs: 250, sessionIntervalMs: 1000, staleAfterMs: 2000, statusIntervalMs: 100 };
const DEFAULT_TICK_RATE = 60;
// Polling: a wake costs far more than a look, so the poll keeps in step
// with the simulator's frames. The first look for a frame comes when it is
// due: one tick after the frame before was written (known to within the
// millisecond when a look before it found nothing), a tick being as long
// as the block's own ticks measure it over a quarter of a second or more.
// A frame not there yet is looked for every millisecond for a few looks,
// then every intervalMs (a paused simulator). Every few frames the first
// look comes early, so that a frame written earlier than expected moves
// the due time up again. That is some 1.1 looks a frame, where looking a
// little before each frame was due and then every millisecond took two.
const CLOSE_LOOKS = 6;
const PROBE_EVERY = 8;
const PROBE_EARLY_MS = 2;
const PACE_WINDOW_MS = 250;
const MAX_TICK_MS = 1000;
// A frame that came this many ticks' time after it was due came after a
// pause, which says nothing of the pace.
const PAUSE_TICKS = 2;
const SEARCH_BACK_OFF = 8;
// Woken by the event: a block whose tick moves this far after connecting
// without one wake that its publisher's signal brought has a publisher
// that does not signal, and is polled instead. One signal is enough to
// tell a publisher that signals: an event that wakes one waiter of many
// (other programs waiting on the simulator's event) gives each reader
// only some of the signals, and the waker's wait, bounded by the tick
// period, finds the other ticks within that tick anyway. A second of
// ticks, so that even one signal in ten to each reader is seen.
const SILENT_TICKS = 60;
const NONE = Symbol('none');

function freshState(settings) {
  return {
    connected: false,
    // The module's status at the last look: { available, connected, message? }.
    status: { available: false, connected: false },
    attached: false,
    attachedAt: 0,
    lastTick: NONE,
    movedAt: 0,
    // The tick at which a block was declared stale.
    staleTick: NONE,
    emittedTick: NONE,
    snapshotTime: NONE,
    sessionText: null,
    sessionVersion: NONE,
    sessionCheckedAt: -Infinity,
    // What the session hook returned for the text handed on last.
    session: null,
    statusAt: -Infinity,
    // Polling: when the newest frame was found and when it is thought to
    // have been written, when a look last found nothing new, how many
    // looks found nothing in a row, and the ticks' pace.
    frameAt: -Infinity,
    writtenAt: -Infinity,
    missedAt: -Infinity,
    misses: 0,
    frames: 0,
    earlyMs: 0,
    pace: null,
    searchDelay: settings.searchIntervalMs,
    // Woken by the event: whether the waker has called since connecting,
    // the tick of its first call, and whether a call came with the
    // publisher's signal, for telling a silent publisher.
    wokenHere: false,
    firstTick: NONE,
    signalled: false,
  };
}

const now = () => performance.now();
const rethrow = (error) => {
  throw error;
};

// Options:
//   binding    the native module
//   emitter    what the events are emitted on (emitter.emit(name, value))
//   hooks      { connected(status, emit), disconnected(reason, emit),
//              session({ text, version }, emit), frame(frame, emit) }: each
//              makes the events of its step with emit(name, value); they
//              run inside the poll and call no native function. What the
//              session hook returns is kept as poller.session until the
//              next text or a loss. frame is { tick, readAt, tickRate,
//              snapshot }: the newest frame is in poller.reader; readAt is
//              process.hrtime.bigint() just before its copy; snapshot is a
//              getSnapshot() result when wantSnapshot() says so and its
//              SessionTime is new, otherwise null.
//   wantSnapshot  () -> whether the next new frame needs a snapshot
//   waking     'event' (the default: woken by the simulator's signal where
//              there is one, polling where not) or 'polling'
//   createWaker  ({ binding, onData(signalled) }) -> { close() } or null;
//              the event waker (lib/data-waker.js) by default
//   intervalMs, searchIntervalMs, sessionIntervalMs, staleAfterMs,
//   statusIntervalMs  (DEFAULTS)
function createPoller({ binding, emitter, hooks, wantSnapshot = () => false, waking = 'event', createWaker = createDataWaker, ...timing }) {
  const settings = { ...DEFAULTS, ...timing };
  const native = binding;
  const reader = createFrameReader({ binding: native });
  let state = freshState(settings);
  let closed = false;
  let inPoll = false;
  let timer = null;
  let timerDelay = -1;
  // How the poller is woken: { mode: 'event', waker } or { mode: 'polling',
  // reason }, reason 'requested' (waking: 'polling'), 'unsupported' (no
  // event to wait on here) or 'silent' (a publisher that does not signal).
  let wake = null;

  function openWaker() {
    if (waking !== 'event') return { mode: 'polling', reason: 'requested' };
    const waker = createWaker({ binding: native, onData: (signalled) => poll(true, signalled === true) });
    return waker === null ? { mode: 'polling', reason: 'unsupported' } : { mode: 'event', waker };
  }

  function closeWaker() {
    if (wake.mode === 'event') wake.waker.close();
  }

  const pending = [];
  const emit = (name, value) => {
    pending.push(name, value);
  };

  function detach() {
    native.stop();
    state.attached = false;
    state.lastTick = NONE;
  }

  function forgetSession() {
    state.sessionText = null;
    state.sessionVersion = NONE;
    state.sessionCheckedAt = -Infinity;
    state.session = null;
  }

  function connect(tick) {
    state.connected = true;
    state.staleTick = NONE;
    state.wokenHere = false;
    state.firstTick = NONE;
    state.signalled = false;
    forgetSession();
    hooks.connected(state.status, emit);
  }

  function disconnect(reason) {
    state.connected = false;
    state.emittedTick = NONE;
    state.snapshotTime = NONE;
    state.searchDelay = settings.searchIntervalMs;
    forgetSession();
    hooks.disconnected(reason, emit);
    // The next block may be one whose publisher signals.
    if (wake.reason === 'silent') wake = openWaker();
  }

  // Whether the text may have changed: its counter moved, or, with a
  // module that has no counter, a sessionIntervalMs has passed.
  function sessionMayHaveChanged() {
    if (typeof native.getSessionInfoVersion === 'function') {
      const version = native.getSessionInfoVersion();
      if (Object.is(version, state.sessionVersion)) return false;
      state.sessionVersion = version;
      return true;
    }
    const t = now();
    if (t - state.sessionCheckedAt < settings.sessionIntervalMs) return false;
    state.sessionCheckedAt = t;
    return true;
  }

  // Returns whether a new text was handed on.
  function checkSession() {
    if (!sessionMayHaveChanged()) return false;
    const text = native.getSessionInfo();
    if (text === '' || text === state.sessionText) return false;
    state.sessionText = text;
    const version = state.sessionVersion === NONE ? null : state.sessionVersion;
    state.session = hooks.session({ text, version }, emit) ?? null;
    return true;
  }

  // Woken by the event, a block whose tick runs on for SILENT_TICKS from
  // the waker's first call without a signal has a publisher that does not
  // signal: it is polled from here on, until it goes. The count starts at
  // the waker's first call, since the waker finds a new block on its own
  // (within half a second), and the block is polled until then.
  function noteWake(tick, woken, signalled) {
    if (wake.mode !== 'event' || !woken || state.signalled) return;
    state.wokenHere = true;
    if (signalled) {
      state.signalled = true;
    } else if (state.firstTick === NONE || tick < state.firstTick) {
      state.firstTick = tick;
    } else if (tick - state.firstTick >= SILENT_TICKS) {
      closeWaker();
      wake = { mode: 'polling', reason: 'silent' };
    }
  }

  // The snapshot of a new frame when one is wanted, or null. getSnapshot
  // reads the newest buffer at its own moment, which may already be the
  // next frame's: a SessionTime handed on before is not handed on twice.
  function snapshotOf() {
    if (!wantSnapshot()) return null;
    const snapshot = native.getSnapshot();
    const time = snapshot.data.SessionTime;
    if (Object.is(time, state.snapshotTime)) return null;
    state.snapshotTime = time;
    return snapshot;
  }

  // Reads the newest frame and hands it on when it is new. `again`: a
  // session text read on the way (which takes a while) sends us back for
  // a frame that came meanwhile.
  function checkFrame(woken, signalled, again) {
    const readAt = process.hrtime.bigint();
    const frame = reader.read();
    if (frame === null) return;
    const t = now();
    const { tick } = frame;
    if (tick !== state.lastTick) {
      state.lastTick = tick;
      state.movedAt = t;
    }
    const frozen = t - state.movedAt >= settings.staleAfterMs;
    if (!state.connected) {
      // A block given up as frozen is taken up again once it moves.
      if (tick === state.staleTick) {
        if (frozen) detach();
        return;
      }
      connect(tick);
    } else if (frozen) {
      // Connected by its flag but frozen: the simulator hangs, or died
      // without clearing the flag.
      state.staleTick = tick;
      detach();
      disconnect('stale');
      return;
    }
    noteWake(tick, woken, signalled);
    const fresh = tick !== state.emittedTick;
    if (!fresh) {
      state.missedAt = t;
      state.misses += 1;
    }
    // The session first, so that a frame's consumers know its cars.
    if (checkSession() && fresh && again) {
      checkFrame(woken, signalled, false);
      return;
    }
    if (!fresh) return;
    const snapshot = snapshotOf();
    keepPace(tick, t);
    state.emittedTick = tick;
    hooks.frame({ tick, readAt, tickRate: tickRate(), snapshot }, emit);
  }

  const tickRate = () => reader.layout?.tickRate || DEFAULT_TICK_RATE;

  // A new frame found at `t`: when it was written, and the ticks' pace.
  // A look that found nothing since the frame before brackets the write
  // (it came within the last millisecond or so); without one, it came no
  // later than it was due. The pace is measured from when frames were
  // found (never from when they were thought due, which would only repeat
  // the guess), and not across a pause. The next first look comes early
  // by as much as this write is unknown: a bracket wider than a look or
  // two, a frame that skipped a tick (the poll was late), or a first frame.
  function keepPace(tick, t) {
    const first = state.emittedTick === NONE || tick < state.emittedTick;
    const ticks = first ? 1 : tick - state.emittedTick;
    const bracketed = first || state.missedAt > state.frameAt;
    const unknownMs = first || ticks > 1 ? Infinity : bracketed ? t - state.missedAt : 0;
    const due = state.writtenAt + tickMs(ticks);
    const paused = !first && t - due > PAUSE_TICKS * tickMs(1);
    state.writtenAt = bracketed || !(due <= t) ? t : due;
    state.frameAt = t;
    state.misses = 0;
    state.frames += 1;
    state.earlyMs = unknownMs > 2 ? Math.min(unknownMs, tickMs(1) / 2) : 0;
    const { pace } = state;
    if (first) {
      state.pace = { tick, at: t, ms: null };
    } else if (paused) {
      state.pace = { tick, at: t, ms: pace.ms };
    } else if (t - pace.at >= PACE_WINDOW_MS) {
      const ms = (t - pace.at) / (tick - pace.tick);
      state.pace = { tick, at: t, ms: Math.min(Math.max(ms, 1), MAX_TICK_MS) };
    }
  }

  // Milliseconds for `ticks` ticks: as the block's ticks measured them, or
  // by its tick rate.
  const tickMs = (ticks) => ticks * (state.pace?.ms ?? 1000 / tickRate());

  // One look at the module.
  function look(woken, signalled) {
    const t = now();
    if (state.connected && t - state.statusAt < settings.statusIntervalMs) {
      checkFrame(woken, signalled, true);
      return;
    }
    const status = native.getStatus();
    state.status = status;
    state.statusAt = t;
    if (!status.available) {
      state.attached = false;
      if (state.connected) disconnect('unavailable');
      return;
    }
    if (!state.attached) {
      state.attached = true;
      state.attachedAt = t;
      state.movedAt = t;
    }
    if (!status.connected) {
      if (state.connected) {
        detach();
        disconnect('notConnected');
      } else if (t - state.attachedAt >= settings.staleAfterMs) {
        // Let go now and then, so a new block under the name is found.
        detach();
      }
      return;
    }
    checkFrame(woken, signalled, true);
  }

  function nextDelay(woken) {
    if (!state.connected) {
      const delay = state.searchDelay;
      if (!woken) state.searchDelay = Math.min(delay * 2, settings.searchIntervalMs * SEARCH_BACK_OFF);
      return delay;
    }
    // Woken by the event, the timer only looks after a simulator that went
    // quiet; until the waker's first call for this block, it polls.
    if (wake.mode === 'event' && state.wokenHere) return settings.statusIntervalMs;
    if (state.misses > CLOSE_LOOKS) return settings.intervalMs;
    if (state.misses > 0) return 1;
    const early = Math.max(state.earlyMs, state.frames % PROBE_EVERY === 0 ? PROBE_EARLY_MS : 0);
    // Timers take whole milliseconds and never fire early.
    return Math.max(1, Math.ceil(state.writtenAt + tickMs(1) - early - now()));
  }

  function arm(delay) {
    // The same delay again (each frame, woken by the event) restarts the
    // timer instead of making a new one.
    if (timer !== null && delay === timerDelay) {
      timer.refresh();
      return;
    }
    if (timer !== null) clearTimeout(timer);
    timerDelay = delay;
    timer = setTimeout(poll, delay, false);
  }

  // `woken`: by the waker rather than the timer; `signalled`: by the
  // publisher's signal.
  function poll(woken, signalled = false) {
    if (closed || inPoll || wake === null) return;
    inPoll = true;
    const saved = { ...state };
    try {
      look(woken, signalled);
    } catch (error) {
      state = saved;
      pending.length = 0;
      if (emitter.listenerCount('error') > 0) emit('error', error);
    } finally {
      inPoll = false;
    }
    if (!closed) arm(nextDelay(woken));
    // A listener may close the poller: nothing is emitted after that.
    for (let i = 0; i < pending.length && !closed; i += 2) {
      try {
        emitter.emit(pending[i], pending[i + 1]);
      } catch (error) {
        process.nextTick(rethrow, error);
      }
    }
    pending.length = 0;
  }

  wake = openWaker();
  // The first look comes at once, after the caller has added listeners.
  arm(0);

  return {
    reader,
    get connected() { return state.connected; },
    get session() { return state.session; },
    // { available, connected, message?, waking, reason? }: the block as the
    // last look found it, whether this poller is connected to it (a stale
    // block is not), and how it is woken; reason says why it polls.
    get status() {
      const { status } = state;
      const result = { available: status.available, connected: state.connected };
      if (!state.connected && status.available && status.connected && state.staleTick !== NONE) {
        result.message = `stale: its tick has not moved for ${settings.staleAfterMs} ms`;
      } else if (!state.connected && typeof status.message === 'string') {
        result.message = status.message;
      }
      result.waking = wake.mode;
      if (wake.mode === 'polling') result.reason = wake.reason;
      return result;
    },
    close() {
      if (closed) return;
      closed = true;
      if (timer !== null) clearTimeout(timer);
      timer = null;
      closeWaker();
    },
  };
}

module.exports = { createPoller, DEFAULTS, SILENT_TICKS, SEARCH_BACK_OFF };
