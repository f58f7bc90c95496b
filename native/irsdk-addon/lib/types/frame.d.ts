// Types of the whole-frame reads: every variable of one tick (getTelemetry),
// the raw frame and its layout (readFrame, getLayout), and their decoders.

import type { TelemetryVariables } from '../telemetry-variables';
import type { CommandResult } from './commands';
import type { Snapshot, StartResult, Status, StopResult, VariableDescription, VariableTypeName } from './connection';

/**
 * One variable's value: count 1 gives a scalar, a larger count an array of
 * that length. Bool gives booleans, Char the signed byte, BitField the 32
 * bits unsigned, an unknown type null.
 */
export type TelemetryValue = number | boolean | null | Array<number | boolean | null>;

/** Values by variable name; a name the block does not have is absent. */
export type TelemetryValues = Record<string, TelemetryValue | undefined>;

/**
 * Values by variable name, as the live block gives them: the catalogue's
 * variables typed by name (`values.CarIdxPosition[0] + 1` needs no check),
 * any other name the general TelemetryValue or undefined. A telemetry file
 * may be older than the catalogue, so its values stay TelemetryValues.
 */
export type TypedTelemetryValues = TelemetryVariables & TelemetryValues;

/** Every value of one data buffer, read as one consistent copy. */
export type Telemetry =
  | { tick: number; values: TypedTelemetryValues }
  | { tick: null; values: Record<string, never> };

/** What readFrame copied: the buffer's tick, its length and the layout it follows. */
export interface FrameInfo {
  tick: number;
  length: number;
  /** Changes whenever the variable table changes: then ask getLayout() again. */
  layoutId: number;
}

export interface LayoutVariable {
  name: string;
  type: VariableTypeName;
  count: number;
  /** Bytes from the start of a data buffer. */
  offset: number;
}

/** The variable table as readFrame's bytes need it to be decoded. */
export interface Layout {
  layoutId: number;
  bufferLength: number;
  /** Data buffers the simulator writes per second (60). */
  tickRate: number;
  variables: LayoutVariable[];
}

/**
 * Every variable (or those of `names`) from the newest data buffer, all of
 * one tick. `{ tick: null, values: {} }` without a block. Throws a
 * TypeError when `names` is not an array of strings.
 */
export function getTelemetry(names?: readonly string[]): Telemetry;
/**
 * Copies the newest data buffer into `target` and says what it copied; null
 * without a block. Throws a RangeError whose `needed` is the size needed
 * when `target` is too small.
 */
export function readFrame(target: Uint8Array): FrameInfo | null;
/** The variable table of the data buffers; null without a block. */
export function getLayout(): Layout | null;

/** The native module's functions, as the helpers take them (`binding`). */
export interface Binding {
  getStatus(): Status;
  start(): StartResult;
  stop(): StopResult;
  getSnapshot(): Snapshot;
  getAllVariables(): VariableDescription[];
  getSessionInfo(): string;
  getTelemetry(names?: readonly string[]): Telemetry;
  readFrame(target: Uint8Array): FrameInfo | null;
  getLayout(): Layout | null;
  getSessionInfoVersion(): number | null;
  waitForData?(timeoutMs: number): boolean;
  openDataWaker?(onData: (signalled: boolean) => void): () => void;
  broadcast(command: number, arg1: number, arg2?: number, arg3?: number): CommandResult;
}

/**
 * The values of a frame that readFrame copied, by its layout, in plain
 * JavaScript: the same object getTelemetry gives for that buffer. A layout
 * object is compiled on its first use and remembered: pass the new object
 * getLayout() gives for a changed table rather than editing the old one.
 */
export function decodeFrame(layout: Layout, bytes: Uint8Array, names?: readonly string[]): TypedTelemetryValues;

/** Keeps one frame buffer for good and decodes only what it is asked for. */
export interface FrameReader {
  /** Copies the newest frame; null without a block. */
  read(): FrameInfo | null;
  /** The last frame read, or null. */
  readonly frame: FrameInfo | null;
  readonly layout: Layout | null;
  /** The last frame's bytes (the reader's own buffer, overwritten by the next read). */
  readonly bytes: Uint8Array | null;
  /** One value of the last frame, typed by name as values() types it; undefined when the variable is not there. */
  get<Name extends string>(name: Name): TypedTelemetryValues[Name];
  values(names?: readonly string[]): TypedTelemetryValues;
}

export function createFrameReader(options?: { binding?: Binding }): FrameReader;
