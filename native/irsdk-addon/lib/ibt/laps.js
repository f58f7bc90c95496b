'use strict';
// Lap times from a file's samples. A lap is a run of samples with one Lap
// value; it starts where the car crossed the line, which is the sample's
// SessionTime less its LapCurrentLapTime (so a file that starts mid-lap
// still times that lap), or the run's first SessionTime without that
// variable. A lap is complete when the next run is the next lap.

const LAP_NAMES = ['Lap', 'LapCurrentLapTime', 'SessionTime'];

const isTime = (value) => typeof value === 'number' && Number.isFinite(value) && value >= 0;

// Collects laps from samples fed one by one ({ Lap, LapCurrentLapTime,
// SessionTime }); laps() gives [{ lap, time, complete }] in file order.
function createLapTimer() {
  const runs = [];
  let run = null;
  return {
    add({ Lap: lap, LapCurrentLapTime: current, SessionTime: time }) {
      if (typeof lap !== 'number' || !isTime(time)) return;
      if (run === null || run.lap !== lap) {
        run = { lap, start: isTime(current) && current <= time ? time - current : time, end: time };
        runs.push(run);
      } else {
        run.end = time;
      }
    },
    laps() {
      return runs.map((r, i) => {
        const next = runs[i + 1];
        const complete = next !== undefined && next.lap === r.lap + 1;
        return { lap: r.lap, time: (complete ? next.start : r.end) - r.start, complete };
      });
    },
  };
}

module.exports = { createLapTimer, LAP_NAMES };
