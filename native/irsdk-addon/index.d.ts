// Types of the native module's functions and the JavaScript helpers. The
// six reading functions are synchronous, take no arguments and never throw
// for an absent simulator: the absence is part of their result.

import { EventEmitter } from 'node:events';
import type { TelemetryVariables } from './lib/telemetry-variables';
import type { Selection, SelectionReader, SelectionReaderOptions } from './lib/select';

export type { TelemetryVariables };
export type { Selection, SelectionFrame, SelectionReader, SelectionReaderOptions } from './lib/select';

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

// ---- Every variable, from one tick ----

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
/** A selection of variables, read into a Float64Array with its read(). Throws a TypeError when `names` is not an array of strings. */
export function select(names: readonly string[]): Selection;
/** The counter the simulator raises on every rewrite of the session text; null without a block. */
export function getSessionInfoVersion(): number | null;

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
  select(names: readonly string[]): Selection;
  getSessionInfoVersion(): number | null;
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

/** With `names`, a reader of only those variables, through select(): see SelectionReader. */
export function createFrameReader(options: SelectionReaderOptions): SelectionReader;
export function createFrameReader(options?: { binding?: Binding }): FrameReader;

// ---- Commands to the simulator ----

/** Why a command was not sent. */
export type CommandFailure =
  | 'IRSDK shared memory not available. Start iRacing.'
  | 'iRacing not connected.'
  | 'No simulator is listening for commands.'
  | 'Command queue full.'
  | 'The command could not be sent.';

export type CommandResult = { success: true } | { success: false; message: CommandFailure };

/**
 * Sends the simulator one command by its code, packed into the two words of
 * its message: the code and arg1 (16 bits each), then arg2 (32 bits), or
 * arg2 and arg3 (16 bits each) for codes 0 and 1, or arg2 in newton-metres
 * times 65536 for code 11. Sends only while the block is attached and
 * connected. Throws a TypeError or RangeError naming an argument that is no
 * integer or does not fit its field; nothing is sent then.
 */
export function broadcast(command: number, arg1: number, arg2?: number, arg3?: number): CommandResult;

/** Car numbers that stand for a car the simulator picks. */
export type SpecialCar = 'exitingPits' | 'leader' | 'incident';
/** Camera state bits a tool may set. */
export type CameraStateName =
  | 'cameraToolActive' | 'uiHidden' | 'autoShotSelection' | 'temporaryEdits'
  | 'keyAcceleration' | 'keyAcceleration10x' | 'mouseAimMode';
/** Where a replay position counts from. */
export type ReplayPositionFrom = 'start' | 'current' | 'end';
export type ReplaySearchMode =
  | 'toStart' | 'toEnd' | 'previousSession' | 'nextSession' | 'previousLap' | 'nextLap'
  | 'previousFrame' | 'nextFrame' | 'previousIncident' | 'nextIncident';
/** Cold pressures in kPa for the tyres to change; 0 keeps the pressure set. */
export interface PitTyres {
  lf?: number;
  rf?: number;
  lr?: number;
  rr?: number;
}

/**
 * One helper per command. Each sends at once and returns broadcast's
 * result; a bad argument throws a TypeError or RangeError before anything
 * is sent. Commands change the user's session: send them on the user's
 * action only.
 */
export interface Commands {
  camera: {
    /** Shows the car at a race position, from a camera group and camera (CameraInfo numbers). */
    switchToPosition(position: number, group: number, camera: number): CommandResult;
    /** Shows the car with a car number, or the one the simulator picks. */
    switchToCar(car: number | SpecialCar, group: number, camera: number): CommandResult;
    /** Sets the camera state: a number of bits, or the name or names of those to set. */
    setState(state: number | CameraStateName | readonly CameraStateName[]): CommandResult;
  };
  replay: {
    /** Plays at `speed` times (a divisor with slowMotion); 0 pauses. */
    setSpeed(speed: number, options?: { slowMotion?: boolean }): CommandResult;
    play(): CommandResult;
    pause(): CommandResult;
    /** Jumps to a frame counted from the start (default), the current frame or the end. */
    setPosition(frame: number, from?: ReplayPositionFrom): CommandResult;
    search(mode: ReplaySearchMode): CommandResult;
    searchSessionTime(sessionNumber: number, milliseconds: number): CommandResult;
    eraseTape(): CommandResult;
  };
  textures: {
    reloadAll(): CommandResult;
    reloadCar(carIdx: number): CommandResult;
  };
  chat: {
    macro(number: number): CommandResult;
    begin(): CommandResult;
    reply(): CommandResult;
    cancel(): CommandResult;
  };
  pit: {
    clearAll(): CommandResult;
    windscreen(): CommandResult;
    /** Asks for fuel, whole litres to add; 0 (the default) keeps the amount set. */
    fuel(litres?: number): CommandResult;
    /** Asks for the named tyres (all four when left out), one command each, lf, rf, lr, rr; stops at the first not sent. */
    tyres(tyres?: PitTyres): CommandResult;
    clearTyres(): CommandResult;
    fastRepair(): CommandResult;
    clearWindscreen(): CommandResult;
    clearFastRepair(): CommandResult;
    clearFuel(): CommandResult;
    compound(index: number): CommandResult;
  };
  /** Telemetry written to disk by the simulator. */
  telemetry: {
    start(): CommandResult;
    stop(): CommandResult;
    /** Starts a new file. */
    restart(): CommandResult;
  };
  forceFeedback: {
    /** Newton-metres from 0 up to 32768, sent times 65536 rounded toward zero. */
    setMaxForce(newtonMetres: number): CommandResult;
  };
  video: {
    screenshot(): CommandResult;
    start(): CommandResult;
    stop(): CommandResult;
    toggle(): CommandResult;
    showTimer(): CommandResult;
    hideTimer(): CommandResult;
  };
}

export const commands: Commands;

// ---- JavaScript helpers: the watcher and the session text parser ----

/** A value of the parsed session text. */
export type SessionValue = string | number | SessionMap | SessionValue[];
export interface SessionMap {
  [key: string]: SessionValue;
}

/**
 * Free text of the session: a name that is a plain decimal number (a team
 * called 42) is read as a number, like every value.
 */
export type SessionText = string | number;
/** A number written with its unit, such as "4.18 km" or "31.50 C": a string. */
export type ValueWithUnit = string;

// The sections and keys of the simulator's session text that dashboards use
// most. A text holds what the simulator wrote: a section may be missing (the
// qualifying results before qualifying), and keys not listed here are there
// as SessionValue.

export interface WeekendOptions extends SessionMap {
  NumStarters: number;
  StartingGrid: SessionText;
  StandingStart: number;
  Restarts: SessionText;
  TimeOfDay: SessionText;
  Date: SessionText;
  IncidentLimit: number | string;
  FastRepairsLimit: number | string;
}

export interface WeekendInfo extends SessionMap {
  TrackName: SessionText;
  TrackID: number;
  TrackLength: ValueWithUnit;
  TrackDisplayName: SessionText;
  TrackDisplayShortName: SessionText;
  TrackConfigName: SessionText;
  TrackCity: SessionText;
  TrackCountry: SessionText;
  TrackNumTurns: number;
  TrackPitSpeedLimit: ValueWithUnit;
  TrackType: SessionText;
  TrackSkies: SessionText;
  TrackSurfaceTemp: ValueWithUnit;
  TrackAirTemp: ValueWithUnit;
  TrackWindVel: ValueWithUnit;
  TrackWindDir: ValueWithUnit;
  SeriesID: number;
  SeasonID: number;
  SessionID: number;
  SubSessionID: number;
  LeagueID: number;
  Official: number;
  RaceWeek: number;
  EventType: SessionText;
  Category: SessionText;
  SimMode: SessionText;
  TeamRacing: number;
  NumCarClasses: number;
  NumCarTypes: number;
  WeekendOptions: WeekendOptions;
  TelemetryOptions: SessionMap & { TelemetryDiskFile: SessionText };
}

/** One car's line of a session's results. Times are seconds, -1 for none. */
export interface SessionResultPosition extends SessionMap {
  Position: number;
  ClassPosition: number;
  CarIdx: number;
  Lap: number;
  Time: number;
  FastestLap: number;
  FastestTime: number;
  LastTime: number;
  LapsLed: number;
  LapsComplete: number;
  LapsDriven: number;
  Incidents: number;
  ReasonOutId: number;
  ReasonOutStr: SessionText;
}

export interface Session extends SessionMap {
  SessionNum: number;
  /** A number of laps or "unlimited". */
  SessionLaps: number | string;
  /** Like "1800.0000 sec", or "unlimited". */
  SessionTime: ValueWithUnit;
  /** "Practice", "Lone Qualify", "Race", ... */
  SessionType: SessionText;
  SessionName: SessionText;
  SessionTrackRubberState: SessionText;
  /** The empty string while the session has no results. */
  ResultsPositions: SessionResultPosition[] | '';
  ResultsFastestLap: SessionMap[] | '';
  ResultsNumCautionFlags: number;
  ResultsNumLeadChanges: number;
  ResultsLapsComplete: number;
  ResultsOfficial: number;
}

export interface Camera extends SessionMap {
  CameraNum: number;
  CameraName: SessionText;
}

export interface CameraGroup extends SessionMap {
  GroupNum: number;
  GroupName: SessionText;
  Cameras: Camera[];
}

export interface RadioFrequency extends SessionMap {
  FrequencyNum: number;
  FrequencyName: SessionText;
}

export interface Radio extends SessionMap {
  RadioNum: number;
  Frequencies: RadioFrequency[];
}

export interface Driver extends SessionMap {
  CarIdx: number;
  UserName: SessionText;
  AbbrevName: SessionText;
  Initials: SessionText;
  UserID: number;
  TeamID: number;
  TeamName: SessionText;
  /** Quoted in the text, so a string with its leading zeros: "007". */
  CarNumber: string;
  CarNumberRaw: number;
  CarPath: SessionText;
  CarClassID: number;
  CarID: number;
  CarIsPaceCar: number;
  CarIsAI: number;
  CarScreenName: SessionText;
  CarScreenNameShort: SessionText;
  CarClassShortName: SessionText;
  CarClassRelSpeed: number;
  /** Like "0xffda59". */
  CarClassColor: string;
  CarClassEstLapTime: number;
  IRating: number;
  LicLevel: number;
  LicSubLevel: number;
  /** Like "A 4.99". */
  LicString: string;
  LicColor: string;
  IsSpectator: number;
  ClubName: SessionText;
  DivisionName: SessionText;
  CurDriverIncidentCount: number;
  TeamIncidentCount: number;
}

export interface DriverInfo extends SessionMap {
  /** The player's car index. */
  DriverCarIdx: number;
  DriverUserID: number;
  PaceCarIdx: number;
  DriverCarIdleRPM: number;
  DriverCarRedLine: number;
  DriverCarFuelMaxLtr: number;
  DriverCarMaxFuelPct: number;
  DriverCarSLFirstRPM: number;
  DriverCarSLShiftRPM: number;
  DriverCarSLLastRPM: number;
  DriverCarSLBlinkRPM: number;
  DriverCarEstLapTime: number;
  DriverSetupName: SessionText;
  DriverIncidentCount: number;
  Drivers: Driver[];
}

/** The parsed session text: its sections by name. */
export interface SessionInfo {
  [section: string]: SessionValue | undefined;
  WeekendInfo?: WeekendInfo;
  SessionInfo?: SessionMap & { Sessions: Session[] };
  QualifyResultsInfo?: SessionMap & { Results: SessionMap[] };
  CameraInfo?: SessionMap & { Groups: CameraGroup[] };
  RadioInfo?: SessionMap & { SelectedRadioNum: number; Radios: Radio[] };
  DriverInfo?: DriverInfo;
  SplitTimeInfo?: SessionMap & { Sectors: Array<SessionMap & { SectorNum: number; SectorStartPct: number }> };
  /** The player's setup, nested, its values with units. */
  CarSetup?: SessionMap;
}

/**
 * Reads the session text into plain objects. Values are taken literally:
 * the text after ": " to the end of the line, trailing blanks trimmed; a
 * double-quoted value is the text inside the quotes; a plain decimal number
 * (no leading zero unless it is the only digit before the point) becomes a
 * number; everything else, `#` and values with units included, stays a
 * string; an empty value is "". Throws a SyntaxError with the `line` (from
 * 1) of a text it cannot read, a text whose top level is a list included.
 */
export function parseSessionInfo(text: string): SessionInfo;

/** The error parseSessionInfo throws for a text it cannot read. */
export interface SessionInfoSyntaxError extends SyntaxError {
  line: number;
}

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

// ---- Telemetry files (.ibt): the simulator's recordings on disk ----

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
