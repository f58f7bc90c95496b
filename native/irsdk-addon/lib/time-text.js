'use strict';
// Times in seconds as people read them on a timing screen, for the views of
// irsdk-watch and the summary of a telemetry file.

const DASH = '–';

const isNumber = (value) => typeof value === 'number';

// Seconds as m:ss.mmm; negative times mean "none yet" in per-car arrays.
function lapTime(value) {
  if (!isNumber(value) || !Number.isFinite(value) || value <= 0) return DASH;
  const minutes = Math.floor(value / 60);
  return `${minutes}:${(value - minutes * 60).toFixed(3).padStart(6, '0')}`;
}

// Seconds as h:mm:ss.s; NaN and infinities as themselves.
function clock(value) {
  if (!isNumber(value)) return DASH;
  if (!Number.isFinite(value)) return String(value);
  const hours = Math.floor(value / 3600);
  const minutes = Math.floor((value % 3600) / 60);
  const seconds = (value % 60).toFixed(1).padStart(4, '0');
  return `${hours}:${String(minutes).padStart(2, '0')}:${seconds}`;
}

module.exports = { lapTime, clock };
