'use strict';
// The tick counts a replay publishes: the recorded ones, so that readers see
// the ticks they saw at the track. Each later pass of a loop moves them on
// to continue from where the pass before ended, so that they never go back
// at the loop: a reader takes a tick that goes back for a new session.
// Within a pass they go back only where the recording does (its simulator
// started again).

function createReplayTicks() {
  let offset = 0;
  let last = null;
  let passBegins = false;
  return {
    // The next frame published is the first of another pass.
    nextPass() {
      passBegins = last !== null;
    },
    // The tick count to publish for a frame recorded at tick `recorded`.
    publish(recorded) {
      if (passBegins) {
        offset = last + 1 - recorded;
        passBegins = false;
      }
      last = (recorded + offset) | 0;
      return last;
    },
  };
}

module.exports = { createReplayTicks };
