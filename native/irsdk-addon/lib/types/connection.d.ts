// Types of the connection, the snapshot, the catalogue and the session
// text: the module's first functions, and its session counter.

import type { TelemetryVariables } from '../telemetry-variables';

/** The status while the block is attached and the simulator says it is connected. */
export interface ConnectedStatus {
  available: true;
  connected: true;
}

/** The block is attached, but the simulator says it is not connected. */
export interface NotConnectedStatus {
  available: true;
  connected: false;
  message: 'iRacing not connected.';
}

/** No block to attach to: the simulator is not running. */
export interface UnavailableStatus {
  available: false;
  connected: false;
  message: 'IRSDK shared memory not available. Start iRacing.';
}

export type Status = ConnectedStatus | NotConnectedStatus | UnavailableStatus;

export type StartResult =
  | { success: true }
  | { success: false; message: 'IRSDK shared memory not available. Start iRacing.' };

export interface StopResult {
  success: true;
  message: 'Stopped.';
}

/** One element of a per-car array: Bool variables give booleans, Char and unknown types null. */
export type ArrayElement = number | boolean | null;

/**
 * The snapshot's values while the block is attached. Car values are null when
 * they cannot be read; session and weather values and per-car arrays are left
 * out. Properties appear in this order. The arrays' elements are typed as the
 * catalogue has them (TelemetryVariables).
 */
export interface AttachedSnapshotData {
  Speed: number | null;
  Lap: number | null;
  RPM: number | null;
  Gear: number | null;
  FuelLevel: number | null;
  SessionTime?: number;
  SessionLapsTotal?: number;
  SessionState?: number;
  AirTemp?: number;
  TrackTemp?: number;
  WindVel?: number;
  WindDir?: number;
  Skies?: number;
  CarIdxOnPitRoad?: TelemetryVariables['CarIdxOnPitRoad'];
  CarIdxBestLapTime?: TelemetryVariables['CarIdxBestLapTime'];
  CarIdxLastLapTime?: TelemetryVariables['CarIdxLastLapTime'];
  CarIdxLapCompleted?: TelemetryVariables['CarIdxLapCompleted'];
  CarIdxPosition?: TelemetryVariables['CarIdxPosition'];
  CarIdxClassPosition?: TelemetryVariables['CarIdxClassPosition'];
}

/** The snapshot's values without a block: an empty object. */
export type DetachedSnapshotData = { [Name in keyof AttachedSnapshotData]?: undefined };

/**
 * `data.Speed` is `number | null | undefined`: undefined without a block, null
 * when the variable cannot be read. `data.Speed !== undefined` narrows to the
 * attached form, in which all five car values are present.
 */
export type SnapshotData = AttachedSnapshotData | DetachedSnapshotData;

export interface Snapshot {
  /** Whole seconds of the system clock at the call, times 1000. */
  timestamp: number;
  /** The values; an empty object when no block is attached. */
  data: SnapshotData;
}

export type VariableTypeName = 'char' | 'bool' | 'int' | 'bitField' | 'float' | 'double' | 'unknown';

/** One record of the block's variable table. */
export interface VariableDescription {
  name: string;
  description: string;
  unit: string;
  /** Number of elements; 1 for a scalar. */
  count: number;
  type: VariableTypeName;
}

/** Attaches when the block exists and reports whether the simulator is connected. */
export function getStatus(): Status;
/** Attaches when the block exists; the attachment stays until stop(). */
export function start(): StartResult;
/** Detaches, for every thread and worker of the process. */
export function stop(): StopResult;
/** The nineteen fixed values, each read from the newest data buffer. */
export function getSnapshot(): Snapshot;
/** Every variable the block describes, in table order; empty without a block. */
export function getAllVariables(): VariableDescription[];
/** The session-information text, unparsed; empty without a block. */
export function getSessionInfo(): string;

/** The counter the simulator raises on every rewrite of the session text; null without a block. */
export function getSessionInfoVersion(): number | null;
/**
 * Blocks the calling thread until the block has a tick this environment has
 * not seen (true), or until `timeoutMs` has passed, stop() is called from
 * another thread or the environment stops (false). An absent simulator is
 * false after the timeout. A TypeError for a timeout that is no number, a
 * RangeError for one outside 0 to 2147483647.
 */
export function waitForData(timeoutMs: number): boolean;
/**
 * Starts a native thread that calls `onData` on this thread for each new
 * tick, at most one call pending; `signalled` tells whether the publisher's
 * signal brought the tick. Returns the function that stops the thread.
 */
export function openDataWaker(onData: (signalled: boolean) => void): () => void;
