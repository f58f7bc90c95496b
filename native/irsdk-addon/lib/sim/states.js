'use strict';
// The simulator's enumerations that the stand-in's race moves through: the
// session's state and the surface under each car.

// SessionState, in the order a session passes through them. The stand-in's
// race goes from the grid (get in car) straight to racing.
const STATE = Object.freeze({ invalid: 0, gridding: 1, warmup: 2, formation: 3, racing: 4, checkered: 5, coolDown: 6 });

// CarIdxTrackSurface. A car on pit road is approaching the pits on the way
// to its stall and on the way out of it alike.
const SURFACE = Object.freeze({ notInWorld: -1, offTrack: 0, inPitStall: 1, approachingPits: 2, onTrack: 3 });

function trackSurface(car) {
  if (car.offTrack) return SURFACE.offTrack;
  if (car.stopUntil) return SURFACE.inPitStall;
  return car.onPitRoad ? SURFACE.approachingPits : SURFACE.onTrack;
}

module.exports = { STATE, SURFACE, trackSurface };
