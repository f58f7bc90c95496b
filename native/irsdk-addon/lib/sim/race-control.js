'use strict';
// Race control: the flags the field and each car are shown, and the
// incidents that bring them out. Now and then a car goes off and stops: a
// local yellow waves where it stands. If it gets going again the yellow
// goes in; if it stays, a full-course caution slows the field until the
// leader has run a lap behind it, the car is towed to its pit stall, and
// the green comes out when the leader next crosses the line.

const { inPitLane } = require('./track');
const { STATE, SURFACE, trackSurface } = require('./states');
const { SESSION_FLAGS: FLAGS } = require('../session-flags');

const LOCAL_YELLOW = FLAGS.yellow | FLAGS.yellowWaving;

const LAPS_PER_INCIDENT = 7; // a race of 7 laps has one, of 14 two, ...
const FIRST_INCIDENT_LAP = 2; // none on the first laps, none in the last three
const LAST_LAPS_CLEAR = 3;
const CAUTION_AFTER = 8; // seconds a car stands before the caution comes out
const REJOIN_SPEED = 12; // m/s at which a car that went off is back on track
const YELLOW_AFTER_REJOIN = 3; // seconds
const YELLOW_BEFORE = 0.08; // the local yellow zone, in laps before and after the car
const YELLOW_AFTER = 0.01;
const CAUTION_SPEED = 32; // m/s, the field behind the pace car
const CAUTION_LAP_FROM = 30; // seconds: the leader's crossing sooner after the caution does not count
const BLUE_BEHIND = 0.012; // laps: a car this close behind with a lap in hand gets the blue
const START_GO_SECONDS = 3;

// The incidents of a race, as the leader's race distances at which they
// happen, spread over the laps between the start and the last laps.
function planIncidents(race) {
  const count = Math.floor(race.laps / LAPS_PER_INCIDENT);
  const span = (race.laps - LAST_LAPS_CLEAR - FIRST_INCIDENT_LAP) / Math.max(1, count);
  return Array.from({ length: count }, (_, i) => ({
    at: FIRST_INCIDENT_LAP + (i + 0.2 + 0.6 * race.random()) * span,
    stays: race.random() < 0.5,
    recoverAfter: 4 + race.random() * 6,
    repair: 35 + race.random() * 25,
  }));
}

function startControl(race) {
  race.control = { planned: planIncidents(race), incident: null, caution: null, cautions: 0, cautionLaps: 0, leadLaps: 0 };
  race.leadChanges = 0;
}

const leadDistance = (race) => Math.max(...race.cars.map((car) => car.lapsCompleted + car.p));
const leadLaps = (race) => Math.max(...race.cars.map((car) => car.lapsCompleted));

// A car that may go off: not the player, running at speed, and not beside
// the pit lane, so that a tow to its stall never takes it forward.
function eligible(race, car) {
  return car.idx !== race.playerIdx && !car.finished && !car.pitting && !car.pitDone &&
    trackSurface(car) === SURFACE.onTrack && car.v > 20 && !inPitLane(car.p);
}

function startIncident(race, plan) {
  const cars = race.cars.filter((car) => eligible(race, car));
  if (cars.length === 0) return;
  const car = cars[Math.floor(race.random() * cars.length)];
  race.control.incident = { car, ...plan, since: race.sessionTime, stoppedAt: null, rejoinedAt: null };
  car.offTrack = true;
  car.lateral = Math.sign(car.lateral || 1) * 7; // beside the road
}

// The stopped car goes to its stall on a tow truck, back to the start of
// its lap, and stays there for repairs in place of its planned stop.
function towToStall(race, incident) {
  const { car } = incident;
  car.offTrack = false;
  car.p = car.stall;
  car.v = 0;
  car.pitting = true;
  car.stopUntil = race.sessionTime + incident.repair;
  car.pitStops += 1;
  car.pitLap = -1;
  car.lateral = 0;
  race.control.incident = null;
}

function stepIncident(race, incident) {
  const { car } = incident;
  const now = race.sessionTime;
  if (car.v === 0 && incident.stoppedAt === null) incident.stoppedAt = now;
  if (incident.stays) {
    if (!race.control.caution && incident.stoppedAt !== null && now - incident.stoppedAt >= CAUTION_AFTER) {
      race.control.caution = { since: now, crossings: 0 };
      race.control.cautions += 1;
    }
    return;
  }
  if (car.offTrack && incident.stoppedAt !== null && car.v >= REJOIN_SPEED) {
    car.offTrack = false;
    car.lateral = Math.sign(car.lateral) * 4;
    incident.rejoinedAt = now;
  }
  if (incident.rejoinedAt !== null && now - incident.rejoinedAt >= YELLOW_AFTER_REJOIN) race.control.incident = null;
}

// One frame of race control, before the cars move.
function stepControl(race) {
  const control = race.control;
  if (race.state !== STATE.racing) return;
  const laps = leadLaps(race);
  if (control.caution && laps > control.leadLaps && race.sessionTime - control.caution.since >= CAUTION_LAP_FROM) {
    control.caution.crossings += 1;
    control.cautionLaps += 1;
    if (control.caution.crossings === 1 && control.incident) towToStall(race, control.incident);
    if (control.caution.crossings === 2) control.caution = null;
  }
  control.leadLaps = laps;
  if (control.incident) stepIncident(race, control.incident);
  const next = control.planned[0];
  if (!control.incident && !control.caution && next && leadDistance(race) >= next.at) {
    control.planned.shift();
    if (next.at < race.laps - LAST_LAPS_CLEAR) startIncident(race, next);
  }
}

// The speed a car is held to by race control, in m/s.
function speedLimit(race, car) {
  const { incident, caution } = race.control;
  if (incident && incident.car === car && car.offTrack &&
    (incident.stays || incident.stoppedAt === null || race.sessionTime - incident.stoppedAt < incident.recoverAfter)) return 0;
  return caution ? CAUTION_SPEED : Infinity;
}

// The flags race control shows the field: the start, green, a local
// yellow somewhere on the lap, the caution, white and checkered.
function sessionFlags(race) {
  const { incident, caution } = race.control;
  if (race.state === STATE.gridding) return FLAGS.startReady;
  if (race.state >= STATE.checkered) return FLAGS.checkered;
  if (caution) return FLAGS.caution | (caution.crossings === 0 ? FLAGS.cautionWaving : FLAGS.oneLapToGreen);
  let flags = FLAGS.green;
  if (leadLaps(race) === race.laps - 1) flags |= FLAGS.white;
  if (incident) flags |= LOCAL_YELLOW;
  if (race.sessionTime - race.stateSince < START_GO_SECONDS) flags |= FLAGS.startGo;
  return flags >>> 0;
}

const lapsAhead = (from, to) => (((to.p - from.p) % 1) + 1) % 1;

function inYellowZone(race, car) {
  const { incident } = race.control;
  if (!incident || race.control.caution) return false;
  return lapsAhead(car, incident.car) <= YELLOW_BEFORE || lapsAhead(incident.car, car) <= YELLOW_AFTER;
}

// A car about to be lapped: one with a lap or more in hand is right behind.
function beingLapped(race, car) {
  if (trackSurface(car) !== SURFACE.onTrack || race.state !== STATE.racing) return false;
  const distance = car.lapsCompleted + car.p;
  return race.cars.some((other) => trackSurface(other) === SURFACE.onTrack &&
    other.lapsCompleted + other.p - distance > 0.5 && lapsAhead(other, car) < BLUE_BEHIND);
}

// The flags each car is shown: the session's, a local yellow only where
// the car is in the yellow's zone, and the blue when it is being lapped.
function carFlags(race, car, session) {
  let flags = session & ~LOCAL_YELLOW;
  if (inYellowZone(race, car)) flags |= LOCAL_YELLOW;
  if (beingLapped(race, car)) flags |= FLAGS.blue;
  return flags >>> 0;
}

// Flags for the frame: race.flags for the field, car.flags for each car.
function updateFlags(race) {
  race.flags = sessionFlags(race);
  for (const car of race.cars) car.flags = carFlags(race, car, race.flags);
}

module.exports = { startControl, stepControl, speedLimit, updateFlags, CAUTION_SPEED, FLAGS };
