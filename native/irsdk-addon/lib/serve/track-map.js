'use strict';
// The track's map, learned from the player's car: from one crossing of the
// line to the next, each frame's distance (Speed over the SessionTime that
// passed) is laid down at its heading (Yaw), and the lap's points are kept
// by the car's part of the lap (CarIdxLapDistPct). A lap that does not
// join up exactly (the frames' steps, a heading that drifts) is closed by
// spreading the gap over the lap. Any car is then drawn at its part of the
// lap along the path. A lap with a visit to pit road, a moment off track,
// a gap in the frames or a step backwards teaches nothing: learning starts
// again at the next line. A map is the track's, kept until the session text
// names another track.

const { scalar, carValue, carFlag } = require('../race/frame-values');

// The variables the map is learned from, besides the race model's.
const MAP_VARIABLES = Object.freeze(['Speed', 'Yaw']);
// Points of the map, evenly spread over the lap.
const MAP_POINTS = 240;
const ON_TRACK = 3;
// Longer than this between two frames, and the distance between them is
// a guess: the lap is given up.
const MAX_FRAME_GAP_SECONDS = 0.5;

const createTrackMap = () => ({ track: null, points: null, lap: null, before: null });

// The angle from `from` to `to`, the short way round.
const turn = (from, to) => ((((to - from + Math.PI) % (2 * Math.PI)) + 2 * Math.PI) % (2 * Math.PI)) - Math.PI;

// The player car's part of the frame, or null for a frame without it.
function playerSample(values, playerCarIdx) {
  if (playerCarIdx === null) return null;
  const time = scalar(values, 'SessionTime');
  const speed = scalar(values, 'Speed');
  const yaw = scalar(values, 'Yaw');
  const part = carValue(values, 'CarIdxLapDistPct', playerCarIdx);
  if (time === null || speed === null || yaw === null || part === null || part < 0 || part > 1) return null;
  const racing = carValue(values, 'CarIdxTrackSurface', playerCarIdx) === ON_TRACK && carFlag(values, 'CarIdxOnPitRoad', playerCarIdx) !== true;
  return { time, speed, yaw, part, racing };
}

// Where the lap's points lie at `at` (a part of the lap counted from where
// learning began, which may be above 1), between the points either side.
function pointAt(points, at) {
  let i = 1;
  while (i < points.length - 1 && points[i].at < at) i++;
  const a = points[i - 1];
  const b = points[i];
  const share = b.at === a.at ? 0 : (at - a.at) / (b.at - a.at);
  return [a.x + (b.x - a.x) * share, a.y + (b.y - a.y) * share];
}

// The learned lap as MAP_POINTS [x, y] in metres, the first at the line,
// closed by taking away the gap in proportion to the part of the lap run.
function closeLap(points) {
  const start = points[0].at;
  const [endX, endY] = pointAt(points, start + 1);
  const closed = points.map(({ at, x, y }) => ({ at, x: x - endX * (at - start), y: y - endY * (at - start) }));
  const map = [];
  for (let k = 0; k < MAP_POINTS; k++) {
    const part = k / MAP_POINTS;
    const [x, y] = pointAt(closed, part >= start ? part : part + 1);
    map.push([Math.round(x * 10) / 10, Math.round(y * 10) / 10]);
  }
  return map;
}

// One frame; `track` names the session's track (null before a session
// text), `playerCarIdx` the player's car.
function stepTrackMap(map, values, track, playerCarIdx) {
  if (track !== null && track !== map.track) Object.assign(map, createTrackMap(), { track });
  if (map.points !== null) return;
  const now = playerSample(values, playerCarIdx);
  const before = map.before;
  map.before = now;
  if (now === null || before === null) {
    map.lap = null;
    return;
  }
  const crossed = before.part > 0.9 && now.part < 0.1;
  const dt = now.time - before.time;
  if (map.lap !== null) {
    const backwards = now.part < before.part && !crossed;
    if (!now.racing || dt <= 0 || dt > MAX_FRAME_GAP_SECONDS || backwards) {
      map.lap = null;
    } else {
      const last = map.lap.at(-1);
      const heading = before.yaw + turn(before.yaw, now.yaw) / 2;
      const step = ((before.speed + now.speed) / 2) * dt;
      const at = Math.floor(last.at) + now.part + (crossed ? 1 : 0);
      map.lap.push({ at, x: last.x + step * Math.cos(heading), y: last.y + step * Math.sin(heading) });
      if (crossed) {
        map.points = closeLap(map.lap);
        map.lap = null;
        return;
      }
    }
  }
  if (map.lap === null && crossed && now.racing && before.racing) map.lap = [{ at: now.part, x: 0, y: 0 }];
}

// The map as a page draws it: { track, points } once learned, else null.
const trackMapFigures = (map) => (map.points === null ? null : { track: map.track, points: map.points });

// The track a session text names, or null.
function trackOf(info) {
  const weekend = info !== null && typeof info === 'object' && Object.hasOwn(info, 'WeekendInfo') ? info.WeekendInfo : null;
  if (weekend === null || typeof weekend !== 'object') return null;
  const id = Object.hasOwn(weekend, 'TrackID') ? weekend.TrackID : null;
  const name = Object.hasOwn(weekend, 'TrackName') ? weekend.TrackName : null;
  const config = Object.hasOwn(weekend, 'TrackConfigName') ? weekend.TrackConfigName : null;
  return id === null && name === null ? null : `${id ?? ''}/${name ?? ''}/${config ?? ''}`;
}

module.exports = { createTrackMap, stepTrackMap, trackMapFigures, trackOf, MAP_VARIABLES, MAP_POINTS };
