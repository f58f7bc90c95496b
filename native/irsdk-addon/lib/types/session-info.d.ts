// Types of the parsed session text (parseSessionInfo): the sections and
// keys dashboards use most.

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
