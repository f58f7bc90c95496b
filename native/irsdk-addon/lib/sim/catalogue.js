'use strict';
// The stand-in's variable catalogue: every variable it publishes, with its
// type, count, unit and description, and how to read its value from the
// race. The nineteen values a snapshot reads come first; the rest give a
// dashboard a catalogue of realistic size and variety.
//
// `add` is for a variable the simulator publishes under that name, with the
// meaning it has there. `own` is for one of the stand-in's own, which the
// simulator may not have: its description starts with STAND_IN_MARK and the
// README lists it, so that nobody builds an overlay on it unawares.

const { TRACK, headingAt } = require('./track');
const { STATE, TANK_LITRES } = require('./race');
const { trackSurface } = require('./states');
const { estimatedTime } = require('./timing');
const { carLeftRight } = require('./traffic');
const { createControls, replayFrame, isReplayPlaying, tapeLength } = require('./controls');

const CAR_SLOTS = 64;
const CORNERS = ['LF', 'RF', 'LR', 'RR'];
const SAMPLES_PER_FRAME = 6;
const STAND_IN_MARK = '(stand-in) ';

// Engine warning bits of the stand-in.
const ENGINE_WARNINGS = { waterTemp: 0x1, fuelPressure: 0x2, oilPressure: 0x4, stalled: 0x8, pitLimiter: 0x10 };

const catalogue = [];

// A text for a char array: its bytes, zero-filled to the width.
const textChars = (text, width) => Array.from({ length: width }, (_, i) => Buffer.from(text)[i] ?? 0);
const PIT_NOTE = textChars('Fuel and four tyres', 32);

function add(name, type, unit, description, get, count = 1) {
  catalogue.push({ name, type, unit, description, count, get });
}

function own(name, type, unit, description, get, count = 1) {
  add(name, type, unit, `${STAND_IN_MARK}${description}`, get, count);
}

// One value per car slot; slots without a car get `empty`.
function perCar(race, empty, value) {
  const out = new Array(CAR_SLOTS).fill(empty);
  for (const car of race.cars) out[car.idx] = value(car);
  return out;
}

const player = (race) => race.cars[race.playerIdx];
// A race that was given no controls shows those a session starts with.
const controls = (race) => race.controls ?? (race.controls = createControls(race, { hz: 60, tankLitres: TANK_LITRES }));
const wobble = (race, period, amplitude, phase = 0) =>
  amplitude * Math.sin((race.sessionTime + phase) * 2 * Math.PI / period);
const lapTime = (race, car) => (car.lapsCompleted >= 0 ? race.sessionTime - car.lapStart : 0);

// The timing sector a lap fraction lies in, from 0.
const sectorAt = (p) => TRACK.sectors.findLastIndex((start) => p >= start);

// The player's deltas to the four reference laps, with what each is.
const DELTA_REFERENCES = {
  BestLap: 'the player\'s best lap',
  OptimalLap: 'the player\'s best sectors',
  SessionBestLap: 'the best lap of the session',
  SessionOptimalLap: 'the best sectors of the session',
};

// --- The nineteen values of a snapshot --------------------------------------
add('Speed', 'float', 'm/s', 'Speed of the player car over the ground', (r) => player(r).v);
add('Lap', 'int', '', 'Lap the player car is on, the first being 1', (r) => player(r).lap);
add('RPM', 'float', 'revs/min', 'Engine speed of the player car', (r) => r.player.rpm);
add('Gear', 'int', '', 'Gear engaged: -1 reverse, 0 neutral, 1 and up forward', (r) => r.player.gear);
add('FuelLevel', 'float', 'l', 'Fuel left in the tank', (r) => r.player.fuel);
add('SessionTime', 'double', 's', 'Time since the session began', (r) => r.sessionTime);
add('SessionLapsTotal', 'int', '', 'Laps the session is scheduled for', (r) => r.laps);
add('SessionState', 'int', 'enum', 'Session state: 1 get in car, 4 racing, 5 checkered, 6 cool down', (r) => r.state);
add('AirTemp', 'float', 'C', 'Air temperature at the track', (r) => r.weather.airTemp);
add('TrackTemp', 'float', 'C', 'Track surface temperature', (r) => r.weather.trackTemp);
add('WindVel', 'float', 'm/s', 'Wind speed at the track', (r) => r.weather.windVel);
add('WindDir', 'float', 'rad', 'Direction the wind blows from, clockwise from north', (r) => r.weather.windDir);
add('Skies', 'int', '', 'Skies: 0 clear, 1 partly cloudy, 2 mostly cloudy, 3 overcast', (r) => r.weather.skies);
add('CarIdxOnPitRoad', 'bool', '', 'Car is on pit road, by car index', (r) => perCar(r, false, (c) => c.onPitRoad), CAR_SLOTS);
add('CarIdxBestLapTime', 'float', 's', 'Best lap time of each car, -1 before one', (r) => perCar(r, -1, (c) => c.bestLap), CAR_SLOTS);
add('CarIdxLastLapTime', 'float', 's', 'Last lap time of each car, -1 before one', (r) => perCar(r, -1, (c) => c.lastLap), CAR_SLOTS);
add('CarIdxLapCompleted', 'int', '', 'Laps completed by each car', (r) => perCar(r, -1, (c) => c.lapsCompleted), CAR_SLOTS);
add('CarIdxPosition', 'int', '', 'Race position of each car, 0 for an empty slot', (r) => perCar(r, 0, (c) => c.position), CAR_SLOTS);
add('CarIdxClassPosition', 'int', '', 'Position of each car within its class', (r) => perCar(r, 0, (c) => c.classPosition), CAR_SLOTS);

// --- Session -------------------------------------------------------------------
own('SessionTick', 'int', '', 'Frame counter of the session', (r) => r.tick);
add('SessionNum', 'int', '', 'Number of the current session in the weekend', (r) => r.sessionNum);
own('SessionUniqueID', 'int', '', 'Identifier that changes with every new session', (r) => r.sessionUniqueId);
add('SessionFlags', 'bitField', 'flags', 'Flags shown to the field: green, yellow, caution, white, ...', (r) => r.flags);
own('SessionTimeRemain', 'double', 's', 'Seconds left in the session, estimated', (r) => Math.max(0, (r.laps * 86) - r.sessionTime));
own('SessionTimeTotal', 'double', 's', 'Scheduled length of the session', (r) => r.laps * 86 + 600);
own('SessionTimeOfDay', 'float', 's', 'Time of day at the track, seconds since midnight', (r) => 14 * 3600 + r.sessionTime);
add('SessionLapsRemain', 'int', '', 'Laps left for the leader', (r) => Math.max(0, r.laps - Math.max(0, r.order[0]?.lapsCompleted ?? 0)));
own('SessionLapsRemainEst', 'float', '', 'Laps left, estimated from pace', (r) => Math.max(0, r.laps - (r.order[0] ? r.order[0].lapsCompleted + r.order[0].p : 0)));
own('SessionOnJokerLap', 'bool', '', 'The player is on a joker lap', () => false);
own('SessionJokerLapsRemain', 'int', '', 'Joker laps the player still owes', () => 0);
own('RaceLapsLed', 'int', '', 'Laps the player has led', () => 0);
own('PitsOpen', 'bool', '', 'The pit lane is open', (r) => r.state !== STATE.gridding);
own('IsOnTrack', 'bool', '', 'The player is in the car and on track', (r) => !player(r).onPitRoad || player(r).v > 0);
own('IsOnTrackCar', 'bool', '', 'The player car is in the world', () => true);
own('IsInGarage', 'bool', '', 'The player is in the garage screen', () => false);
add('DisplayUnits', 'int', '', 'Units shown to the user: 0 imperial, 1 metric', () => 1);
own('DriverMarker', 'bool', '', 'The driver pressed the marker button', () => false);
own('PushToTalk', 'bool', '', 'The push-to-talk button is held', () => false);
own('PaceMode', 'int', 'enum', 'Pacing state of the player car', () => 4);
own('EnterExitReset', 'int', '', 'Enter/exit button: 0 enter, 1 exit, 2 reset', () => 1);

// --- The player's car ----------------------------------------------------------
add('PlayerCarIdx', 'int', '', 'Car index of the player', (r) => r.playerIdx);
own('PlayerCarPosition', 'int', '', 'Race position of the player', (r) => player(r).position);
own('PlayerCarClassPosition', 'int', '', 'Class position of the player', (r) => player(r).classPosition);
own('PlayerCarClassID', 'int', '', 'Class identifier of the player car', (r) => r.field[r.playerIdx].carClass.id);
own('PlayerCarTeamIncidentCount', 'int', '', 'Incidents of the player team', (r) => r.player.incidents);
own('PlayerCarMyIncidentCount', 'int', '', 'Incidents of the player', (r) => r.player.incidents);
own('PlayerCarDriverIncidentCount', 'int', '', 'Incidents of the current driver', (r) => r.player.incidents);
own('PlayerCarWeightPenalty', 'float', 'kg', 'Success ballast of the player car', () => 0);
own('PlayerCarPowerAdjust', 'float', '%', 'Power adjustment of the player car', () => 0);
own('PlayerCarInPitStall', 'bool', '', 'The player car is in its pit stall', (r) => player(r).stopUntil > r.sessionTime);
own('PlayerTrackSurface', 'int', 'enum', 'Surface under the player, as CarIdxTrackSurface', (r) => trackSurface(player(r)));
add('OnPitRoad', 'bool', '', 'The player car is between the pit lane cones', (r) => player(r).onPitRoad);
add('CarLeftRight', 'int', 'enum', 'Spotter: 1 clear, 2 car left, 3 car right, 4 both sides, ...', carLeftRight);
add('LapDist', 'float', 'm', 'Metres travelled from the line this lap', (r) => player(r).p * TRACK.length);
add('LapDistPct', 'float', '%', 'Fraction of the lap travelled', (r) => player(r).p);
add('LapCompleted', 'int', '', 'Laps completed by the player', (r) => player(r).lapsCompleted);
add('LapCurrentLapTime', 'float', 's', 'Time on the current lap, estimated', (r) => lapTime(r, player(r)));
add('LapLastLapTime', 'float', 's', 'Last lap time of the player', (r) => player(r).lastLap);
add('LapBestLapTime', 'float', 's', 'Best lap time of the player', (r) => player(r).bestLap);
own('LapBestLap', 'int', '', 'Lap on which the player set the best time', (r) => player(r).bestLapNum);
for (const [reference, about] of Object.entries(DELTA_REFERENCES)) {
  const name = `LapDeltaTo${reference}`;
  add(name, 'float', 's', `Time behind (+) or ahead of ${about}`, (r) => r.player.deltas[reference].delta);
  add(`${name}_DD`, 'float', 's/s', `Rate of change of ${name}`, (r) => r.player.deltas[reference].rate);
  add(`${name}_OK`, 'bool', '', `${name} is valid`, (r) => r.player.deltas[reference].ok);
}
own('LapSectorNum', 'int', '', 'Sector the player is in, from 0', (r) => sectorAt(player(r).p));
add('Throttle', 'float', '%', 'Throttle pedal, 0 off to 1 full', (r) => r.player.throttle);
add('Brake', 'float', '%', 'Brake pedal, 0 off to 1 full', (r) => r.player.brake);
add('Clutch', 'float', '%', 'Clutch engagement, 0 disengaged to 1 engaged', (r) => r.player.clutch);
own('Handbrake', 'float', '%', 'Handbrake, 0 off to 1 full', () => 0);
own('ThrottleRaw', 'float', '%', 'Throttle input before any assist', (r) => r.player.throttle);
own('BrakeRaw', 'float', '%', 'Brake input before any assist', (r) => r.player.brake);
own('ClutchRaw', 'float', '%', 'Clutch pedal position', (r) => 1 - r.player.clutch);
own('BrakeAbsActive', 'bool', '', 'ABS is reducing brake pressure', (r) => r.player.brake > 0.85);
add('SteeringWheelAngle', 'float', 'rad', 'Steering wheel angle, positive to the left', (r) => r.player.steering);
own('SteeringWheelAngleMax', 'float', 'rad', 'Steering wheel angle at full lock', () => 7.85);
own('SteeringWheelTorque', 'float', 'N*m', 'Torque at the steering column', (r) => r.player.steering * 9.5);
own('SteeringWheelPctTorque', 'float', '%', 'Force feedback output as a fraction of the limit', (r) => Math.min(1, Math.abs(r.player.steering) / 2));
own('SteeringFFBEnabled', 'bool', '', 'Force feedback is on', () => true);
add('ShiftIndicatorPct', 'float', '%', 'Shift light, 0 none to 1 shift now', (r) => Math.max(0, Math.min(1, (r.player.rpm - 6500) / 1400)));
own('ShiftGrindRpm', 'float', 'revs/min', 'Rpm of a grinding shift, 0 when none', () => 0);
own('ShiftPowerPct', 'float', '%', 'Power of a shift still transmitted', () => 0);
own('GearChar', 'char', '', 'Gear as a character: R, N or a digit', (r) => (r.player.gear === 0 ? 78 : 48 + r.player.gear));
own('EngineWarnings', 'bitField', 'flags', 'Engine warning lights', (r) => (player(r).onPitRoad ? ENGINE_WARNINGS.pitLimiter : 0) | (r.player.waterTemp > 105 ? ENGINE_WARNINGS.waterTemp : 0));
own('EngineStalled', 'bool', '', 'The engine has stalled', () => false);
own('Ignition', 'bool', '', 'Ignition is on', () => true);
own('StarterActive', 'bool', '', 'The starter motor is turning', () => false);
own('PitLimiterOn', 'bool', '', 'Pit speed limiter engaged', (r) => player(r).onPitRoad);
own('HeadlightsOn', 'bool', '', 'Headlights are on', () => false);
own('WiperSpeed', 'int', '', 'Wiper setting, 0 off', () => 0);
own('WaterTemp', 'float', 'C', 'Engine coolant temperature', (r) => r.player.waterTemp);
own('WaterLevel', 'float', 'l', 'Engine coolant level', () => 7.6);
own('OilTemp', 'float', 'C', 'Engine oil temperature', (r) => r.player.oilTemp);
own('OilPress', 'float', 'bar', 'Engine oil pressure', (r) => 1.5 + r.player.rpm / 2000);
own('OilLevel', 'float', 'l', 'Engine oil level', () => 6.2);
own('FuelPress', 'float', 'bar', 'Fuel pressure', (r) => 4.8 + wobble(r, 3, 0.05));
add('FuelLevelPct', 'float', '%', 'Fuel tank filling, 0 empty to 1 full', (r) => r.player.fuel / TANK_LITRES);
own('FuelUsePerHour', 'float', 'kg/h', 'Engine fuel use at this instant', (r) => r.player.fuelUsePerHour);
own('FuelTankCapacity', 'float', 'l', 'Size of the fuel tank', () => TANK_LITRES);
own('ManifoldPress', 'float', 'bar', 'Engine manifold pressure', (r) => 0.3 + r.player.throttle * 0.7);
own('Voltage', 'float', 'V', 'Battery voltage', (r) => 13.8 + wobble(r, 7, 0.05));
own('EngineTorque', 'float', 'N*m', 'Engine torque at the crank', (r) => r.player.throttle * 520 * Math.min(1, r.player.rpm / 5000));
own('EnginePower', 'float', 'W', 'Engine power at the crank', (r) => r.player.throttle * 520 * Math.min(1, r.player.rpm / 5000) * r.player.rpm * Math.PI / 30);
// The road's heading where the car is, so that a map drawn from Speed and
// Yaw comes out in the track's shape.
const wrapAngle = (a) => ((((a + Math.PI) % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI)) - Math.PI;
add('Yaw', 'float', 'rad', 'Heading of the car, positive to the left', (r) => headingAt(player(r).p));
own('YawNorth', 'float', 'rad', 'Heading of the car relative to north', (r) => wrapAngle(headingAt(player(r).p) + 0.6));
own('Pitch', 'float', 'rad', 'Pitch of the car', (r) => -r.player.accelLong * 0.0012);
own('Roll', 'float', 'rad', 'Roll of the car', (r) => r.player.accelLat * 0.0015);
own('YawRate', 'float', 'rad/s', 'Rate of turning', (r) => player(r).v * r.player.steering / 40);
own('PitchRate', 'float', 'rad/s', 'Rate of pitching', (r) => wobble(r, 0.7, 0.01));
own('RollRate', 'float', 'rad/s', 'Rate of rolling', (r) => wobble(r, 0.9, 0.01));
own('VelocityX', 'float', 'm/s', 'Velocity along the car, forward positive', (r) => player(r).v);
own('VelocityY', 'float', 'm/s', 'Velocity across the car, left positive', (r) => player(r).v * r.player.steering * 0.01);
own('VelocityZ', 'float', 'm/s', 'Vertical velocity, up positive', (r) => wobble(r, 0.5, 0.02));
own('LongAccel', 'float', 'm/s^2', 'Longitudinal acceleration, gravity included', (r) => r.player.accelLong);
own('LatAccel', 'float', 'm/s^2', 'Lateral acceleration, gravity included', (r) => r.player.accelLat);
own('VertAccel', 'float', 'm/s^2', 'Vertical acceleration, gravity included', (r) => 9.81 + wobble(r, 0.4, 0.3));
own('LongAccelSamples', 'float', 'm/s^2', 'Longitudinal acceleration at 6 samples per frame', (r) => new Array(SAMPLES_PER_FRAME).fill(r.player.accelLong), SAMPLES_PER_FRAME);
own('LatAccelSamples', 'float', 'm/s^2', 'Lateral acceleration at 6 samples per frame', (r) => new Array(SAMPLES_PER_FRAME).fill(r.player.accelLat), SAMPLES_PER_FRAME);
own('VertAccelSamples', 'float', 'm/s^2', 'Vertical acceleration at 6 samples per frame', (r) => new Array(SAMPLES_PER_FRAME).fill(9.81), SAMPLES_PER_FRAME);
own('SteeringTorqueSamples', 'float', 'N*m', 'Steering column torque at 6 samples per frame', (r) => new Array(SAMPLES_PER_FRAME).fill(r.player.steering * 9.5), SAMPLES_PER_FRAME);
add('dcBrakeBias', 'float', '%', 'Share of braking force at the front', () => 0.545);
add('dcTractionControl', 'int', '', 'Traction control setting, 0 off', () => 4);
add('dcABS', 'int', '', 'ABS setting, 0 off', () => 3);
own('dcEngineMap', 'int', '', 'Engine map in use', () => 1);
own('dcAntiRollFront', 'float', '', 'Front anti-roll bar setting', () => 3);
own('dcAntiRollRear', 'float', '', 'Rear anti-roll bar setting', () => 2);
own('dcThrottleShape', 'int', '', 'Throttle map setting', () => 2);
own('FrontFlapAngle', 'float', 'deg', 'Front aero flap angle', () => 4);
own('RearWingAngle', 'float', 'deg', 'Rear wing angle', () => 7.5);
own('OdometerDistance', 'double', 'm', 'Distance the player car has covered', (r) => (Math.max(0, player(r).lapsCompleted) + player(r).p) * TRACK.length + 28000);

// --- Each corner of the player's car -------------------------------------
CORNERS.forEach((corner, i) => {
  const front = i < 2;
  const side = i % 2 === 0 ? 1 : -1; // left corners load in right turns
  const temp = (r, offset) => r.player.tireTemp[i] + offset + r.player.accelLat * side * 0.3;
  own(`TireTempInner${corner}`, 'float', 'C', `Tyre surface temperature, inner edge, ${corner}`, (r) => temp(r, 6));
  own(`TireTempMiddle${corner}`, 'float', 'C', `Tyre surface temperature, middle, ${corner}`, (r) => temp(r, 2));
  own(`TireTempOuter${corner}`, 'float', 'C', `Tyre surface temperature, outer edge, ${corner}`, (r) => temp(r, -3));
  own(`TireCarcassTemp${corner}`, 'float', 'C', `Tyre carcass temperature, ${corner}`, (r) => r.player.tireTemp[i] - 4);
  own(`TirePressure${corner}`, 'float', 'kPa', `Tyre pressure, hot, ${corner}`, (r) => 140 + (r.player.tireTemp[i] - 40) * 0.45);
  own(`TireColdPressure${corner}`, 'float', 'kPa', `Tyre pressure set cold, ${corner}`, () => 140);
  own(`TireWear${corner}`, 'float', '%', `Tyre tread remaining, 1 new, ${corner}`, (r) => r.player.tireWear[i]);
  own(`TireLoad${corner}`, 'float', 'N', `Vertical load on the tyre, ${corner}`, (r) => 3200 + (front ? -1 : 1) * r.player.accelLong * 60 + side * r.player.accelLat * 80);
  own(`TireSlipRatio${corner}`, 'float', '%', `Longitudinal slip of the tyre, ${corner}`, (r) => r.player.accelLong * 0.004);
  own(`TireSlipAngle${corner}`, 'float', 'rad', `Slip angle of the tyre, ${corner}`, (r) => r.player.accelLat * 0.004);
  own(`BrakeTemp${corner}`, 'float', 'C', `Brake disc temperature, ${corner}`, (r) => r.player.brakeTemp[i]);
  own(`BrakeLinePress${corner}`, 'float', 'bar', `Brake line pressure, ${corner}`, (r) => r.player.brake * (front ? 90 : 70));
  own(`WheelSpeed${corner}`, 'float', 'rad/s', `Wheel rotation speed, ${corner}`, (r) => player(r).v / 0.34);
  own(`ShockDefl${corner}`, 'float', 'm', `Damper deflection, ${corner}`, (r) => 0.04 + wobble(r, 0.3, 0.004, i));
  own(`ShockVel${corner}`, 'float', 'm/s', `Damper velocity, ${corner}`, (r) => wobble(r, 0.3, 0.08, i));
  own(`RideHeight${corner}`, 'float', 'm', `Ride height at the wheel, ${corner}`, (r) => 0.06 - player(r).v * 0.0002 + wobble(r, 0.3, 0.002, i));
});
own('ShockDeflSamplesLF', 'float', 'm', 'Damper deflection at 6 samples per frame, LF', (r) => new Array(SAMPLES_PER_FRAME).fill(0.04 + wobble(r, 0.3, 0.004)), SAMPLES_PER_FRAME);
own('ShockDeflSamplesRF', 'float', 'm', 'Damper deflection at 6 samples per frame, RF', (r) => new Array(SAMPLES_PER_FRAME).fill(0.04 + wobble(r, 0.3, 0.004, 1)), SAMPLES_PER_FRAME);

// --- Every car, by car index ---------------------------------------------
own('CarIdxLap', 'int', '', 'Laps started by each car', (r) => perCar(r, -1, (c) => c.lap), CAR_SLOTS);
add('CarIdxLapDistPct', 'float', '%', 'Fraction of the lap travelled by each car', (r) => perCar(r, -1, (c) => c.p), CAR_SLOTS);
own('CarIdxSpeed', 'float', 'm/s', 'Speed of each car', (r) => perCar(r, 0, (c) => c.v), CAR_SLOTS);
own('CarIdxGear', 'int', '', 'Gear of each car', (r) => perCar(r, -1, (c) => c.gear), CAR_SLOTS);
own('CarIdxRPM', 'float', 'revs/min', 'Engine rpm of each car', (r) => perCar(r, -1, (c) => c.rpm), CAR_SLOTS);
own('CarIdxSteer', 'float', 'rad', 'Steering wheel angle of each car', (r) => perCar(r, 0, (c) => (c.idx === r.playerIdx ? r.player.steering : 0)), CAR_SLOTS);
add('CarIdxClass', 'int', '', 'Class identifier of each car', (r) => perCar(r, 0, (c) => r.field[c.idx].carClass.id), CAR_SLOTS);
own('CarIdxClassLetter', 'char', '', 'Letter of the class of each car', (r) => perCar(r, 0, (c) => 64 + r.field[c.idx].carClass.id), CAR_SLOTS);
add('CarIdxTrackSurface', 'int', 'enum', '-1 not in world, 0 off track, 1 stall, 2 pit road, 3 track', (r) => perCar(r, -1, trackSurface), CAR_SLOTS);
add('CarIdxEstTime', 'float', 's', 'Estimated time from the line to the car\'s place on the lap', (r) => perCar(r, 0, estimatedTime), CAR_SLOTS);
add('CarIdxF2Time', 'float', 's', 'In a race the time behind the leader, else the best lap', (r) => perCar(r, 0, (c) => c.f2Time), CAR_SLOTS);
add('CarIdxSessionFlags', 'bitField', 'flags', 'Flags shown to each car: the field\'s, local yellow, blue', (r) => perCar(r, 0, (c) => c.flags), CAR_SLOTS);
own('CarIdxTireCompound', 'int', '', 'Tyre compound fitted to each car', (r) => perCar(r, -1, () => 0), CAR_SLOTS);
own('CarIdxFastRepairsUsed', 'int', '', 'Fast repairs used by each car', (r) => perCar(r, 0, () => 0), CAR_SLOTS);
own('CarIdxPaceLine', 'int', '', 'Pace line of each car under caution, -1 none', (r) => perCar(r, -1, () => -1), CAR_SLOTS);
own('CarIdxPaceRow', 'int', '', 'Pace row of each car under caution, -1 none', (r) => perCar(r, -1, () => -1), CAR_SLOTS);
own('CarIdxP2PStatus', 'bool', '', 'Push-to-pass is active on each car', (r) => perCar(r, false, () => false), CAR_SLOTS);
own('CarIdxP2PCount', 'int', '', 'Push-to-pass uses left for each car', (r) => perCar(r, -1, () => -1), CAR_SLOTS);

// --- Weather and track ------------------------------------------------------
own('AirDensity', 'float', 'kg/m^3', 'Density of the air at the track', (r) => r.weather.pressure / (287.05 * (r.weather.airTemp + 273.15)));
own('AirPressure', 'float', 'Pa', 'Air pressure at the track', (r) => r.weather.pressure);
own('RelativeHumidity', 'float', '%', 'Relative humidity at the track', (r) => r.weather.humidity);
own('FogLevel', 'float', '%', 'Fog level at the track', () => 0);
own('Precipitation', 'float', '%', 'Rain intensity at the track', () => 0);
own('TrackWetness', 'int', 'enum', 'Track wetness: 1 dry to 7 flooded', () => 1);
own('TrackRubberLevel', 'float', '%', 'Rubber laid down on the racing line', (r) => Math.min(1, 0.3 + r.sessionTime / 20000));
own('TrackTempCrew', 'float', 'C', 'Track temperature measured by the crew', (r) => r.weather.trackTemp - 0.6);
own('WeatherDynamic', 'bool', '', 'Weather changes over the session', () => true);
own('WeatherDeclaredWet', 'bool', '', 'Race control has declared the session wet', () => false);
own('SolarAltitude', 'float', 'rad', 'Height of the sun above the horizon', (r) => 0.9 - r.sessionTime / 86400);
own('SolarAzimuth', 'float', 'rad', 'Direction of the sun from north', (r) => 3.4 + r.sessionTime / 13750);
own('DewPoint', 'float', 'C', 'Dew point at the track', (r) => r.weather.airTemp - (1 - r.weather.humidity) * 20);

// --- Pit service ----------------------------------------------------------
own('PitRepairLeft', 'float', 's', 'Mandatory repair time left', () => 0);
own('PitOptRepairLeft', 'float', 's', 'Optional repair time left', () => 0);
own('PitstopActive', 'bool', '', 'The pit crew is working on the player car', (r) => player(r).stopUntil > r.sessionTime);
own('PitstopTimeLeft', 'float', 's', 'Seconds until the stop is done', (r) => Math.max(0, player(r).stopUntil - r.sessionTime));
own('PitSvcStatus', 'int', 'enum', 'Pit service state: 0 none, 1 in progress, 2 complete', (r) => (player(r).stopUntil > r.sessionTime ? 1 : 0));
own('PitSpeedLimit', 'float', 'm/s', 'Speed limit in the pit lane', () => TRACK.pitSpeedLimit);
own('PitEntryDist', 'float', 'm', 'Distance to the pit entry', (r) => ((TRACK.pitEntry - player(r).p + 1) % 1) * TRACK.length);
own('FastRepairAvailable', 'int', '', 'Fast repairs the player may still use', () => 1);
own('FastRepairUsed', 'int', '', 'Fast repairs the player has used', () => 0);
own('TireSetsAvailable', 'int', '', 'Tyre sets the player may still fit', () => 6);
own('TireSetsUsed', 'int', '', 'Tyre sets the player has fitted', (r) => 1 + player(r).pitStops);
own('PitSvcNote', 'char', '', 'Short note for the crew', () => PIT_NOTE, 32);

// --- What commands change: camera, replay, pit service, disk logging ---
// Read from the stand-in's controls, which the commands it receives set.
add('CamCarIdx', 'int', '', 'Car the camera follows', (r) => controls(r).camera.carIdx);
add('CamGroupNumber', 'int', '', 'Camera group in use (CameraInfo GroupNum)', (r) => controls(r).camera.group);
add('CamCameraNumber', 'int', '', 'Camera in use within its group (CameraNum)', (r) => controls(r).camera.camera);
add('CamCameraState', 'bitField', 'flags', 'Camera state bits: camera tool, UI hidden, auto shots, ...', (r) => controls(r).camera.state);
add('ReplayPlaySpeed', 'int', '', 'Replay speed factor, or divisor in slow motion', (r) => controls(r).replay.speed);
add('ReplayPlaySlowMotion', 'bool', '', 'Replay speed is a slow-motion divisor', (r) => controls(r).replay.slowMotion);
add('ReplayFrameNum', 'int', '', 'Frame of the replay tape being shown', (r) => replayFrame(controls(r), r));
add('ReplayFrameNumEnd', 'int', '', 'Frames from the shown frame to the end of the tape', (r) => tapeLength(controls(r), r) - replayFrame(controls(r), r));
add('IsReplayPlaying', 'bool', '', 'A replay is playing', (r) => isReplayPlaying(controls(r)));
add('PitSvFlags', 'bitField', 'flags', 'Pit requests: 0xf tyres, 0x10 fuel, 0x20 screen, 0x40 repair', (r) => controls(r).pit.flags);
add('PitSvFuel', 'float', 'l', 'Fuel to add at the next stop', (r) => controls(r).pit.fuel);
CORNERS.forEach((corner, i) => {
  add(`PitSv${corner}P`, 'float', 'kPa', `Cold pressure for the next tyre, ${corner}`, (r) => controls(r).pit.pressures[i]);
});
add('PitSvTireCompound', 'int', '', 'Tyre compound for the next stop', (r) => controls(r).pit.compound);
add('IsDiskLoggingEnabled', 'bool', '', 'Telemetry disk logging is switched on', (r) => controls(r).diskLogging.enabled);
add('IsDiskLoggingActive', 'bool', '', 'Telemetry disk logging is writing', (r) => controls(r).diskLogging.active);

// --- Camera, replay and radio -------------------------------------------
own('CamFieldOfView', 'float', 'deg', 'Field of view of the camera', () => 75);
own('ReplaySessionTime', 'double', 's', 'Session time of the replay frame', (r) => r.sessionTime);
own('ReplaySessionNum', 'int', '', 'Session of the replay frame', (r) => r.sessionNum);
own('RadioTransmitCarIdx', 'int', '', 'Car whose driver is talking, -1 none', (r) => (Math.floor(r.sessionTime / 20) % 7 === 3 ? 0 : -1));
own('RadioTransmitRadioIdx', 'int', '', 'Radio the driver is talking on', () => 0);
own('RadioTransmitFrequencyIdx', 'int', '', 'Frequency the driver is talking on', () => 0);

// --- The host machine -------------------------------------------------------
own('FrameRate', 'float', 'fps', 'Frames drawn per second', (r) => 118 + wobble(r, 5, 4));
own('CpuUsageFG', 'float', '%', 'Busiest core, foreground thread', (r) => 0.42 + wobble(r, 9, 0.04));
own('CpuUsageBG', 'float', '%', 'Busiest core, background threads', (r) => 0.28 + wobble(r, 11, 0.03));
own('GpuUsage', 'float', '%', 'Share of the graphics processor in use', (r) => 0.66 + wobble(r, 6, 0.05));
own('ChanAvgLatency', 'float', 's', 'Network latency to the race server', (r) => 0.031 + wobble(r, 13, 0.002));
own('ChanLatency', 'float', 's', 'Network latency of the last packet', (r) => 0.031 + wobble(r, 2, 0.004));
own('ChanQuality', 'float', '%', 'Quality of the link to the server', () => 1);
own('ChanPartnerQuality', 'float', '%', 'Quality of the server link to us', () => 1);
own('ChanClockSkew', 'float', 's', 'Clock difference to the server', () => 0.0004);
own('MemPageFaultSec', 'float', '', 'Memory page faults per second', (r) => Math.max(0, 20 + wobble(r, 4, 15)));
own('MemSoftPageFaultSec', 'float', '', 'Soft page faults per second', (r) => Math.max(0, 800 + wobble(r, 3, 200)));
own('VidCapEnabled', 'bool', '', 'Video capture is switched on', () => false);
own('VidCapActive', 'bool', '', 'Video capture is recording', () => false);
own('LoadNumTextures', 'bool', '', 'Textures are loading', () => false);
own('DriverChangeLock', 'bool', '', 'A driver change is locked in', () => false);
own('OkToReloadTextures', 'bool', '', 'Textures may be reloaded now', () => true);

// --- Player-car controls of the cockpit -------------------------------
for (let button = 1; button <= 4; button++) {
  own(`DashPage${button}`, 'int', '', `Page shown on dash display ${button}`, () => button - 1);
}
own('DashLightBits', 'bitField', 'flags', 'Dash lights lit', (r) => (r.player.rpm > 7600 ? 0x7 : r.player.rpm > 7000 ? 0x3 : 0));
own('DrsStatus', 'int', 'enum', 'DRS: 0 off, 1 detected, 2 available, 3 open', () => 0);
own('BoostLevel', 'float', 'bar', 'Turbo boost pressure', (r) => r.player.throttle * 1.2);
own('HybridDeployPct', 'float', '%', 'Hybrid energy deployed', () => 0);
own('HybridStoragePct', 'float', '%', 'Hybrid energy stored', () => 0);

// Layout records for the publisher: the fields the block describes, of
// every variable or of `entries` of the catalogue.
function variableRecords(entries = catalogue) {
  return entries.map(({ name, description, unit, type, count }) => ({ name, description, unit, type, count }));
}

// Every variable's value (or those of `entries`) for the race as it
// stands, in catalogue order.
function catalogueValues(race, entries = catalogue) {
  return entries.map((entry) => entry.get(race));
}

module.exports = { catalogue, variableRecords, catalogueValues, CAR_SLOTS, STAND_IN_MARK };
