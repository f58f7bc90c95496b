// Types of the race model (lib/race): race state and events made from the
// simulator's own timing, frame by frame, and the watcher that feeds it
// live (createWatcher({ race: true })).

import type { EventEmitter } from 'node:events';
import type { SessionInfo, TelemetryValues, Watcher, WatcherEvents } from '../../index';

/** The names of the session flag bits (SessionFlags, CarIdxSessionFlags). */
export type SessionFlagName =
  | 'checkered' | 'white' | 'green' | 'yellow' | 'red' | 'blue' | 'debris' | 'crossed'
  | 'yellowWaving' | 'oneLapToGreen' | 'greenHeld' | 'tenToGo' | 'fiveToGo'
  | 'randomWaving' | 'caution' | 'cautionWaving' | 'black' | 'disqualify'
  | 'servicible' | 'furled' | 'repair'
  | 'startHidden' | 'startReady' | 'startSet' | 'startGo';

/** Each flag's bit: `SESSION_FLAGS.caution` is 0x4000. */
export const SESSION_FLAGS: Readonly<Record<SessionFlagName, number>>;

/**
 * The names of the flags set in `bits`, in the table's order (checkered
 * first, startGo last). Bits the table does not name are left out; a value
 * that is no 32-bit whole number names none.
 */
export function flagNames(bits: number): SessionFlagName[];

/** The variables the model reads from each frame. */
export type RaceVariableName =
  | 'SessionTime' | 'SessionNum' | 'SessionState' | 'SessionFlags' | 'SessionLapsRemain' | 'PlayerCarIdx' | 'FuelLevel'
  | 'CarIdxPosition' | 'CarIdxClassPosition' | 'CarIdxClass' | 'CarIdxLapCompleted' | 'CarIdxLapDistPct'
  | 'CarIdxOnPitRoad' | 'CarIdxTrackSurface' | 'CarIdxLastLapTime' | 'CarIdxBestLapTime' | 'CarIdxF2Time' | 'CarIdxEstTime';

/** The variables the model reads, to ask the block, a recording or a telemetry file for. */
export const RACE_VARIABLES: readonly RaceVariableName[];

/**
 * How far one car runs behind another. A page prints `+${laps} L` when
 * `laps` is 1 or more and `+${seconds.toFixed(1)}` otherwise.
 */
export interface Gap {
  /**
   * Seconds behind: in a race the difference of the cars' CarIdxF2Time
   * (each car's time behind the leader); in practice and qualifying the
   * difference of their best laps.
   */
  seconds: number;
  /**
   * Whole laps behind: in a race, when the time behind is a lap or more
   * (more than the reference lap of the car ahead), the laps by which the
   * car's laps completed and part of the lap trail that car's; else 0.
   */
  laps: number;
}

/** What every row says about a car. `null` where the block or the text does not say. */
export interface RaceCar {
  /** CarIdxPosition; null for 0 (no position). */
  position: number | null;
  classPosition: number | null;
  carIdx: number;
  /** The session text's UserName. */
  name: string | null;
  /** The session text's CarNumber, as written: "007". */
  carNumber: string | null;
  /** The session text's CarClassShortName: "GT3". */
  className: string | null;
  /** The session text's CarClassColor in CSS form: "#ffda59". */
  classColor: string | null;
  lapsCompleted: number | null;
  /** Seconds; null before the car has one. */
  lastLap: number | null;
  bestLap: number | null;
  onPitRoad: boolean;
  /** Times the car entered pit road while the model watched (this session). */
  pitStops: number;
  /** The player's car. */
  player: boolean;
}

/** A row of the standings. The gaps are null for a car without a position or a time. */
export interface StandingsRow extends RaceCar {
  /** Behind the leader (outside a race: the fastest lap). */
  gap: Gap | null;
  /** Behind the car one row up; null for the first row. */
  interval: Gap | null;
  /** Behind the leader (or the fastest lap) of the car's class. */
  classGap: Gap | null;
}

/** A row of the relative. */
export interface RelativeRow extends RaceCar {
  /**
   * Seconds ahead on track (positive) or behind (negative), from
   * CarIdxEstTime, within half of the car's class reference lap either way;
   * 0 for the player.
   */
  seconds: number;
}

/** One whole lap of the player's, as the stint's history keeps it. */
export interface StintLap {
  lap: number;
  /** Litres; null for a lap with a visit to pit road or fuel added. */
  fuelUsed: number | null;
  /** Litres in the tank at its end. */
  fuelLevel: number;
  /** SessionTime at its end. */
  time: number;
}

/** The player's stint and fuel. */
export interface Stint {
  carIdx: number | null;
  /** Laps completed since the player last left pit road (or since the model began). */
  lapsInStint: number | null;
  onPitRoad: boolean;
  /** FuelLevel, litres. */
  fuelLevel: number | null;
  /** Fuel the lap just completed used; null when it had a stop or was not seen whole. */
  fuelUsedLastLap: number | null;
  /** Litres a lap: the mean of the whole laps without a stop, or the estimate before one. */
  fuelPerLap: number | null;
  /** Whether fuelPerLap is estimated from the distance covered before the first whole lap. */
  estimated: boolean;
  lapsOfFuel: number | null;
  /** SessionLapsRemain, or the session's laps less the leader's laps completed. */
  lapsRemaining: number | null;
  /** Litres for lapsRemaining laps. */
  fuelToFinish: number | null;
  /** What fuelToFinish needs beyond the fuel in the tank; 0 when it is there. */
  fuelToAdd: number | null;
  /** Every whole lap of the player's this session, oldest first. */
  history: StintLap[];
}

/** The session as the model sees it. */
export interface RaceSession {
  tick: number | null;
  /** SessionTime of the newest frame with one. */
  time: number | null;
  sessionNum: number | null;
  /** The session text's SessionType of this session: 'Race', 'Practice', ... */
  type: string | null;
  /** Whether the gaps are a race's (the type is 'Race'). */
  isRace: boolean;
  /** SessionState: 1 get in car, 2 warmup, 3 parade laps, 4 racing, 5 checkered, 6 cool down. */
  state: number | null;
  flags: SessionFlagName[];
  /** SessionFlags as the block has it. */
  rawFlags: number | null;
  /** The session's laps; null when unlimited or unknown. */
  laps: number | null;
  lapsRemaining: number | null;
  playerCarIdx: number | null;
}

/** A car completed a lap (CarIdxLapCompleted rose to 1 or more). */
export interface LapEvent {
  type: 'lap';
  carIdx: number;
  /** The laps it has completed. */
  lap: number;
  /** CarIdxLastLapTime once the simulator updated it; null when it did not within 5 s. */
  time: number | null;
  player: boolean;
}

/** A car entered or left pit road (CarIdxOnPitRoad). */
export interface PitEvent {
  type: 'pit';
  carIdx: number;
  event: 'in' | 'out';
  /** Its laps completed. */
  lap: number | null;
  /** On 'out', seconds spent on pit road (null when its entry was not seen); null on 'in'. */
  duration: number | null;
}

/** SessionFlags changed (and on the first frame, with every flag added). */
export interface FlagsEvent {
  type: 'flags';
  flags: SessionFlagName[];
  added: SessionFlagName[];
  removed: SessionFlagName[];
  raw: number;
}

/** The player's incident count (the session text's CurDriverIncidentCount) rose. */
export interface IncidentEvent {
  type: 'incident';
  count: number;
  added: number;
}

export type RaceEvent = LapEvent | PitEvent | FlagsEvent | IncidentEvent;

/** A frame for the model: the watcher's telemetry event, or values decoded from a recording. */
export interface RaceFrame {
  tick?: number | null;
  /** The RACE_VARIABLES of one frame (others are ignored); missing ones read as unknown. */
  values: TelemetryValues;
}

/** The model's state, made on each call from the newest frame. */
export interface RaceView {
  /** Every car, in race order. */
  standings(): StandingsRow[];
  /** The cars in the world, from the furthest ahead of the player to the furthest behind. */
  relative(): RelativeRow[];
  stint(): Stint;
  session(): RaceSession;
}

export interface RaceModel extends RaceView {
  /**
   * Takes the next frame, and the parsed session text when it changed (the
   * last one given is kept); returns the frame's events. Throws a
   * TypeError for a frame without values.
   */
  update(frame: RaceFrame, sessionInfo?: SessionInfo | null): RaceEvent[];
  /** Forgets every frame and text. */
  reset(): void;
}

/** A model with no clock of its own: time is the frames' SessionTime. */
export function createRaceModel(): RaceModel;

/** The events of a watcher made with `race: true`. */
export interface RaceWatcherEvents extends WatcherEvents {
  lap: [event: LapEvent];
  pit: [event: PitEvent];
  flags: [event: FlagsEvent];
  incident: [event: IncidentEvent];
}

export type RaceWatcherListener<E extends keyof RaceWatcherEvents> = (...args: RaceWatcherEvents[E]) => void;

/** Its events, written out so that a misspelt one gets a message that lists them. */
export type RaceWatcherEventName =
  | 'connected' | 'disconnected' | 'snapshot' | 'telemetry' | 'frame' | 'session' | 'error'
  | 'lap' | 'pit' | 'flags' | 'incident';

/** A watcher with the race model: its events and `race`. */
export interface RaceWatcher extends Omit<Watcher, keyof EventEmitter>, EventEmitter {
  on<E extends RaceWatcherEventName>(event: E, listener: RaceWatcherListener<E>): this;
  addListener<E extends RaceWatcherEventName>(event: E, listener: RaceWatcherListener<E>): this;
  once<E extends RaceWatcherEventName>(event: E, listener: RaceWatcherListener<E>): this;
  prependListener<E extends RaceWatcherEventName>(event: E, listener: RaceWatcherListener<E>): this;
  prependOnceListener<E extends RaceWatcherEventName>(event: E, listener: RaceWatcherListener<E>): this;
  off<E extends RaceWatcherEventName>(event: E, listener: RaceWatcherListener<E>): this;
  removeListener<E extends RaceWatcherEventName>(event: E, listener: RaceWatcherListener<E>): this;
  /** The model the watcher feeds; empty while no simulator is connected. */
  readonly race: RaceView;
}

declare module '../../index' {
  interface WatcherOptions {
    /**
     * Feed a race model: the watcher reads RACE_VARIABLES besides
     * `variables` (its telemetry events carry both), emits the model's
     * lap, pit, flags and incident events and has `race`.
     */
    race?: boolean;
  }
  export function createWatcher(options: WatcherOptions & { race: true }): RaceWatcher;
}
