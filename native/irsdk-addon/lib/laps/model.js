'use strict';
// The player's laps from a file's columns: the runs of one Lap value timed
// as the summary times them (lib/ibt/laps.js), each lap's validity (no
// sample on pit road, none off track) and its sector times, interpolated
// on the lap's path where the car crossed each sector's start.

const { createLapTimer } = require('../ibt/laps');
const { lapPath, timeAt } = require('./path');

// CarIdxTrackSurface: 0 is off track.
const OFF_TRACK = 0;
// A lap is whole when its samples start within this part of the lap after
// the line and reach as far before the line at its end.
const WHOLE_MARGIN = 0.1;

// Whether the samples run from the line to the line: not the run from the
// grid to the line before the first lap, nor a lap the file begins in the
// middle of (which the summary still times, by LapCurrentLapTime).
function isWhole(path, lap, lapLength) {
  if (!lap.complete) return false;
  if (path === null) return true;
  const last = path.length - 2; // the point before the line at the end
  return last >= 1 && path.d[1] <= WHOLE_MARGIN * lapLength && path.d[last] >= (1 - WHOLE_MARGIN) * lapLength;
}

// The sectors of a lap: each one's start (seconds since the lap's start)
// and time, by its path; without one only a single sector is timed (the
// lap).
function lapSectors(path, lap, sectors, lapLength) {
  const starts = sectors.map(({ startPct }) => (path ? timeAt(path, startPct * lapLength) : startPct === 0 ? 0 : NaN));
  const known = (value) => (Number.isFinite(value) ? value : null);
  return sectors.map(({ num, startPct }, i) => {
    const end = i + 1 < sectors.length ? starts[i + 1] : lap.complete ? lap.time : NaN;
    return { num, startPct, start: known(starts[i]), time: known(end - starts[i]) };
  });
}

// `columns`: SessionTime, Lap, LapCurrentLapTime, distance (or null),
// pitRoad and surface (or null); `track`: { lapLength, sectors, tickRate }.
function buildLaps(columns, count, track) {
  const { SessionTime, Lap, LapCurrentLapTime, distance, pitRoad, surface } = columns;
  const timer = createLapTimer();
  const sample = { Lap: NaN, LapCurrentLapTime: NaN, SessionTime: NaN };
  for (let i = 0; i < count; i++) {
    sample.Lap = Lap[i];
    sample.LapCurrentLapTime = LapCurrentLapTime[i];
    sample.SessionTime = SessionTime[i];
    timer.add(sample, i);
  }
  return timer.runs().map(({ lap, first, end, start, time, complete }) => {
    let onPitRoad = false;
    let offTrack = false;
    for (let i = first; i < end; i++) {
      if (pitRoad && pitRoad[i] === 1) onPitRoad = true;
      if (surface && surface[i] === OFF_TRACK) offTrack = true;
    }
    const timed = { lap, first, end, start, time, complete };
    const path = distance ? lapPath({ time: SessionTime, distance }, timed, track.lapLength, track.tickRate) : null;
    return {
      ...timed, whole: isWhole(path, timed, track.lapLength), valid: !onPitRoad && !offTrack, pitRoad: onPitRoad, offTrack,
      sectors: lapSectors(path, timed, track.sectors, track.lapLength),
    };
  });
}

// The fastest whole, valid lap (the first of equals), and per sector the
// fastest time of such laps.
function bestOf(laps, sectors) {
  let best = null;
  const bestSectors = sectors.map(({ num }) => ({ num, time: null, lap: null }));
  for (const lap of laps) {
    if (!lap.whole || !lap.valid) continue;
    if (best === null || lap.time < best.time) best = lap;
    lap.sectors.forEach((sector, i) => {
      if (sector.time !== null && (bestSectors[i].time === null || sector.time < bestSectors[i].time)) {
        bestSectors[i] = { num: sector.num, time: sector.time, lap: lap.lap };
      }
    });
  }
  return { best, bestSectors };
}

module.exports = { buildLaps, bestOf };
