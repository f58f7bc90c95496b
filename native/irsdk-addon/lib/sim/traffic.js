'use strict';
// Traffic on the road: where each car runs across it, how it passes or
// follows the car ahead, and the player's spotter (CarLeftRight), which
// calls the cars alongside by side. Lateral offsets are metres from the
// middle of the road, positive to the left as the steering angle is.

const { TRACK } = require('./track');
const { SURFACE, trackSurface } = require('./states');

// CarLeftRight's values.
const LEFT_RIGHT = Object.freeze({ off: 0, clear: 1, carLeft: 2, carRight: 3, carLeftRight: 4, twoCarsLeft: 5, twoCarsRight: 6 });

const CAR_LENGTH = 4.6; // metres; cars closer than this along the road overlap
const ROAD_HALF_WIDTH = 5; // metres the middle of a car keeps within
const PASS_OFFSET = 2.6; // a car passing runs this far beside the one it passes
const CLOSING = 30; // metres behind a slower car at which a car moves out to pass
const SIDEWAYS = 1.5; // m/s across the road
const PUSH_WITHIN = CAR_LENGTH * 2; // metres behind at which a passing car pushes past
const PUSH = 1.03; // its speed against its own pace while it does
const FOLLOW_WITHIN = 20; // metres behind at which a car no faster follows
const FOLLOW_CLOSE = 10; // closer than this it drops back

const onTrack = (car) => trackSurface(car) === SURFACE.onTrack;
const metresAhead = (from, to) => ((((to.p - from.p) % 1) + 1) % 1) * TRACK.length;
const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
const lapPace = (car) => car.pace * car.lapPace;

// Each car on the road keeps to its own line. Closing on the car ahead, a
// faster car (by its pace this lap) moves out beside it, to the side with
// more road, and pushes past; one no faster follows, so that two cars do
// not run side by side for minutes. Under a caution nobody passes. Sets
// each car's `lateral` and its speed factor `push` and speed cap `follow`
// for the next frame.
function stepTraffic(race, dt) {
  const running = race.cars.filter(onTrack).sort((a, b) => a.p - b.p);
  for (const car of race.cars) {
    car.push = 1;
    car.follow = Infinity;
  }
  running.forEach((car, i) => {
    const ahead = running[(i + 1) % running.length];
    const gap = ahead === car ? Infinity : metresAhead(car, ahead);
    const faster = !race.control.caution && lapPace(car) > lapPace(ahead);
    let target = car.line;
    if (gap < CLOSING && faster) {
      if (car.passing !== ahead.idx) {
        car.passing = ahead.idx;
        car.passSide = ahead.lateral > 0 ? -1 : 1;
      }
      target = ahead.lateral + car.passSide * PASS_OFFSET;
      if (gap < PUSH_WITHIN) car.push = PUSH;
    } else {
      car.passing = -1;
      if (gap < FOLLOW_WITHIN) car.follow = gap < FOLLOW_CLOSE ? ahead.v * 0.97 : ahead.v;
    }
    const step = SIDEWAYS * dt;
    car.lateral += clamp(clamp(target, -ROAD_HALF_WIDTH, ROAD_HALF_WIDTH) - car.lateral, -step, step);
  });
}

// The player's spotter: off while the player is not on the road, else the
// cars that overlap the player along it, by side.
function carLeftRight(race) {
  const me = race.cars[race.playerIdx];
  if (!onTrack(me)) return LEFT_RIGHT.off;
  let left = 0;
  let right = 0;
  for (const car of race.cars) {
    if (car === me || !onTrack(car)) continue;
    if (Math.min(metresAhead(me, car), metresAhead(car, me)) >= CAR_LENGTH) continue;
    if (car.lateral > me.lateral) left += 1;
    else right += 1;
  }
  if (left > 0 && right > 0) return LEFT_RIGHT.carLeftRight;
  if (left > 1) return LEFT_RIGHT.twoCarsLeft;
  if (right > 1) return LEFT_RIGHT.twoCarsRight;
  if (left === 1) return LEFT_RIGHT.carLeft;
  return right === 1 ? LEFT_RIGHT.carRight : LEFT_RIGHT.clear;
}

module.exports = { stepTraffic, carLeftRight, CAR_LENGTH };
