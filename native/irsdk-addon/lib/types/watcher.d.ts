// Types of the watcher (createWatcher): its options and events.

import { EventEmitter } from 'node:events';
import type { ConnectedStatus, Snapshot } from './connection';
import type { Binding, Layout, TypedTelemetryValues } from './frame';
import type { SessionInfo, SessionInfoSyntaxError } from './session-info';

export interface WatcherOptions {
  /** The native module to poll; the package's own by default. */
  binding?: Binding;
  /** Names whose values each `telemetry` event carries, all from one tick. */
  variables?: readonly string[];
  /** Emit each frame's raw data buffer as a `frame` event. */
  frames?: boolean;
  /**
   * 'event' (the default): woken by the simulator's data-valid event where
   * the module and the platform have one, polling where not (and for a
   * publisher that never signals). 'polling': on a timer in any case.
   */
  waking?: 'event' | 'polling';
  /**
   * Polling: milliseconds between looks while a frame is late (a paused
   * simulator); default 8. Otherwise each frame is looked for when it is due.
   */
  intervalMs?: number;
  /**
   * Milliseconds before the second look for a simulator while none is
   * connected; default 250. The looks then come half as often each time,
   * down to one in eight times this.
   */
  searchIntervalMs?: number;
  /**
   * With a module that has no session counter, the text is read at most
   * this often, in milliseconds; default 1000. Otherwise the counter is
   * checked on every look.
   */
  sessionIntervalMs?: number;
  /** A block whose tick has not moved for this long is let go; default 2000. */
  staleAfterMs?: number;
}

/** Why a watcher polls on a timer instead of being woken by the simulator. */
export type PollingReason =
  /** Asked for with `waking: 'polling'`. */
  | 'requested'
  /** The module or the platform has no data-valid event to wait on. */
  | 'unsupported'
  /** The block's frames came without the event (a publisher that does not signal). */
  | 'silent';

/** The block as the watcher last looked at it, and how the watcher is woken. */
export type WatcherStatus = {
  /** Whether a block was there. */
  available: boolean;
  /** Whether the watcher is connected to it (a stale block is not). */
  connected: boolean;
  /** Why it is not connected, when it is not and the module said why. */
  message?: string;
} & ({ waking: 'event' } | { waking: 'polling'; reason: PollingReason });

/** Why the watcher lost the simulator. */
export type DisconnectReason = 'notConnected' | 'stale' | 'unavailable';

/** What every session update carries. */
interface SessionUpdateBase {
  /** The text as the block holds it. */
  text: string;
  /** The block's session counter for this text, or null when the module has none. */
  version: number | null;
}

/** The session text, parsed or with the reason it did not parse. */
export type SessionUpdate =
  | (SessionUpdateBase & { info: SessionInfo; error: null })
  | (SessionUpdateBase & { info: null; /** Why the text did not parse. */ error: SessionInfoSyntaxError });

/** A frame's raw data buffer, for a recorder. */
export interface FrameEvent {
  tick: number;
  /** A copy of the data buffer, the listener's to keep. */
  bytes: Uint8Array;
  layout: Layout;
}

export interface WatcherEvents {
  /** The block says it is connected and its tick moves. */
  connected: [status: ConnectedStatus];
  /** Emitted once per loss; the module was detached with stop(). */
  disconnected: [detail: { reason: DisconnectReason }];
  /** Once per new frame with a new SessionTime. */
  snapshot: [snapshot: Snapshot];
  /** With `variables`: once per new frame, those values, all of its tick. */
  telemetry: [telemetry: { tick: number; values: TypedTelemetryValues }];
  /** With `frames: true`: once per new frame, its data buffer. */
  frame: [frame: FrameEvent];
  /** On connecting and whenever the text changes. */
  session: [update: SessionUpdate];
  /** A native call failed; nothing else of that look is emitted, and the watcher goes on. */
  error: [error: Error];
}

/** A listener of one of the watcher's events. */
export type WatcherListener<E extends keyof WatcherEvents> = (...args: WatcherEvents[E]) => void;

/**
 * The EventEmitter methods that take a listener, for the events in `Name`.
 * `Name` is the events written out, so that a misspelt event gets a compiler
 * message that lists them.
 */
export interface WatcherEmitter<Name extends keyof WatcherEvents> extends EventEmitter {
  on<E extends Name>(event: E, listener: WatcherListener<E>): this;
  addListener<E extends Name>(event: E, listener: WatcherListener<E>): this;
  once<E extends Name>(event: E, listener: WatcherListener<E>): this;
  prependListener<E extends Name>(event: E, listener: WatcherListener<E>): this;
  prependOnceListener<E extends Name>(event: E, listener: WatcherListener<E>): this;
  off<E extends Name>(event: E, listener: WatcherListener<E>): this;
  removeListener<E extends Name>(event: E, listener: WatcherListener<E>): this;
}

/** A Node.js EventEmitter with these events. */
export interface Watcher
  extends WatcherEmitter<'connected' | 'disconnected' | 'snapshot' | 'telemetry' | 'frame' | 'session' | 'error'> {
  /** Whether the last event about the connection was `connected`. */
  readonly connected: boolean;
  /** The block as the last look found it, and how the watcher is woken. */
  readonly status: WatcherStatus;
  /** Ends the looks (and the waiting for the event); no event follows. The module stays attached until stop(). */
  close(): void;
}

/**
 * Watches the module from the caller's event loop, woken by the
 * simulator's event where there is one, on a timer where not. When the
 * block goes stale the watcher calls stop(), which detaches the module for
 * the whole process, other watchers and callers included.
 */
export function createWatcher(options?: WatcherOptions): Watcher;
