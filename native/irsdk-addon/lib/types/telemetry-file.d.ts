// Types of the simulator's telemetry files (.ibt) on disk: openTelemetryFile.

import type { VariableDescription } from './connection';
import type { Layout, TelemetryValues } from './frame';

/** What a telemetry file's header says about the session it holds. */
export interface TelemetryFileInfo {
  /** The header's version: 2. */
  version: number;
  /** Samples per second. */
  tickRate: number;
  /** When the session started (whole seconds, UTC). */
  sessionStartDate: Date;
  /** Session time of the first sample, in seconds; 0 in a file not closed. */
  sessionStartTime: number;
  /** Session time of the last sample, in seconds; 0 in a file not closed. */
  sessionEndTime: number;
  lapCount: number;
  /** The samples the sub-header counts; 0 in a file not closed (see `count`). */
  recordCount: number;
}

export interface TelemetryFile {
  readonly path: string;
  readonly info: TelemetryFileInfo;
  /**
   * The samples to read: record(i) for 0 <= i < count. `recordCount` in a
   * closed file (fewer if its last second of samples is cut off), the
   * samples the file holds whole in one not closed.
   */
  readonly count: number;
  /** The session text as the file holds it. */
  readonly sessionInfo: string;
  /** The samples' layout, as getLayout() gives the live block's (layoutId 0). */
  readonly layout: Layout;
  /** The variable records as getAllVariables() lists them. */
  readonly variables: VariableDescription[];
  /** The values of sample `index` (of `names` only, when given), as decodeFrame gives them. */
  record(index: number, names?: readonly string[]): TelemetryValues;
  /** Every sample's values in order, read from the file in large chunks. */
  records(names?: readonly string[]): IterableIterator<TelemetryValues>;
  /** The bytes of sample `index`, into `target` when given. */
  recordBytes(index: number, target?: Uint8Array): Uint8Array;
  close(): void;
}

/**
 * Opens a telemetry file and reads its header, variable records and session
 * text. A file that is not one, or is damaged, gets an Error (name
 * 'TelemetryFileError') that says what is wrong.
 */
export function openTelemetryFile(path: string): TelemetryFile;
