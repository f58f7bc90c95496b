'use strict';
// Lap times from a file's samples. A lap is a run of samples with one Lap
// value; it starts where the car crossed the line, which is the sample's
// SessionTime less its LapCurrentLapTime (so a file that starts mid-lap
// still times that lap), or the run's first SessionTime without that
// variable. A lap is complete when the next run is the next lap. The lap
// model (lib/laps) times its laps by these runs.

const LAP_NAMES = ['Lap', 'LapCurrentLapTime', 'SessionTime'];

const isTime = (value) => typeof value === 'number' && Number.isFinite(value) && value >= 0;

// Collects laps from samples fed one by one ({ Lap, LapCurrentLapTime,
// SessionTime }, and the sample's index in the file); laps() gives
// [{ lap, time, complete }] in file order, runs() the same with the
// samples of each: first and end (indices, end exclusive), start (the
// crossing's SessionTime).
function createLapTimer() {
  const runs = [];
  let run = null;
  const timed = () => runs.map((r, i) => {
    const next = runs[i + 1];
    const complete = next !== undefined && next.lap === r.lap + 1;
    return { ...r, time: (complete ? next.start : r.last) - r.start, complete };
  });
  return {
    add({ Lap: lap, LapCurrentLapTime: current, SessionTime: time }, index = 0) {
      if (typeof lap !== 'number' || Number.isNaN(lap) || !isTime(time)) return;
      if (run === null || run.lap !== lap) {
        run = { lap, first: index, end: index + 1, start: isTime(current) && current <= time ? time - current : time, last: time };
        runs.push(run);
      } else {
        run.end = index + 1;
        run.last = time;
      }
    },
    runs: timed,
    laps: () => timed().map(({ lap, time, complete }) => ({ lap, time, complete })),
  };
}

module.exports = { createLapTimer, LAP_NAMES };
