'use strict';
// The overlay pages, one entry each: the name (its path under /overlay/),
// the page's module in pages/, its title, the size it draws at on a
// 1920x1080 scene (a browser source can be cropped to it), and the
// variables it reads (the page's VARS). The server's routes, its index page
// and the overlay list it prints, and the relay's default variables all
// come from here: a new page is its module and one entry.

const OVERLAYS = Object.freeze({
  inputs: {
    file: 'inputs.js', title: 'Input trace', width: 640, height: 200,
    vars: ['SessionTime', 'Throttle', 'Brake', 'Clutch', 'SteeringWheelAngle', 'SteeringWheelAngleMax'],
  },
  tachometer: {
    file: 'tachometer.js', title: 'Tachometer', width: 360, height: 360,
    vars: ['RPM', 'Gear', 'Speed', 'ShiftIndicatorPct', 'DisplayUnits'],
  },
  relative: {
    file: 'relative.js', title: 'Relative', width: 560, height: 420,
    vars: ['PlayerCarIdx', 'CarIdxLapDistPct', 'CarIdxEstTime', 'CarIdxOnPitRoad', 'CarIdxPosition', 'CarIdxLapCompleted'],
  },
  fuel: {
    file: 'fuel.js', title: 'Fuel', width: 320, height: 240,
    vars: ['FuelLevel', 'FuelLevelPct', 'Lap', 'SessionLapsRemainEx', 'SessionLapsRemain'],
  },
});

// Every variable some overlay reads, once: what the relay sends by
// default, so that a team's viewers can open every page. Sorted, as the
// names of every selection are.
const OVERLAY_VARS = Object.freeze([...new Set(Object.values(OVERLAYS).flatMap(({ vars }) => vars))].sort());

module.exports = { OVERLAYS, OVERLAY_VARS };
