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
  /** Session state: 1 get in car, 4 racing, 5 checkered, 6 cool down (enum). */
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
  /** (stand-in) Frame counter of the session. */
  SessionTick: number;
  /** Number of the current session in the weekend. */
  SessionNum: number;
  /** (stand-in) Identifier that changes with every new session. */
  SessionUniqueID: number;
  /** Flags shown to the field: green, yellow, caution, white, ... (flags). */
  SessionFlags: number;
  /** (stand-in) Seconds left in the session, estimated (s). */
  SessionTimeRemain: number;
  /** (stand-in) Scheduled length of the session (s). */
  SessionTimeTotal: number;
  /** (stand-in) Time of day at the track, seconds since midnight (s). */
  SessionTimeOfDay: number;
  /** Laps left for the leader. */
  SessionLapsRemain: number;
  /** (stand-in) Laps left, estimated from pace. */
  SessionLapsRemainEst: number;
  /** (stand-in) The player is on a joker lap. */
  SessionOnJokerLap: boolean;
  /** (stand-in) Joker laps the player still owes. */
  SessionJokerLapsRemain: number;
  /** (stand-in) Laps the player has led. */
  RaceLapsLed: number;
  /** (stand-in) The pit lane is open. */
  PitsOpen: boolean;
  /** (stand-in) The player is in the car and on track. */
  IsOnTrack: boolean;
  /** (stand-in) The player car is in the world. */
  IsOnTrackCar: boolean;
  /** (stand-in) The player is in the garage screen. */
  IsInGarage: boolean;
  /** Units shown to the user: 0 imperial, 1 metric. */
  DisplayUnits: number;
  /** (stand-in) The driver pressed the marker button. */
  DriverMarker: boolean;
  /** (stand-in) The push-to-talk button is held. */
  PushToTalk: boolean;
  /** (stand-in) Pacing state of the player car (enum). */
  PaceMode: number;
  /** (stand-in) Enter/exit button: 0 enter, 1 exit, 2 reset. */
  EnterExitReset: number;
  /** Car index of the player. */
  PlayerCarIdx: number;
  /** (stand-in) Race position of the player. */
  PlayerCarPosition: number;
  /** (stand-in) Class position of the player. */
  PlayerCarClassPosition: number;
  /** (stand-in) Class identifier of the player car. */
  PlayerCarClassID: number;
  /** (stand-in) Incidents of the player team. */
  PlayerCarTeamIncidentCount: number;
  /** (stand-in) Incidents of the player. */
  PlayerCarMyIncidentCount: number;
  /** (stand-in) Incidents of the current driver. */
  PlayerCarDriverIncidentCount: number;
  /** (stand-in) Success ballast of the player car (kg). */
  PlayerCarWeightPenalty: number;
  /** (stand-in) Power adjustment of the player car (%). */
  PlayerCarPowerAdjust: number;
  /** (stand-in) The player car is in its pit stall. */
  PlayerCarInPitStall: boolean;
  /** (stand-in) Surface under the player, as CarIdxTrackSurface (enum). */
  PlayerTrackSurface: number;
  /** The player car is between the pit lane cones. */
  OnPitRoad: boolean;
  /** Spotter: 1 clear, 2 car left, 3 car right, 4 both sides, ... (enum). */
  CarLeftRight: number;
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
  /** (stand-in) Lap on which the player set the best time. */
  LapBestLap: number;
  /** Time behind (+) or ahead of the player's best lap (s). */
  LapDeltaToBestLap: number;
  /** Rate of change of LapDeltaToBestLap (s/s). */
  LapDeltaToBestLap_DD: number;
  /** LapDeltaToBestLap is valid. */
  LapDeltaToBestLap_OK: boolean;
  /** Time behind (+) or ahead of the player's best sectors (s). */
  LapDeltaToOptimalLap: number;
  /** Rate of change of LapDeltaToOptimalLap (s/s). */
  LapDeltaToOptimalLap_DD: number;
  /** LapDeltaToOptimalLap is valid. */
  LapDeltaToOptimalLap_OK: boolean;
  /** Time behind (+) or ahead of the best lap of the session (s). */
  LapDeltaToSessionBestLap: number;
  /** Rate of change of LapDeltaToSessionBestLap (s/s). */
  LapDeltaToSessionBestLap_DD: number;
  /** LapDeltaToSessionBestLap is valid. */
  LapDeltaToSessionBestLap_OK: boolean;
  /** Time behind (+) or ahead of the best sectors of the session (s). */
  LapDeltaToSessionOptimalLap: number;
  /** Rate of change of LapDeltaToSessionOptimalLap (s/s). */
  LapDeltaToSessionOptimalLap_DD: number;
  /** LapDeltaToSessionOptimalLap is valid. */
  LapDeltaToSessionOptimalLap_OK: boolean;
  /** (stand-in) Sector the player is in, from 0. */
  LapSectorNum: number;
  /** Throttle pedal, 0 off to 1 full (%). */
  Throttle: number;
  /** Brake pedal, 0 off to 1 full (%). */
  Brake: number;
  /** Clutch engagement, 0 disengaged to 1 engaged (%). */
  Clutch: number;
  /** (stand-in) Handbrake, 0 off to 1 full (%). */
  Handbrake: number;
  /** (stand-in) Throttle input before any assist (%). */
  ThrottleRaw: number;
  /** (stand-in) Brake input before any assist (%). */
  BrakeRaw: number;
  /** (stand-in) Clutch pedal position (%). */
  ClutchRaw: number;
  /** (stand-in) ABS is reducing brake pressure. */
  BrakeAbsActive: boolean;
  /** Steering wheel angle, positive to the left (rad). */
  SteeringWheelAngle: number;
  /** (stand-in) Steering wheel angle at full lock (rad). */
  SteeringWheelAngleMax: number;
  /** (stand-in) Torque at the steering column (N*m). */
  SteeringWheelTorque: number;
  /** (stand-in) Force feedback output as a fraction of the limit (%). */
  SteeringWheelPctTorque: number;
  /** (stand-in) Force feedback is on. */
  SteeringFFBEnabled: boolean;
  /** Shift light, 0 none to 1 shift now (%). */
  ShiftIndicatorPct: number;
  /** (stand-in) Rpm of a grinding shift, 0 when none (revs/min). */
  ShiftGrindRpm: number;
  /** (stand-in) Power of a shift still transmitted (%). */
  ShiftPowerPct: number;
  /** (stand-in) Gear as a character: R, N or a digit. */
  GearChar: number;
  /** (stand-in) Engine warning lights (flags). */
  EngineWarnings: number;
  /** (stand-in) The engine has stalled. */
  EngineStalled: boolean;
  /** (stand-in) Ignition is on. */
  Ignition: boolean;
  /** (stand-in) The starter motor is turning. */
  StarterActive: boolean;
  /** (stand-in) Pit speed limiter engaged. */
  PitLimiterOn: boolean;
  /** (stand-in) Headlights are on. */
  HeadlightsOn: boolean;
  /** (stand-in) Wiper setting, 0 off. */
  WiperSpeed: number;
  /** (stand-in) Engine coolant temperature (C). */
  WaterTemp: number;
  /** (stand-in) Engine coolant level (l). */
  WaterLevel: number;
  /** (stand-in) Engine oil temperature (C). */
  OilTemp: number;
  /** (stand-in) Engine oil pressure (bar). */
  OilPress: number;
  /** (stand-in) Engine oil level (l). */
  OilLevel: number;
  /** (stand-in) Fuel pressure (bar). */
  FuelPress: number;
  /** Fuel tank filling, 0 empty to 1 full (%). */
  FuelLevelPct: number;
  /** (stand-in) Engine fuel use at this instant (kg/h). */
  FuelUsePerHour: number;
  /** (stand-in) Size of the fuel tank (l). */
  FuelTankCapacity: number;
  /** (stand-in) Engine manifold pressure (bar). */
  ManifoldPress: number;
  /** (stand-in) Battery voltage (V). */
  Voltage: number;
  /** (stand-in) Engine torque at the crank (N*m). */
  EngineTorque: number;
  /** (stand-in) Engine power at the crank (W). */
  EnginePower: number;
  /** Heading of the car, positive to the left (rad). */
  Yaw: number;
  /** (stand-in) Heading of the car relative to north (rad). */
  YawNorth: number;
  /** (stand-in) Pitch of the car (rad). */
  Pitch: number;
  /** (stand-in) Roll of the car (rad). */
  Roll: number;
  /** (stand-in) Rate of turning (rad/s). */
  YawRate: number;
  /** (stand-in) Rate of pitching (rad/s). */
  PitchRate: number;
  /** (stand-in) Rate of rolling (rad/s). */
  RollRate: number;
  /** (stand-in) Velocity along the car, forward positive (m/s). */
  VelocityX: number;
  /** (stand-in) Velocity across the car, left positive (m/s). */
  VelocityY: number;
  /** (stand-in) Vertical velocity, up positive (m/s). */
  VelocityZ: number;
  /** (stand-in) Longitudinal acceleration, gravity included (m/s^2). */
  LongAccel: number;
  /** (stand-in) Lateral acceleration, gravity included (m/s^2). */
  LatAccel: number;
  /** (stand-in) Vertical acceleration, gravity included (m/s^2). */
  VertAccel: number;
  /** (stand-in) Longitudinal acceleration at 6 samples per frame (m/s^2); 6 values. */
  LongAccelSamples: number[];
  /** (stand-in) Lateral acceleration at 6 samples per frame (m/s^2); 6 values. */
  LatAccelSamples: number[];
  /** (stand-in) Vertical acceleration at 6 samples per frame (m/s^2); 6 values. */
  VertAccelSamples: number[];
  /** (stand-in) Steering column torque at 6 samples per frame (N*m); 6 values. */
  SteeringTorqueSamples: number[];
  /** Share of braking force at the front (%). */
  dcBrakeBias: number;
  /** Traction control setting, 0 off. */
  dcTractionControl: number;
  /** ABS setting, 0 off. */
  dcABS: number;
  /** (stand-in) Engine map in use. */
  dcEngineMap: number;
  /** (stand-in) Front anti-roll bar setting. */
  dcAntiRollFront: number;
  /** (stand-in) Rear anti-roll bar setting. */
  dcAntiRollRear: number;
  /** (stand-in) Throttle map setting. */
  dcThrottleShape: number;
  /** (stand-in) Front aero flap angle (deg). */
  FrontFlapAngle: number;
  /** (stand-in) Rear wing angle (deg). */
  RearWingAngle: number;
  /** (stand-in) Distance the player car has covered (m). */
  OdometerDistance: number;
  /** (stand-in) Tyre surface temperature, inner edge, LF (C). */
  TireTempInnerLF: number;
  /** (stand-in) Tyre surface temperature, middle, LF (C). */
  TireTempMiddleLF: number;
  /** (stand-in) Tyre surface temperature, outer edge, LF (C). */
  TireTempOuterLF: number;
  /** (stand-in) Tyre carcass temperature, LF (C). */
  TireCarcassTempLF: number;
  /** (stand-in) Tyre pressure, hot, LF (kPa). */
  TirePressureLF: number;
  /** (stand-in) Tyre pressure set cold, LF (kPa). */
  TireColdPressureLF: number;
  /** (stand-in) Tyre tread remaining, 1 new, LF (%). */
  TireWearLF: number;
  /** (stand-in) Vertical load on the tyre, LF (N). */
  TireLoadLF: number;
  /** (stand-in) Longitudinal slip of the tyre, LF (%). */
  TireSlipRatioLF: number;
  /** (stand-in) Slip angle of the tyre, LF (rad). */
  TireSlipAngleLF: number;
  /** (stand-in) Brake disc temperature, LF (C). */
  BrakeTempLF: number;
  /** (stand-in) Brake line pressure, LF (bar). */
  BrakeLinePressLF: number;
  /** (stand-in) Wheel rotation speed, LF (rad/s). */
  WheelSpeedLF: number;
  /** (stand-in) Damper deflection, LF (m). */
  ShockDeflLF: number;
  /** (stand-in) Damper velocity, LF (m/s). */
  ShockVelLF: number;
  /** (stand-in) Ride height at the wheel, LF (m). */
  RideHeightLF: number;
  /** (stand-in) Tyre surface temperature, inner edge, RF (C). */
  TireTempInnerRF: number;
  /** (stand-in) Tyre surface temperature, middle, RF (C). */
  TireTempMiddleRF: number;
  /** (stand-in) Tyre surface temperature, outer edge, RF (C). */
  TireTempOuterRF: number;
  /** (stand-in) Tyre carcass temperature, RF (C). */
  TireCarcassTempRF: number;
  /** (stand-in) Tyre pressure, hot, RF (kPa). */
  TirePressureRF: number;
  /** (stand-in) Tyre pressure set cold, RF (kPa). */
  TireColdPressureRF: number;
  /** (stand-in) Tyre tread remaining, 1 new, RF (%). */
  TireWearRF: number;
  /** (stand-in) Vertical load on the tyre, RF (N). */
  TireLoadRF: number;
  /** (stand-in) Longitudinal slip of the tyre, RF (%). */
  TireSlipRatioRF: number;
  /** (stand-in) Slip angle of the tyre, RF (rad). */
  TireSlipAngleRF: number;
  /** (stand-in) Brake disc temperature, RF (C). */
  BrakeTempRF: number;
  /** (stand-in) Brake line pressure, RF (bar). */
  BrakeLinePressRF: number;
  /** (stand-in) Wheel rotation speed, RF (rad/s). */
  WheelSpeedRF: number;
  /** (stand-in) Damper deflection, RF (m). */
  ShockDeflRF: number;
  /** (stand-in) Damper velocity, RF (m/s). */
  ShockVelRF: number;
  /** (stand-in) Ride height at the wheel, RF (m). */
  RideHeightRF: number;
  /** (stand-in) Tyre surface temperature, inner edge, LR (C). */
  TireTempInnerLR: number;
  /** (stand-in) Tyre surface temperature, middle, LR (C). */
  TireTempMiddleLR: number;
  /** (stand-in) Tyre surface temperature, outer edge, LR (C). */
  TireTempOuterLR: number;
  /** (stand-in) Tyre carcass temperature, LR (C). */
  TireCarcassTempLR: number;
  /** (stand-in) Tyre pressure, hot, LR (kPa). */
  TirePressureLR: number;
  /** (stand-in) Tyre pressure set cold, LR (kPa). */
  TireColdPressureLR: number;
  /** (stand-in) Tyre tread remaining, 1 new, LR (%). */
  TireWearLR: number;
  /** (stand-in) Vertical load on the tyre, LR (N). */
  TireLoadLR: number;
  /** (stand-in) Longitudinal slip of the tyre, LR (%). */
  TireSlipRatioLR: number;
  /** (stand-in) Slip angle of the tyre, LR (rad). */
  TireSlipAngleLR: number;
  /** (stand-in) Brake disc temperature, LR (C). */
  BrakeTempLR: number;
  /** (stand-in) Brake line pressure, LR (bar). */
  BrakeLinePressLR: number;
  /** (stand-in) Wheel rotation speed, LR (rad/s). */
  WheelSpeedLR: number;
  /** (stand-in) Damper deflection, LR (m). */
  ShockDeflLR: number;
  /** (stand-in) Damper velocity, LR (m/s). */
  ShockVelLR: number;
  /** (stand-in) Ride height at the wheel, LR (m). */
  RideHeightLR: number;
  /** (stand-in) Tyre surface temperature, inner edge, RR (C). */
  TireTempInnerRR: number;
  /** (stand-in) Tyre surface temperature, middle, RR (C). */
  TireTempMiddleRR: number;
  /** (stand-in) Tyre surface temperature, outer edge, RR (C). */
  TireTempOuterRR: number;
  /** (stand-in) Tyre carcass temperature, RR (C). */
  TireCarcassTempRR: number;
  /** (stand-in) Tyre pressure, hot, RR (kPa). */
  TirePressureRR: number;
  /** (stand-in) Tyre pressure set cold, RR (kPa). */
  TireColdPressureRR: number;
  /** (stand-in) Tyre tread remaining, 1 new, RR (%). */
  TireWearRR: number;
  /** (stand-in) Vertical load on the tyre, RR (N). */
  TireLoadRR: number;
  /** (stand-in) Longitudinal slip of the tyre, RR (%). */
  TireSlipRatioRR: number;
  /** (stand-in) Slip angle of the tyre, RR (rad). */
  TireSlipAngleRR: number;
  /** (stand-in) Brake disc temperature, RR (C). */
  BrakeTempRR: number;
  /** (stand-in) Brake line pressure, RR (bar). */
  BrakeLinePressRR: number;
  /** (stand-in) Wheel rotation speed, RR (rad/s). */
  WheelSpeedRR: number;
  /** (stand-in) Damper deflection, RR (m). */
  ShockDeflRR: number;
  /** (stand-in) Damper velocity, RR (m/s). */
  ShockVelRR: number;
  /** (stand-in) Ride height at the wheel, RR (m). */
  RideHeightRR: number;
  /** (stand-in) Damper deflection at 6 samples per frame, LF (m); 6 values. */
  ShockDeflSamplesLF: number[];
  /** (stand-in) Damper deflection at 6 samples per frame, RF (m); 6 values. */
  ShockDeflSamplesRF: number[];
  /** (stand-in) Laps started by each car; 64 values. */
  CarIdxLap: number[];
  /** Fraction of the lap travelled by each car (%); 64 values. */
  CarIdxLapDistPct: number[];
  /** (stand-in) Speed of each car (m/s); 64 values. */
  CarIdxSpeed: number[];
  /** (stand-in) Gear of each car; 64 values. */
  CarIdxGear: number[];
  /** (stand-in) Engine rpm of each car (revs/min); 64 values. */
  CarIdxRPM: number[];
  /** (stand-in) Steering wheel angle of each car (rad); 64 values. */
  CarIdxSteer: number[];
  /** Class identifier of each car; 64 values. */
  CarIdxClass: number[];
  /** (stand-in) Letter of the class of each car; 64 values. */
  CarIdxClassLetter: number[];
  /** -1 not in world, 0 off track, 1 stall, 2 pit road, 3 track (enum); 64 values. */
  CarIdxTrackSurface: number[];
  /** Estimated time from the line to the car's place on the lap (s); 64 values. */
  CarIdxEstTime: number[];
  /** In a race the time behind the leader, else the best lap (s); 64 values. */
  CarIdxF2Time: number[];
  /** Flags shown to each car: the field's, local yellow, blue (flags); 64 values. */
  CarIdxSessionFlags: number[];
  /** (stand-in) Tyre compound fitted to each car; 64 values. */
  CarIdxTireCompound: number[];
  /** (stand-in) Fast repairs used by each car; 64 values. */
  CarIdxFastRepairsUsed: number[];
  /** (stand-in) Pace line of each car under caution, -1 none; 64 values. */
  CarIdxPaceLine: number[];
  /** (stand-in) Pace row of each car under caution, -1 none; 64 values. */
  CarIdxPaceRow: number[];
  /** (stand-in) Push-to-pass is active on each car; 64 values. */
  CarIdxP2PStatus: boolean[];
  /** (stand-in) Push-to-pass uses left for each car; 64 values. */
  CarIdxP2PCount: number[];
  /** (stand-in) Density of the air at the track (kg/m^3). */
  AirDensity: number;
  /** (stand-in) Air pressure at the track (Pa). */
  AirPressure: number;
  /** (stand-in) Relative humidity at the track (%). */
  RelativeHumidity: number;
  /** (stand-in) Fog level at the track (%). */
  FogLevel: number;
  /** (stand-in) Rain intensity at the track (%). */
  Precipitation: number;
  /** (stand-in) Track wetness: 1 dry to 7 flooded (enum). */
  TrackWetness: number;
  /** (stand-in) Rubber laid down on the racing line (%). */
  TrackRubberLevel: number;
  /** (stand-in) Track temperature measured by the crew (C). */
  TrackTempCrew: number;
  /** (stand-in) Weather changes over the session. */
  WeatherDynamic: boolean;
  /** (stand-in) Race control has declared the session wet. */
  WeatherDeclaredWet: boolean;
  /** (stand-in) Height of the sun above the horizon (rad). */
  SolarAltitude: number;
  /** (stand-in) Direction of the sun from north (rad). */
  SolarAzimuth: number;
  /** (stand-in) Dew point at the track (C). */
  DewPoint: number;
  /** (stand-in) Mandatory repair time left (s). */
  PitRepairLeft: number;
  /** (stand-in) Optional repair time left (s). */
  PitOptRepairLeft: number;
  /** (stand-in) The pit crew is working on the player car. */
  PitstopActive: boolean;
  /** (stand-in) Seconds until the stop is done (s). */
  PitstopTimeLeft: number;
  /** (stand-in) Pit service state: 0 none, 1 in progress, 2 complete (enum). */
  PitSvcStatus: number;
  /** (stand-in) Speed limit in the pit lane (m/s). */
  PitSpeedLimit: number;
  /** (stand-in) Distance to the pit entry (m). */
  PitEntryDist: number;
  /** (stand-in) Fast repairs the player may still use. */
  FastRepairAvailable: number;
  /** (stand-in) Fast repairs the player has used. */
  FastRepairUsed: number;
  /** (stand-in) Tyre sets the player may still fit. */
  TireSetsAvailable: number;
  /** (stand-in) Tyre sets the player has fitted. */
  TireSetsUsed: number;
  /** (stand-in) Short note for the crew; 32 values. */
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
  /** (stand-in) Field of view of the camera (deg). */
  CamFieldOfView: number;
  /** (stand-in) Session time of the replay frame (s). */
  ReplaySessionTime: number;
  /** (stand-in) Session of the replay frame. */
  ReplaySessionNum: number;
  /** (stand-in) Car whose driver is talking, -1 none. */
  RadioTransmitCarIdx: number;
  /** (stand-in) Radio the driver is talking on. */
  RadioTransmitRadioIdx: number;
  /** (stand-in) Frequency the driver is talking on. */
  RadioTransmitFrequencyIdx: number;
  /** (stand-in) Frames drawn per second (fps). */
  FrameRate: number;
  /** (stand-in) Busiest core, foreground thread (%). */
  CpuUsageFG: number;
  /** (stand-in) Busiest core, background threads (%). */
  CpuUsageBG: number;
  /** (stand-in) Share of the graphics processor in use (%). */
  GpuUsage: number;
  /** (stand-in) Network latency to the race server (s). */
  ChanAvgLatency: number;
  /** (stand-in) Network latency of the last packet (s). */
  ChanLatency: number;
  /** (stand-in) Quality of the link to the server (%). */
  ChanQuality: number;
  /** (stand-in) Quality of the server link to us (%). */
  ChanPartnerQuality: number;
  /** (stand-in) Clock difference to the server (s). */
  ChanClockSkew: number;
  /** (stand-in) Memory page faults per second. */
  MemPageFaultSec: number;
  /** (stand-in) Soft page faults per second. */
  MemSoftPageFaultSec: number;
  /** (stand-in) Video capture is switched on. */
  VidCapEnabled: boolean;
  /** (stand-in) Video capture is recording. */
  VidCapActive: boolean;
  /** (stand-in) Textures are loading. */
  LoadNumTextures: boolean;
  /** (stand-in) A driver change is locked in. */
  DriverChangeLock: boolean;
  /** (stand-in) Textures may be reloaded now. */
  OkToReloadTextures: boolean;
  /** (stand-in) Page shown on dash display 1. */
  DashPage1: number;
  /** (stand-in) Page shown on dash display 2. */
  DashPage2: number;
  /** (stand-in) Page shown on dash display 3. */
  DashPage3: number;
  /** (stand-in) Page shown on dash display 4. */
  DashPage4: number;
  /** (stand-in) Dash lights lit (flags). */
  DashLightBits: number;
  /** (stand-in) DRS: 0 off, 1 detected, 2 available, 3 open (enum). */
  DrsStatus: number;
  /** (stand-in) Turbo boost pressure (bar). */
  BoostLevel: number;
  /** (stand-in) Hybrid energy deployed (%). */
  HybridDeployPct: number;
  /** (stand-in) Hybrid energy stored (%). */
  HybridStoragePct: number;
}
