// The variables of the stand-in's catalogue (lib/sim/catalogue.js) by name,
// typed as getTelemetry, decodeFrame and the watcher give them. Made from
// the catalogue, not edited by hand: after changing it, run
//   node tools/generate-variable-types.js

/**
 * Every variable the stand-in publishes, with the type and count it has
 * there. These say what a value is when the block has the variable; a
 * result still lacks a name the block does not have, or one not asked for.
 */
export interface TelemetryVariables {
  /** Speed of the player car over the ground (m/s). */
  Speed: number;
  /** Lap the player car is on, the first being 1. */
  Lap: number;
  /** Engine speed of the player car (revs/min). */
  RPM: number;
  /** Gear engaged: -1 reverse, 0 neutral, 1 and up forward. */
  Gear: number;
  /** Fuel left in the tank (l). */
  FuelLevel: number;
  /** Time since the session began (s). */
  SessionTime: number;
  /** Laps the session is scheduled for. */
  SessionLapsTotal: number;
  /** Session state: 1 grid, 4 racing, 5 checkered, 6 cool-down (enum). */
  SessionState: number;
  /** Air temperature at the track (C). */
  AirTemp: number;
  /** Track surface temperature (C). */
  TrackTemp: number;
  /** Wind speed at the track (m/s). */
  WindVel: number;
  /** Direction the wind blows from, clockwise from north (rad). */
  WindDir: number;
  /** Skies: 0 clear, 1 partly cloudy, 2 mostly cloudy, 3 overcast. */
  Skies: number;
  /** Car is on pit road, by car index; 64 values. */
  CarIdxOnPitRoad: boolean[];
  /** Best lap time of each car, -1 before one (s); 64 values. */
  CarIdxBestLapTime: number[];
  /** Last lap time of each car, -1 before one (s); 64 values. */
  CarIdxLastLapTime: number[];
  /** Laps completed by each car; 64 values. */
  CarIdxLapCompleted: number[];
  /** Race position of each car, 0 for an empty slot; 64 values. */
  CarIdxPosition: number[];
  /** Position of each car within its class; 64 values. */
  CarIdxClassPosition: number[];
  /** Frame counter of the session. */
  SessionTick: number;
  /** Number of the current session in the weekend. */
  SessionNum: number;
  /** Identifier that changes with every new session. */
  SessionUniqueID: number;
  /** Flags shown to the field: checkered, white, green, ... (flags). */
  SessionFlags: number;
  /** Seconds left in the session, estimated (s). */
  SessionTimeRemain: number;
  /** Scheduled length of the session (s). */
  SessionTimeTotal: number;
  /** Time of day at the track, seconds since midnight (s). */
  SessionTimeOfDay: number;
  /** Laps left for the leader. */
  SessionLapsRemain: number;
  /** Laps left, estimated from pace. */
  SessionLapsRemainEst: number;
  /** The player is on a joker lap. */
  SessionOnJokerLap: boolean;
  /** Joker laps the player still owes. */
  SessionJokerLapsRemain: number;
  /** Laps the player has led. */
  RaceLapsLed: number;
  /** The pit lane is open. */
  PitsOpen: boolean;
  /** The player is in the car and on track. */
  IsOnTrack: boolean;
  /** The player car is in the world. */
  IsOnTrackCar: boolean;
  /** The player is in the garage screen. */
  IsInGarage: boolean;
  /** Units shown to the user: 0 imperial, 1 metric. */
  DisplayUnits: number;
  /** The driver pressed the marker button. */
  DriverMarker: boolean;
  /** The push-to-talk button is held. */
  PushToTalk: boolean;
  /** Pacing state of the player car (enum). */
  PaceMode: number;
  /** What the enter/exit button does: 0 enter, 1 exit, 2 reset. */
  EnterExitReset: number;
  /** Car index of the player. */
  PlayerCarIdx: number;
  /** Race position of the player. */
  PlayerCarPosition: number;
  /** Class position of the player. */
  PlayerCarClassPosition: number;
  /** Class identifier of the player car. */
  PlayerCarClassID: number;
  /** Incidents of the player team. */
  PlayerCarTeamIncidentCount: number;
  /** Incidents of the player. */
  PlayerCarMyIncidentCount: number;
  /** Incidents of the current driver. */
  PlayerCarDriverIncidentCount: number;
  /** Success ballast of the player car (kg). */
  PlayerCarWeightPenalty: number;
  /** Power adjustment of the player car (%). */
  PlayerCarPowerAdjust: number;
  /** The player car is in its pit stall. */
  PlayerCarInPitStall: boolean;
  /** Surface under the player: 1 pit stall, 2 pit lane, 3 track (enum). */
  PlayerTrackSurface: number;
  /** The player car is between the pit lane cones. */
  OnPitRoad: boolean;
  /** Metres travelled from the line this lap (m). */
  LapDist: number;
  /** Fraction of the lap travelled (%). */
  LapDistPct: number;
  /** Laps completed by the player. */
  LapCompleted: number;
  /** Time on the current lap, estimated (s). */
  LapCurrentLapTime: number;
  /** Last lap time of the player (s). */
  LapLastLapTime: number;
  /** Best lap time of the player (s). */
  LapBestLapTime: number;
  /** Lap on which the player set the best time. */
  LapBestLap: number;
  /** Time ahead (-) or behind (+) the best lap (s). */
  LapDeltaToBestLap: number;
  /** LapDeltaToBestLap is meaningful. */
  LapDeltaToBestLapOk: boolean;
  /** Time against the best lap of the session (s). */
  LapDeltaToSessionBest: number;
  /** LapDeltaToSessionBest is meaningful. */
  LapDeltaToSessionBestOk: boolean;
  /** Time against the best sectors put together (s). */
  LapDeltaToOptimal: number;
  /** LapDeltaToOptimal is meaningful. */
  LapDeltaToOptimalOk: boolean;
  /** Sector the player is in, from 0. */
  LapSectorNum: number;
  /** Throttle pedal, 0 off to 1 full (%). */
  Throttle: number;
  /** Brake pedal, 0 off to 1 full (%). */
  Brake: number;
  /** Clutch engagement, 0 disengaged to 1 engaged (%). */
  Clutch: number;
  /** Handbrake, 0 off to 1 full (%). */
  Handbrake: number;
  /** Throttle input before any assist (%). */
  ThrottleRaw: number;
  /** Brake input before any assist (%). */
  BrakeRaw: number;
  /** Clutch pedal position (%). */
  ClutchRaw: number;
  /** ABS is reducing brake pressure. */
  BrakeAbsActive: boolean;
  /** Steering wheel angle, positive to the left (rad). */
  SteeringWheelAngle: number;
  /** Steering wheel angle at full lock (rad). */
  SteeringWheelAngleMax: number;
  /** Torque at the steering column (N*m). */
  SteeringWheelTorque: number;
  /** Force feedback output as a fraction of the limit (%). */
  SteeringWheelPctTorque: number;
  /** Force feedback is on. */
  SteeringFFBEnabled: boolean;
  /** Shift light, 0 none to 1 shift now (%). */
  ShiftIndicatorPct: number;
  /** Rpm of a grinding shift, 0 when none (revs/min). */
  ShiftGrindRpm: number;
  /** Power of a shift still transmitted (%). */
  ShiftPowerPct: number;
  /** Gear as a character: R, N or a digit. */
  GearChar: number;
  /** Engine warning lights (flags). */
  EngineWarnings: number;
  /** The engine has stalled. */
  EngineStalled: boolean;
  /** Ignition is on. */
  Ignition: boolean;
  /** The starter motor is turning. */
  StarterActive: boolean;
  /** Pit speed limiter engaged. */
  PitLimiterOn: boolean;
  /** Headlights are on. */
  HeadlightsOn: boolean;
  /** Wiper setting, 0 off. */
  WiperSpeed: number;
  /** Engine coolant temperature (C). */
  WaterTemp: number;
  /** Engine coolant level (l). */
  WaterLevel: number;
  /** Engine oil temperature (C). */
  OilTemp: number;
  /** Engine oil pressure (bar). */
  OilPress: number;
  /** Engine oil level (l). */
  OilLevel: number;
  /** Fuel pressure (bar). */
  FuelPress: number;
  /** Fuel tank filling, 0 empty to 1 full (%). */
  FuelLevelPct: number;
  /** Engine fuel use at this instant (kg/h). */
  FuelUsePerHour: number;
  /** Size of the fuel tank (l). */
  FuelTankCapacity: number;
  /** Engine manifold pressure (bar). */
  ManifoldPress: number;
  /** Battery voltage (V). */
  Voltage: number;
  /** Engine torque at the crank (N*m). */
  EngineTorque: number;
  /** Engine power at the crank (W). */
  EnginePower: number;
  /** Heading of the car (rad). */
  Yaw: number;
  /** Heading of the car relative to north (rad). */
  YawNorth: number;
  /** Pitch of the car (rad). */
  Pitch: number;
  /** Roll of the car (rad). */
  Roll: number;
  /** Rate of turning (rad/s). */
  YawRate: number;
  /** Rate of pitching (rad/s). */
  PitchRate: number;
  /** Rate of rolling (rad/s). */
  RollRate: number;
  /** Velocity along the car, forward positive (m/s). */
  VelocityX: number;
  /** Velocity across the car, left positive (m/s). */
  VelocityY: number;
  /** Vertical velocity, up positive (m/s). */
  VelocityZ: number;
  /** Longitudinal acceleration, gravity included (m/s^2). */
  LongAccel: number;
  /** Lateral acceleration, gravity included (m/s^2). */
  LatAccel: number;
  /** Vertical acceleration, gravity included (m/s^2). */
  VertAccel: number;
  /** Longitudinal acceleration at 6 samples per frame (m/s^2); 6 values. */
  LongAccelSamples: number[];
  /** Lateral acceleration at 6 samples per frame (m/s^2); 6 values. */
  LatAccelSamples: number[];
  /** Vertical acceleration at 6 samples per frame (m/s^2); 6 values. */
  VertAccelSamples: number[];
  /** Steering column torque at 6 samples per frame (N*m); 6 values. */
  SteeringTorqueSamples: number[];
  /** Share of braking force at the front (%). */
  BrakeBias: number;
  /** Traction control setting, 0 off. */
  TractionControl: number;
  /** ABS setting, 0 off. */
  AbsSetting: number;
  /** Engine map in use. */
  EngineMap: number;
  /** Front anti-roll bar setting. */
  AntiRollFront: number;
  /** Rear anti-roll bar setting. */
  AntiRollRear: number;
  /** Throttle map setting. */
  ThrottleShape: number;
  /** Front aero flap angle (deg). */
  FrontFlapAngle: number;
  /** Rear wing angle (deg). */
  RearWingAngle: number;
  /** Distance the player car has covered (m). */
  OdometerDistance: number;
  /** Tyre surface temperature, inner edge, LF (C). */
  TireTempInnerLF: number;
  /** Tyre surface temperature, middle, LF (C). */
  TireTempMiddleLF: number;
  /** Tyre surface temperature, outer edge, LF (C). */
  TireTempOuterLF: number;
  /** Tyre carcass temperature, LF (C). */
  TireCarcassTempLF: number;
  /** Tyre pressure, hot, LF (kPa). */
  TirePressureLF: number;
  /** Tyre pressure set cold, LF (kPa). */
  TireColdPressureLF: number;
  /** Tyre tread remaining, 1 new, LF (%). */
  TireWearLF: number;
  /** Vertical load on the tyre, LF (N). */
  TireLoadLF: number;
  /** Longitudinal slip of the tyre, LF (%). */
  TireSlipRatioLF: number;
  /** Slip angle of the tyre, LF (rad). */
  TireSlipAngleLF: number;
  /** Brake disc temperature, LF (C). */
  BrakeTempLF: number;
  /** Brake line pressure, LF (bar). */
  BrakeLinePressLF: number;
  /** Wheel rotation speed, LF (rad/s). */
  WheelSpeedLF: number;
  /** Damper deflection, LF (m). */
  ShockDeflLF: number;
  /** Damper velocity, LF (m/s). */
  ShockVelLF: number;
  /** Ride height at the wheel, LF (m). */
  RideHeightLF: number;
  /** Tyre surface temperature, inner edge, RF (C). */
  TireTempInnerRF: number;
  /** Tyre surface temperature, middle, RF (C). */
  TireTempMiddleRF: number;
  /** Tyre surface temperature, outer edge, RF (C). */
  TireTempOuterRF: number;
  /** Tyre carcass temperature, RF (C). */
  TireCarcassTempRF: number;
  /** Tyre pressure, hot, RF (kPa). */
  TirePressureRF: number;
  /** Tyre pressure set cold, RF (kPa). */
  TireColdPressureRF: number;
  /** Tyre tread remaining, 1 new, RF (%). */
  TireWearRF: number;
  /** Vertical load on the tyre, RF (N). */
  TireLoadRF: number;
  /** Longitudinal slip of the tyre, RF (%). */
  TireSlipRatioRF: number;
  /** Slip angle of the tyre, RF (rad). */
  TireSlipAngleRF: number;
  /** Brake disc temperature, RF (C). */
  BrakeTempRF: number;
  /** Brake line pressure, RF (bar). */
  BrakeLinePressRF: number;
  /** Wheel rotation speed, RF (rad/s). */
  WheelSpeedRF: number;
  /** Damper deflection, RF (m). */
  ShockDeflRF: number;
  /** Damper velocity, RF (m/s). */
  ShockVelRF: number;
  /** Ride height at the wheel, RF (m). */
  RideHeightRF: number;
  /** Tyre surface temperature, inner edge, LR (C). */
  TireTempInnerLR: number;
  /** Tyre surface temperature, middle, LR (C). */
  TireTempMiddleLR: number;
  /** Tyre surface temperature, outer edge, LR (C). */
  TireTempOuterLR: number;
  /** Tyre carcass temperature, LR (C). */
  TireCarcassTempLR: number;
  /** Tyre pressure, hot, LR (kPa). */
  TirePressureLR: number;
  /** Tyre pressure set cold, LR (kPa). */
  TireColdPressureLR: number;
  /** Tyre tread remaining, 1 new, LR (%). */
  TireWearLR: number;
  /** Vertical load on the tyre, LR (N). */
  TireLoadLR: number;
  /** Longitudinal slip of the tyre, LR (%). */
  TireSlipRatioLR: number;
  /** Slip angle of the tyre, LR (rad). */
  TireSlipAngleLR: number;
  /** Brake disc temperature, LR (C). */
  BrakeTempLR: number;
  /** Brake line pressure, LR (bar). */
  BrakeLinePressLR: number;
  /** Wheel rotation speed, LR (rad/s). */
  WheelSpeedLR: number;
  /** Damper deflection, LR (m). */
  ShockDeflLR: number;
  /** Damper velocity, LR (m/s). */
  ShockVelLR: number;
  /** Ride height at the wheel, LR (m). */
  RideHeightLR: number;
  /** Tyre surface temperature, inner edge, RR (C). */
  TireTempInnerRR: number;
  /** Tyre surface temperature, middle, RR (C). */
  TireTempMiddleRR: number;
  /** Tyre surface temperature, outer edge, RR (C). */
  TireTempOuterRR: number;
  /** Tyre carcass temperature, RR (C). */
  TireCarcassTempRR: number;
  /** Tyre pressure, hot, RR (kPa). */
  TirePressureRR: number;
  /** Tyre pressure set cold, RR (kPa). */
  TireColdPressureRR: number;
  /** Tyre tread remaining, 1 new, RR (%). */
  TireWearRR: number;
  /** Vertical load on the tyre, RR (N). */
  TireLoadRR: number;
  /** Longitudinal slip of the tyre, RR (%). */
  TireSlipRatioRR: number;
  /** Slip angle of the tyre, RR (rad). */
  TireSlipAngleRR: number;
  /** Brake disc temperature, RR (C). */
  BrakeTempRR: number;
  /** Brake line pressure, RR (bar). */
  BrakeLinePressRR: number;
  /** Wheel rotation speed, RR (rad/s). */
  WheelSpeedRR: number;
  /** Damper deflection, RR (m). */
  ShockDeflRR: number;
  /** Damper velocity, RR (m/s). */
  ShockVelRR: number;
  /** Ride height at the wheel, RR (m). */
  RideHeightRR: number;
  /** Damper deflection at 6 samples per frame, LF (m); 6 values. */
  ShockDeflSamplesLF: number[];
  /** Damper deflection at 6 samples per frame, RF (m); 6 values. */
  ShockDeflSamplesRF: number[];
  /** Laps started by each car; 64 values. */
  CarIdxLap: number[];
  /** Fraction of the lap travelled by each car (%); 64 values. */
  CarIdxLapDistPct: number[];
  /** Speed of each car (m/s); 64 values. */
  CarIdxSpeed: number[];
  /** Gear of each car; 64 values. */
  CarIdxGear: number[];
  /** Engine rpm of each car (revs/min); 64 values. */
  CarIdxRPM: number[];
  /** Steering wheel angle of each car (rad); 64 values. */
  CarIdxSteer: number[];
  /** Class identifier of each car; 64 values. */
  CarIdxClass: number[];
  /** Letter of the class of each car; 64 values. */
  CarIdxClassLetter: number[];
  /** Surface of each car: -1 absent, 1 stall, 2 pit lane, 3 track (enum); 64 values. */
  CarIdxTrackSurface: number[];
  /** Estimated time of each car from the line (s); 64 values. */
  CarIdxEstTime: number[];
  /** Time behind the race leader, by car index (s); 64 values. */
  CarIdxGapToLeader: number[];
  /** Flags shown to each car (flags); 64 values. */
  CarIdxSessionFlags: number[];
  /** Pit stops made by each car; 64 values. */
  CarIdxPitStops: number[];
  /** Car is stopped in its pit stall; 64 values. */
  CarIdxInPitStall: boolean[];
  /** Car has taken the checkered flag; 64 values. */
  CarIdxFinished: boolean[];
  /** Tyre compound fitted to each car; 64 values. */
  CarIdxTireCompound: number[];
  /** Fast repairs used by each car; 64 values. */
  CarIdxFastRepairsUsed: number[];
  /** Pace line of each car under caution, -1 none; 64 values. */
  CarIdxPaceLine: number[];
  /** Pace row of each car under caution, -1 none; 64 values. */
  CarIdxPaceRow: number[];
  /** Push-to-pass is active on each car; 64 values. */
  CarIdxP2PStatus: boolean[];
  /** Push-to-pass uses left for each car; 64 values. */
  CarIdxP2PCount: number[];
  /** Laps behind the race leader, by car index; 64 values. */
  CarIdxLapDeltaToLeader: number[];
  /** Density of the air at the track (kg/m^3). */
  AirDensity: number;
  /** Air pressure at the track (Pa). */
  AirPressure: number;
  /** Relative humidity at the track (%). */
  RelativeHumidity: number;
  /** Fog level at the track (%). */
  FogLevel: number;
  /** Rain intensity at the track (%). */
  Precipitation: number;
  /** Track wetness: 1 dry to 7 flooded (enum). */
  TrackWetness: number;
  /** Rubber laid down on the racing line (%). */
  TrackRubberLevel: number;
  /** Track temperature measured by the crew (C). */
  TrackTempCrew: number;
  /** Weather changes over the session. */
  WeatherDynamic: boolean;
  /** Race control has declared the session wet. */
  WeatherDeclaredWet: boolean;
  /** Height of the sun above the horizon (rad). */
  SolarAltitude: number;
  /** Direction of the sun from north (rad). */
  SolarAzimuth: number;
  /** Dew point at the track (C). */
  DewPoint: number;
  /** Mandatory repair time left (s). */
  PitRepairLeft: number;
  /** Optional repair time left (s). */
  PitOptRepairLeft: number;
  /** The pit crew is working on the player car. */
  PitstopActive: boolean;
  /** Seconds until the stop is done (s). */
  PitstopTimeLeft: number;
  /** Pit service state: 0 none, 1 in progress, 2 complete (enum). */
  PitSvcStatus: number;
  /** Speed limit in the pit lane (m/s). */
  PitSpeedLimit: number;
  /** Distance to the pit entry (m). */
  PitEntryDist: number;
  /** Fast repairs the player may still use. */
  FastRepairAvailable: number;
  /** Fast repairs the player has used. */
  FastRepairUsed: number;
  /** Tyre sets the player may still fit. */
  TireSetsAvailable: number;
  /** Tyre sets the player has fitted. */
  TireSetsUsed: number;
  /** Short note for the crew; 32 values. */
  PitSvcNote: number[];
  /** Car the camera follows. */
  CamCarIdx: number;
  /** Camera group in use (CameraInfo GroupNum). */
  CamGroupNumber: number;
  /** Camera in use within its group (CameraNum). */
  CamCameraNumber: number;
  /** Camera state bits: camera tool, UI hidden, auto shots, ... (flags). */
  CamCameraState: number;
  /** Replay speed factor, or divisor in slow motion. */
  ReplayPlaySpeed: number;
  /** Replay speed is a slow-motion divisor. */
  ReplayPlaySlowMotion: boolean;
  /** Frame of the replay tape being shown. */
  ReplayFrameNum: number;
  /** Frames from the shown frame to the end of the tape. */
  ReplayFrameNumEnd: number;
  /** A replay is playing. */
  IsReplayPlaying: boolean;
  /** Pit requests: 0xf tyres, 0x10 fuel, 0x20 screen, 0x40 repair (flags). */
  PitSvFlags: number;
  /** Fuel to add at the next stop (l). */
  PitSvFuel: number;
  /** Cold pressure for the next tyre, LF (kPa). */
  PitSvLFP: number;
  /** Cold pressure for the next tyre, RF (kPa). */
  PitSvRFP: number;
  /** Cold pressure for the next tyre, LR (kPa). */
  PitSvLRP: number;
  /** Cold pressure for the next tyre, RR (kPa). */
  PitSvRRP: number;
  /** Tyre compound for the next stop. */
  PitSvTireCompound: number;
  /** Telemetry disk logging is switched on. */
  IsDiskLoggingEnabled: boolean;
  /** Telemetry disk logging is writing. */
  IsDiskLoggingActive: boolean;
  /** Field of view of the camera (deg). */
  CamFieldOfView: number;
  /** Session time of the replay frame (s). */
  ReplaySessionTime: number;
  /** Session of the replay frame. */
  ReplaySessionNum: number;
  /** Car whose driver is talking, -1 none. */
  RadioTransmitCarIdx: number;
  /** Radio the driver is talking on. */
  RadioTransmitRadioIdx: number;
  /** Frequency the driver is talking on. */
  RadioTransmitFrequencyIdx: number;
  /** Frames drawn per second (fps). */
  FrameRate: number;
  /** Busiest core, foreground thread (%). */
  CpuUsageFG: number;
  /** Busiest core, background threads (%). */
  CpuUsageBG: number;
  /** Share of the graphics processor in use (%). */
  GpuUsage: number;
  /** Network latency to the race server (s). */
  ChanAvgLatency: number;
  /** Network latency of the last packet (s). */
  ChanLatency: number;
  /** Quality of the link to the server (%). */
  ChanQuality: number;
  /** Quality of the server link to us (%). */
  ChanPartnerQuality: number;
  /** Clock difference to the server (s). */
  ChanClockSkew: number;
  /** Memory page faults per second. */
  MemPageFaultSec: number;
  /** Soft page faults per second. */
  MemSoftPageFaultSec: number;
  /** Video capture is switched on. */
  VidCapEnabled: boolean;
  /** Video capture is recording. */
  VidCapActive: boolean;
  /** Textures are loading. */
  LoadNumTextures: boolean;
  /** A driver change is locked in. */
  DriverChangeLock: boolean;
  /** Textures may be reloaded now. */
  OkToReloadTextures: boolean;
  /** Page shown on dash display 1. */
  DashPage1: number;
  /** Page shown on dash display 2. */
  DashPage2: number;
  /** Page shown on dash display 3. */
  DashPage3: number;
  /** Page shown on dash display 4. */
  DashPage4: number;
  /** Dash lights lit (flags). */
  DashLightBits: number;
  /** Drag reduction system: 0 off, 1 detected, 2 available, 3 open (enum). */
  DrsStatus: number;
  /** Turbo boost pressure (bar). */
  BoostLevel: number;
  /** Hybrid energy deployed (%). */
  HybridDeployPct: number;
  /** Hybrid energy stored (%). */
  HybridStoragePct: number;
}
