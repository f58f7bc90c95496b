'use strict';
// irsdk-watch run as a user runs it, and the view it draws.
const test = require('node:test');
const assert = require('node:assert/strict');
const { irsdk, SNAPSHOT_NAMES } = require('./helpers');
const { startCommand, runCommand, waitFor } = require('./processes');
const { renderView, driversOf, fit } = require('../../lib/cli/watch-view');
const stringWidth = require('string-width');
const { parseSessionInfo } = require('../../lib/session-info');

const POSIX = process.platform !== 'win32';

function assertPositions(positions, cars) {
  const taken = positions.filter((position) => position > 0).sort((a, b) => a - b);
  assert.deepEqual(taken, Array.from({ length: cars }, (_, i) => i + 1));
}

test('irsdk-watch prints one snapshot, the catalogue and the session text of a running stand-in', async (t) => {
  irsdk.stop();
  const sim = startCommand('irsdk-sim', ['--duration', '20', '--quiet']);
  t.after(() => sim.stop());
  await waitFor(() => irsdk.getSnapshot().data.SessionTime !== undefined, { what: 'the stand-in' });

  const once = await runCommand('irsdk-watch', ['--once', '--json']);
  assert.equal(once.code, 0, once.stderr);
  const snapshot = JSON.parse(once.stdout);
  assert.deepEqual(Object.keys(snapshot), ['timestamp', 'data']);
  assert.deepEqual(Object.keys(snapshot.data), SNAPSHOT_NAMES);
  assert.equal(snapshot.timestamp % 1000, 0);

  const vars = await runCommand('irsdk-watch', ['--vars', '--json']);
  assert.equal(vars.code, 0, vars.stderr);
  assert.deepEqual(JSON.parse(vars.stdout), irsdk.getAllVariables());

  const table = await runCommand('irsdk-watch', ['--vars']);
  assert.equal(table.code, 0, table.stderr);
  assert.match(table.stdout, /^CarIdxPosition +int +64 +Race position/m);

  const session = await runCommand('irsdk-watch', ['--session']);
  assert.equal(session.code, 0, session.stderr);
  assert.match(session.stdout, /^---\nWeekendInfo:\n/);
  assert.match(session.stdout, /\nDriverInfo:\n/);

  // The view names the leading cars from DriverInfo.Drivers, with the car
  // numbers a driver reads, and marks the player's car.
  const view = await runCommand('irsdk-watch', ['--once']);
  assert.equal(view.code, 0, view.stderr);
  assert.match(view.stdout, /\n Pos {2}# {5}Driver {18}In class {2}Laps/);
  const { DriverInfo } = irsdk.parseSessionInfo(irsdk.getSessionInfo());
  const rows = view.stdout.split('\n').filter((line) => /^[ >] *\d+ {2}\d+ +\S/.test(line));
  assert.ok(rows.length >= 5, view.stdout);
  const shown = rows.map((row) => DriverInfo.Drivers.find((driver) => row.includes(`  ${driver.CarNumber.padEnd(4)}  ${driver.UserName.slice(0, 10)}`)));
  rows.forEach((row, i) => assert.ok(shown[i], `${row}: a car number and driver of the session text`));
  const { values } = irsdk.getTelemetry(['PlayerCarIdx']);
  assert.equal(DriverInfo.DriverCarIdx, values.PlayerCarIdx);
  const marked = rows.filter((row) => row.startsWith('>'));
  assert.equal(marked.length, 1, view.stdout);
  assert.equal(shown[rows.indexOf(marked[0])].CarIdx, values.PlayerCarIdx, marked[0]);

  await sim.stop();
  irsdk.stop();
});

test('irsdk-watch --simulate runs its own stand-in and removes it; without a block it says so', async () => {
  irsdk.stop();
  const once = await runCommand('irsdk-watch', ['--simulate', '--cars', '40', '--once', '--json']);
  assert.equal(once.code, 0, once.stderr);
  const { data } = JSON.parse(once.stdout);
  assertPositions(data.CarIdxPosition, 40);
  assert.equal(irsdk.getStatus().available, false, 'the stand-in is gone');

  const none = await runCommand('irsdk-watch', ['--once', '--json']);
  assert.equal(none.code, 1);
  assert.deepEqual(JSON.parse(none.stdout).data, {});
  assert.match(none.stderr, /shared memory not available/);
  irsdk.stop();
});

test('the live view, run until Ctrl-C, leaves nothing behind', { skip: !POSIX && 'signals are POSIX-only' }, async (t) => {
  irsdk.stop();
  const watch = startCommand('irsdk-watch', ['--simulate', '--interval', '50']);
  t.after(() => watch.stop());
  await waitFor(() => (watch.output().stdout.match(/Pos {2}# /g) ?? []).length >= 2, { what: 'two views' });
  watch.child.kill('SIGINT');
  const { code, stdout } = await watch.exited;
  assert.equal(code, 0);
  // Views until the first frame say so, rather than show a dash for every value.
  const views = stdout.split('\n\n').filter((view) => view.startsWith('irsdk-watch'));
  assert.match(views[0], /^irsdk-watch \(stand-in\) {2}connected, waiting for the first frame /);
  const first = views.findIndex((view) => /^irsdk-watch \(stand-in\) {2}connected {2}/.test(view));
  assert.ok(first > 0, stdout);
  for (const view of views.slice(0, first)) assert.doesNotMatch(view, /Speed/, view);
  for (const view of views.slice(first)) assert.match(view, /Speed \d+\.\d m\/s/, view);
  irsdk.stop();
  assert.equal(irsdk.getStatus().available, false);
});

test('the live view shows missing, null and odd values without failing', () => {
  const connected = { available: true, connected: true };
  const positions = Array(64).fill(0);
  positions[5] = 2;
  positions[9] = 1;
  const cases = [
    { status: { available: false, connected: false, message: 'IRSDK shared memory not available. Start iRacing.' }, snapshot: null, has: [/waiting for the simulator/], not: [/Car +Speed/] },
    { status: connected, snapshot: { timestamp: 0, data: {} }, has: [/ connected /, /Speed – /, /No positions yet/] },
    // No frame yet: nothing to show, and the head says why.
    { status: connected, snapshot: null, has: [/ connected, waiting for the first frame /], not: [/Speed/, /Pos/] },
    { status: { available: true, connected: false, message: 'iRacing not connected.' }, snapshot: null, has: [/not connected/], not: [/waiting for the first frame/, /Speed/] },
    { status: connected, snapshot: { timestamp: 0, data: { Speed: null, Gear: -1, RPM: NaN, SessionTime: Infinity } }, has: [/Speed – /, /Gear R/, /RPM NaN/, /Time Infinity/] },
    {
      status: { available: true, connected: false, message: 'iRacing not connected.' },
      snapshot: { timestamp: 0, data: { CarIdxPosition: positions, CarIdxLastLapTime: Array(64).fill(85.5), CarIdxOnPitRoad: Array(64).fill(true) } },
      has: [/not connected/, /\n Pos {2}# {5}Driver {18}In class/, /\n {3}1 {2}007 {3}Zoë Ünal .* 1:25\.500 .*PIT\n {3}2 {8}/],
    },
  ];
  const drivers = driversOf(parseSessionInfo('DriverInfo:\n  Drivers:\n  - CarIdx: 9\n    UserName: Zoë Ünal\n    CarNumber: "007"\n'));
  for (const { status, snapshot, has, not = [] } of cases) {
    const text = renderView({ status, snapshot, time: new Date(0), drivers }).join('\n');
    for (const pattern of has) assert.match(text, pattern);
    for (const pattern of not) assert.doesNotMatch(text, pattern);
  }
});

test('the player\'s row is marked, and shown when the player is not among the leaders', () => {
  const text = 'DriverInfo:\n  DriverCarIdx: 4\n  Drivers:\n  - CarIdx: 4\n    UserName: Jo Driver\n    CarNumber: "12"\n';
  const positions = Array(64).fill(0);
  [9, 5, 2, 7, 3, 11, 4].forEach((idx, i) => { positions[idx] = i + 1; });
  const snapshot = { timestamp: 0, data: { CarIdxPosition: positions } };
  const cases = [
    // rows, the session text, the rows' positions, the marked row
    [10, text, ['1', '2', '3', '4', '5', '6', '7'], /^> {2}7 {2}12 {4}Jo Driver /],
    [3, text, ['1', '2', '7'], /^> {2}7 {2}12 {4}Jo Driver /],
    [3, 'DriverInfo:\n  Drivers: []\n', ['1', '2', '3'], null],
    [3, 'WeekendInfo:\n  TrackName: x\n', ['1', '2', '3'], null],
  ];
  for (const [rows, session, order, mark] of cases) {
    const lines = renderView({ status: { available: true, connected: true }, snapshot, rows, drivers: driversOf(parseSessionInfo(session)) });
    const cars = lines.slice(lines.findIndex((line) => line.includes('In class')) + 1);
    assert.deepEqual(cars.map((line) => line.slice(1, 4).trim()), order, lines.join('\n'));
    const marked = cars.filter((line) => line.startsWith('>'));
    if (mark) assert.deepEqual(marked.map((line) => mark.test(line)), [true], lines.join('\n'));
    else assert.deepEqual(marked, [], lines.join('\n'));
  }
  assert.deepEqual(driversOf(null), { cars: new Map(), playerIdx: null });
});

test('names are fitted to their column by terminal width, wide characters taking two', () => {
  const cases = [
    ['Zoë Ünal', 10, 'Zoë Ünal  '],
    ['田中 翔', 10, '田中 翔   '],
    ['#7 田中 翔 レーシング', 10, '#7 田中 … '],
    ['김민준김민준', 6, '김민… '],
    ['e\u0301e\u0301 accents', 5, 'e\u0301e\u0301 a…'],
    ['🏁🏁🏁🏁🏁🏁', 6, '🏁🏁… '],
    ['abcdefghijkl', 10, 'abcdefghi…'],
    ['', 3, '   '],
  ];
  for (const [text, width, expected] of cases) {
    assert.equal(fit(text, width), expected, text);
    assert.equal(stringWidth(fit(text, width)), width, text);
  }
  // In the view, the columns after the name line up whatever the script.
  const positions = Array(64).fill(0);
  const names = ['田中 翔', 'Алексей Смирнов', '김민준 레이싱 팀의 아주 긴 이름', 'Zoë Ünal'];
  names.forEach((_, idx) => { positions[idx] = idx + 1; });
  const drivers = { cars: new Map(names.map((name, idx) => [idx, { number: String(idx + 10), name }])), playerIdx: null };
  const lines = renderView({ status: { available: true, connected: true }, snapshot: { timestamp: 0, data: { CarIdxPosition: positions } }, drivers });
  const rows = lines.filter((line) => /^ +\d+ +\d+ /.test(line));
  assert.equal(rows.length, names.length);
  assert.equal(new Set(rows.map((row) => stringWidth(row))).size, 1, rows.join('\n'));
});
