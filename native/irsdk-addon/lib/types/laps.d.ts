// Types of the lap model (lib/laps): the player's laps of a telemetry file
// (.ibt) or a recording, their sectors, a lap resampled on lap distance,
// and two laps compared.

/** One timing sector of the track, from the session text's SplitTimeInfo.Sectors. */
export interface TrackSector {
  /** SectorNum, from 0. */
  num: number;
  /** SectorStartPct: where the sector starts, as a fraction of the lap (the first at 0). */
  startPct: number;
}

/** A sector of one lap. */
export interface LapSector extends TrackSector {
  /** Seconds from the lap's start to the sector's start; null where the lap does not reach it. */
  start: number | null;
  /** Seconds from this sector's start to the next one's (the lap's end for the last); null when either is unknown. */
  time: number | null;
}

/** One lap of the player: a run of samples with one `Lap` value. */
export interface Lap {
  /** The `Lap` value. */
  lap: number;
  /** The lap's samples: indices first (inclusive) to end (exclusive) of the file's samples. */
  first: number;
  end: number;
  /** SessionTime where the car crossed the line to start it (SessionTime − LapCurrentLapTime). */
  start: number;
  /** Seconds: to the next lap's start when complete, to the lap's last sample when not. */
  time: number;
  /** The next run of samples is the next lap (the summary's rule: its time is whole). */
  complete: boolean;
  /**
   * Complete, and its samples run from the line to the line: where the file
   * has lap distance, they start within the first tenth of the lap and reach
   * its last tenth (not the run from the grid to the line, nor a lap the
   * file begins in the middle of).
   */
  whole: boolean;
  /** Neither on pit road nor off track in any sample, as far as the file tells (see LapFile.validity). */
  valid: boolean;
  /** Some sample of the lap was on pit road. */
  pitRoad: boolean;
  /** Some sample of the lap was off track (CarIdxTrackSurface 0). */
  offTrack: boolean;
  sectors: LapSector[];
}

/** A per-sample column: numbers (a boolean as 0 or 1), NaN where a sample lacks the value. */
export type Column = Float64Array;

export interface LapFile {
  readonly path: string;
  readonly format: 'ibt' | 'recording';
  /** Samples per second of the file's (first) layout. */
  readonly tickRate: number;
  /** The number of samples (frames). */
  readonly count: number;
  /** When the session started (a telemetry file) or the recording began; null when unknown. */
  readonly startDate: Date | null;
  /** The last session text of the file ('' without one). */
  readonly sessionInfo: string;
  /** The variables of the file's (first) layout, as getAllVariables lists them. */
  readonly variables: { name: string; description: string; unit: string; count: number; type: string }[];
  /**
   * Lap distance: in metres (`unit` 'm', from LapDist, or LapDistPct × the
   * lap's length) or as the fraction of the lap (`unit` 'lap', `lapLength`
   * 1); `source` names where it comes from, `values` is each sample's;
   * null when the file has neither LapDist nor LapDistPct.
   */
  readonly distance: { unit: 'm' | 'lap'; lapLength: number; source: 'LapDist' | 'LapDistPct'; values: Column } | null;
  readonly sectors: TrackSector[];
  /**
   * What "valid" was judged by: the variable that told pit road
   * ('OnPitRoad' or 'CarIdxOnPitRoad') and off track ('CarIdxTrackSurface'),
   * each null when the file lacks it (and the check was not made).
   */
  readonly validity: { pitRoad: string | null; offTrack: string | null };
  /** The variables asked for (ReadLapsOptions.vars), which resampleLap takes by default. */
  readonly vars: readonly string[];
  /** Columns by variable name: SessionTime, Lap, the timing and the variables asked for. */
  readonly columns: Readonly<Record<string, Column>>;
  readonly laps: Lap[];
  /** The fastest whole, valid lap; null when there is none. */
  readonly best: Lap | null;
  /** Per sector, the fastest time of a whole, valid lap and the lap it was set on. */
  readonly bestSectors: { num: number; time: number | null; lap: number | null }[];
}

export interface ReadLapsOptions {
  /** Scalar variables to keep as columns besides the timing (a variable the file lacks is NaN throughout). */
  vars?: readonly string[];
  signal?: AbortSignal;
}

/** A lap on a grid of lap distance: point i at i / (points − 1) of the lap. */
export interface LapTrace {
  lap: Lap;
  unit: 'm' | 'lap';
  lapLength: number;
  /** The grid step in `unit`. */
  step: number;
  /** Lap distance of each point, from 0 to `lapLength`. */
  distance: Float64Array;
  /** Seconds since the lap's start at each point; NaN where the lap's samples do not reach. */
  time: Float64Array;
  /** Each variable at each point; NaN in a gap of the samples or where the lap does not reach. */
  values: Readonly<Record<string, Float64Array>>;
}

export interface ResampleOptions {
  /** The variables (columns of the LapFile) to resample; all kept ones by default. */
  vars?: readonly string[];
  /** The number of grid points (both ends included); by default one per GRID_STEP. */
  points?: number;
}

export interface LapComparison {
  a: LapTrace;
  b: LapTrace;
  /** Lap distance of A at each point. */
  distance: Float64Array;
  /** Time of B minus time of A at each point; the last point is the lap-time difference. */
  delta: Float64Array;
  lapTimeA: number;
  lapTimeB: number;
  /** Per sector: B's sector time minus A's; they sum to lapTimeB − lapTimeA. */
  sectors: { num: number; startPct: number; timeA: number | null; timeB: number | null; delta: number | null }[];
}

/** The grid step: 1 metre, or 1/4000 of a lap when the distance is a fraction. */
export const GRID_STEP: Readonly<{ m: number; lap: number }>;

/** Reads a telemetry file or a recording (by the registry's rule on its name) into its laps. Rejects with a TelemetryFileError. */
export function readLaps(path: string, options?: ReadLapsOptions): Promise<LapFile>;
/** The lap whose `Lap` value is `lap`, or undefined. */
export function findLap(file: LapFile, lap: number): Lap | undefined;
/** The lap's samples in order: { index, values } with the values of the columns (`names`, all by default). */
export function lapSamples(file: LapFile, lap: Lap, names?: readonly string[]): IterableIterator<{ index: number; values: Record<string, number> }>;
/** The lap on the distance grid (throws a RangeError for a file without lap distance). */
export function resampleLap(file: LapFile, lap: Lap, options?: ResampleOptions): LapTrace;
/** Lap B against lap A, on A's grid (B resampled to the same number of points). */
export function compareLaps(fileA: LapFile, lapA: Lap, fileB: LapFile, lapB: Lap, options?: { vars?: readonly string[] }): LapComparison;
