'use strict';
// A lap's path: the time since the lap's start at each lap distance the
// car reached, as points of rising distance and time, from which a time
// (and the sample that holds the values) is interpolated at any distance.
//   The line: the lap starts at distance 0, time 0, and a complete lap
//   ends at the lap's length at its lap time. The simulator moves Lap and
//   the distance on at slightly different samples, so a lap's first samples
//   may still read the end of the lap before (taken as just before the
//   line) and its last ones the start of the next (past the end).
//   Backwards: a car that spins, stops or reverses passes distances it has
//   passed already; the path keeps the first time it reached each distance
//   and goes on from where it passed the furthest one again (two points at
//   that distance), so the time lost shows where the car stopped going
//   forwards rather than spread over the next samples.
//   Gaps: where samples are missing (more than MAX_GAP_PERIODS sample
//   periods apart), the time is interpolated across and the values are
//   unknown.

const MAX_GAP_PERIODS = 4;
// A lap's first sample that reads more than half a lap this soon after
// the line is still before it.
const WRAP_SECONDS = 5;

// The path of `lap` over the columns `time` (SessionTime) and `distance`
// (in units of which `lapLength` makes a lap). Returns { d, t, sample, gap,
// length }: point k at distance d[k] and time t[k], its values from sample
// `sample[k]` (-1: none), gap[k] 1 when samples are missing between point
// k - 1 and point k.
function lapPath({ time, distance }, lap, lapLength, tickRate) {
  const maxGap = MAX_GAP_PERIODS / (tickRate > 0 ? tickRate : 60);
  const span = lap.end - lap.first + 2;
  const d = new Float64Array(span);
  const t = new Float64Array(span);
  const sample = new Int32Array(span).fill(-1);
  const gap = new Uint8Array(span);
  let length = 1; // point 0: the line, at time 0
  let offset = 0;
  let previous = null;
  let lastTime = null;
  let lastSample = -1;
  let lastAt = 0;
  let missing = false;
  for (let i = lap.first; i < lap.end; i++) {
    const since = time[i] - lap.start;
    const raw = distance[i];
    if (!Number.isFinite(since) || !Number.isFinite(raw)) continue;
    if (since - (lastTime ?? 0) > maxGap) missing = true;
    if (previous === null) offset = raw > lapLength / 2 && since < WRAP_SECONDS ? -lapLength : 0;
    else if (raw - previous < -lapLength / 2) offset += lapLength;
    else if (raw - previous > lapLength / 2) offset -= lapLength;
    previous = raw;
    const at = raw + offset;
    const [beforeAt, beforeTime, beforeSample] = [lastAt, lastTime ?? 0, lastSample];
    lastTime = since;
    lastSample = i;
    lastAt = at;
    if (at <= d[length - 1] || since <= t[length - 1] || at >= lapLength || (lap.complete && since >= lap.time)) continue;
    // Back past the furthest point after samples that were not beyond it
    // (samples before the line at the lap's start are the lap before's).
    if (length > 1 && beforeSample !== sample[length - 1] && beforeAt <= d[length - 1]) {
      const crossed = beforeTime + ((since - beforeTime) * (d[length - 1] - beforeAt)) / (at - beforeAt);
      if (crossed > t[length - 1]) {
        d[length] = d[length - 1];
        t[length] = crossed;
        sample[length] = beforeSample;
        length += 1;
      }
    }
    d[length] = at;
    t[length] = since;
    sample[length] = i;
    gap[length] = missing ? 1 : 0;
    missing = false;
    length += 1;
  }
  // The line holds the values of the lap's first sample.
  sample[0] = length > 1 ? sample[1] : lastSample;
  if (lap.complete) {
    if (lap.time - (lastTime ?? 0) > maxGap) missing = true;
    d[length] = lapLength;
    t[length] = lap.time;
    sample[length] = lastSample;
    gap[length] = missing ? 1 : 0;
    length += 1;
  }
  return { d, t, sample, gap, length };
}

// The point k with d[k - 1] <= x <= d[k], from `from` on (for a walk up
// the distances); 0 when x is before the path, length when beyond.
function segmentAt(path, x, from = 1) {
  let k = Math.max(1, from);
  while (k < path.length && path.d[k] < x) k++;
  return x < path.d[0] ? 0 : k;
}

// The time at distance x; NaN off the path.
function timeAt(path, x) {
  if (path.length === 1) return x === 0 ? 0 : NaN;
  const k = segmentAt(path, x);
  if (k === 0 || k >= path.length) return NaN;
  return interpolated(path, k, x);
}

// The time at x on the segment from point k - 1 to point k.
function interpolated({ d, t }, k, x) {
  const span = d[k] - d[k - 1];
  return span > 0 ? t[k - 1] + ((t[k] - t[k - 1]) * (x - d[k - 1])) / span : t[k - 1];
}

module.exports = { lapPath, segmentAt, timeAt, interpolated, MAX_GAP_PERIODS };
