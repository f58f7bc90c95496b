'use strict';
// The overlay pages, one entry each: the name (its path under /overlay/),
// the page's module in pages/, its title, the size it draws at on a
// 1920x1080 scene (a browser source can be cropped to it), whether it
// reads the server's race state (race-feed.js) and the frame variables it
// reads (the page's VARS). The server's routes, its index page
// and the overlay list it prints, and the relay's default variables all
// come from here: a new page is its module and one entry.

const OVERLAYS = Object.freeze({
  standings: {
    file: 'standings.js', title: 'Standings', width: 620, height: 520, race: true,
    vars: [],
  },
  relative: {
    file: 'relative.js', title: 'Relative', width: 560, height: 300, race: true,
    vars: [],
  },
  delta: {
    file: 'delta.js', title: 'Delta bar', width: 560, height: 90, race: false,
    vars: ['LapDeltaToBestLap', 'LapDeltaToBestLap_OK', 'LapDeltaToOptimalLap', 'LapDeltaToOptimalLap_OK',
      'LapDeltaToSessionBestLap', 'LapDeltaToSessionBestLap_OK', 'LapDeltaToSessionOptimalLap', 'LapDeltaToSessionOptimalLap_OK'],
  },
  flags: {
    file: 'flags.js', title: 'Flags', width: 360, height: 200, race: true,
    vars: [],
  },
  radar: {
    file: 'radar.js', title: 'Spotter radar', width: 240, height: 240, race: false,
    vars: ['CarLeftRight'],
  },
  map: {
    file: 'map.js', title: 'Track map', width: 420, height: 420, race: true,
    vars: ['CarIdxLapDistPct'],
  },
  inputs: {
    file: 'inputs.js', title: 'Input trace', width: 640, height: 200, race: false,
    vars: ['SessionTime', 'Throttle', 'Brake', 'Clutch', 'SteeringWheelAngle', 'SteeringWheelAngleMax'],
  },
  tachometer: {
    file: 'tachometer.js', title: 'Tachometer', width: 360, height: 360, race: false,
    vars: ['RPM', 'Gear', 'Speed', 'ShiftIndicatorPct', 'DisplayUnits'],
  },
  fuel: {
    file: 'fuel.js', title: 'Fuel', width: 320, height: 240, race: true,
    vars: [],
  },
});

// Every variable some overlay reads, once: what the relay sends by
// default, so that a team's viewers can open every page. Sorted, as the
// names of every selection are.
const OVERLAY_VARS = Object.freeze([...new Set(Object.values(OVERLAYS).flatMap(({ vars }) => vars))].sort());

module.exports = { OVERLAYS, OVERLAY_VARS };
