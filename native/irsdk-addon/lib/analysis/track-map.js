'use strict';
// The track map of a lap: where the car was, from the lap's own samples.
// With Speed and Yaw (the heading) the position is integrated sample by
// sample (x += v·dt·cos(yaw), y += v·dt·sin(yaw)), so the map has the
// track's shape as the car drove it; a file without them gets a circle by
// lap distance (the order of the corners, not their shape). Each point
// carries its lap distance, by which the page colours it with the delta.

const TWO_PI = 2 * Math.PI;

// { source (what the map is drawn from, in words), x, y, d } for `lap` of
// `file` (a LapFile of readLaps, with Speed and Yaw among its vars when the
// file has them).
function trackMap(file, lap) {
  const { columns, distance } = file;
  const lapLength = distance?.lapLength ?? 1;
  const x = [];
  const y = [];
  const d = [];
  // A lap's first samples may still read the end of the lap before.
  const along = (i) => {
    const raw = distance ? distance.values[i] : NaN;
    if (!Number.isFinite(raw)) return null;
    return i - lap.first < 10 && raw > lapLength / 2 ? 0 : raw;
  };
  const has = (name) => Object.hasOwn(columns, name) && columns[name].some?.((v) => Number.isFinite(v));
  if (has('Speed') && has('Yaw')) {
    const { Speed: speed, Yaw: yaw, SessionTime: time } = columns;
    let px = 0;
    let py = 0;
    for (let i = lap.first; i < lap.end; i++) {
      if (i > lap.first) {
        const dt = time[i] - time[i - 1];
        if (Number.isFinite(dt) && dt > 0 && dt < 1 && Number.isFinite(speed[i]) && Number.isFinite(yaw[i])) {
          px += speed[i] * dt * Math.cos(yaw[i]);
          py += speed[i] * dt * Math.sin(yaw[i]);
        }
      }
      const at = along(i);
      if (at === null) continue;
      x.push(px);
      y.push(py);
      d.push(at);
    }
    return { source: 'from Speed and Yaw, integrated', x, y, d };
  }
  for (let i = lap.first; i < lap.end; i++) {
    const at = along(i);
    if (at === null) continue;
    const angle = (TWO_PI * at) / lapLength;
    x.push(Math.cos(angle));
    y.push(Math.sin(angle));
    d.push(at);
  }
  return { source: 'by lap distance (the file has no Speed and Yaw to draw its shape from)', x, y, d };
}

module.exports = { trackMap };
