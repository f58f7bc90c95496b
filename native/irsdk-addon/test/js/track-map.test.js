'use strict';
// The analysis page's track map: a lap's path integrated from Speed and
// Yaw, and a circle by lap distance for a file without them.
const test = require('node:test');
const assert = require('node:assert/strict');

const { trackMap } = require('../../lib/analysis/track-map');

// A lap of 40 samples a tenth of a second apart at 100 m/s, heading east,
// north, west and south for ten samples each: a square of 100 m sides
// (each step taken at the heading of the sample it ends at).
function squareLap(columns) {
  const n = 40;
  const time = Float64Array.from({ length: n }, (_, i) => i / 10);
  const distance = Float64Array.from({ length: n }, (_, i) => i * 10);
  const all = {
    SessionTime: time,
    Speed: new Float64Array(n).fill(100),
    Yaw: Float64Array.from({ length: n }, (_, i) => [0, Math.PI / 2, Math.PI, -Math.PI / 2][Math.floor(i / 10)]),
  };
  return {
    file: { columns: Object.fromEntries(columns.map((name) => [name, all[name]])), distance: { lapLength: 400, values: distance } },
    lap: { first: 0, end: n },
  };
}

test('the map follows Speed and Yaw, or goes round by lap distance without them', () => {
  const cases = [
    { columns: ['SessionTime', 'Speed', 'Yaw'], source: /Speed and Yaw, integrated/, corner: [90, 10] },
    { columns: ['SessionTime', 'Speed'], source: /by lap distance/, corner: [0, 1] },
  ];
  for (const { columns, source, corner } of cases) {
    const { file, lap } = squareLap(columns);
    const map = trackMap(file, lap);
    assert.match(map.source, source);
    assert.equal(map.x.length, 40);
    assert.deepEqual(map.d.slice(0, 3), [0, 10, 20]);
    // The point a quarter of the lap on, and the way back to the start.
    assert.ok(Math.abs(map.x[10] - corner[0]) < 1e-9 && Math.abs(map.y[10] - corner[1]) < 1e-9, `${columns}: ${map.x[10]}, ${map.y[10]}`);
    assert.ok(Math.hypot(map.x[39] - map.x[0], map.y[39] - map.y[0]) <= 10 + 1e-9, `${columns}: the path closes`);
  }
});
