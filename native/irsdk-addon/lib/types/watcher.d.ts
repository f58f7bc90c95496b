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
  /** Milliseconds between polls; default 8, faster than the simulator's 60 Hz. */
  intervalMs?: number;
  /** Milliseconds between looks for a simulator while not connected; default 250. */
  searchIntervalMs?: number;
  /**
   * With a module that has no session counter, the text is read at most
   * this often, in milliseconds; default 1000. Otherwise the counter is
   * checked on every poll.
   */
  sessionIntervalMs?: number;
  /** A block whose SessionTime has not moved for this long is let go; default 2000. */
  staleAfterMs?: number;
}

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
  /** The block says it is connected and its SessionTime moves. */
  connected: [status: ConnectedStatus];
  /** Emitted once per loss; the module was detached with stop(). */
  disconnected: [detail: { reason: DisconnectReason }];
  /** Once per new frame, that is per new SessionTime. */
  snapshot: [snapshot: Snapshot];
  /** With `variables`: once per new frame, those values, all of its tick. */
  telemetry: [telemetry: { tick: number; values: TypedTelemetryValues }];
  /** With `frames: true`: once per new frame, its data buffer. */
  frame: [frame: FrameEvent];
  /** On connecting and whenever the text changes. */
  session: [update: SessionUpdate];
  /** A native call failed; the watcher goes on polling. */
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
  /** Ends the polling; no event follows. The module stays attached until stop(). */
  close(): void;
}

/**
 * Polls the module on a timer in the caller's event loop (no threads). When
 * the block goes stale the watcher calls stop(), which detaches the module
 * for the whole process, other watchers and callers included.
 */
export function createWatcher(options?: WatcherOptions): Watcher;
