'use strict';
// The tick counts a replay publishes: the recorded ones, so that readers see
// the ticks they saw at the track. Each later pass of a loop moves them on
// so that the lowest tick of the recording comes just after the last one
// published (where the ticks only rise, the pass goes on from where the
// one before ended): at the loop they never go back, and a reader takes a
// tick that goes back for a new session. Within a pass they go back only
// where the recording does (its simulator started again).

// `lowest` is the lowest tick of the recording.
function createReplayTicks({ lowest }) {
  let offset = 0;
  let last = null;
  return {
    // The frames published from now on are those of another pass.
    nextPass() {
      if (last !== null) offset = last + 1 - lowest;
    },
    // The tick count to publish for a frame recorded at tick `recorded`.
    publish(recorded) {
      last = (recorded + offset) | 0;
      return last;
    },
  };
}

module.exports = { createReplayTicks };
