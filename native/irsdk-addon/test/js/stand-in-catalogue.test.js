'use strict';
// The stand-in's catalogue against the simulator's variables: the names a
// timing page or overlay reads, with their types and counts; no names the
// simulator does not have, unless marked as the stand-in's own and listed
// in the README.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { catalogue, STAND_IN_MARK } = require('../../lib/sim/catalogue');
const { DESCRIPTION_WIDTH } = require('../../lib/block-layout');
const { SNAPSHOT_NAMES } = require('../../lib/snapshot-names');
const { readmeExamples } = require('./readme-examples');
const { packageRoot } = require('./helpers');

const byName = new Map(catalogue.map((entry) => [entry.name, entry]));
const isOwn = (entry) => entry.description.startsWith(STAND_IN_MARK);

const LAP_DELTAS = ['BestLap', 'OptimalLap', 'SessionBestLap', 'SessionOptimalLap'].flatMap((reference) => [
  [`LapDeltaTo${reference}`, 'float', 1], [`LapDeltaTo${reference}_OK`, 'bool', 1], [`LapDeltaTo${reference}_DD`, 'float', 1],
]);

// The simulator's variables as [name, type, count]; a type of null where
// only the name is known.
const SIMULATOR_VARIABLES = [
  // What timing pages are built from.
  ['CarIdxF2Time', 'float', 64], ['CarIdxEstTime', 'float', 64], ['CarIdxPosition', 'int', 64],
  ['CarIdxClassPosition', 'int', 64], ['CarIdxLapCompleted', 'int', 64], ['CarIdxLapDistPct', 'float', 64],
  ['CarIdxOnPitRoad', 'bool', 64], ['CarIdxTrackSurface', 'int', 64], ['CarIdxLastLapTime', 'float', 64],
  ['CarIdxBestLapTime', 'float', 64], ['CarIdxClass', null, 64],
  // Flags, the session's state and the spotter.
  ['SessionFlags', 'bitField', 1], ['CarIdxSessionFlags', 'bitField', 64], ['SessionState', 'int', 1],
  ['CarLeftRight', 'int', 1],
  // The session's number (its entry in SessionInfo.Sessions) and the player's laps.
  ['SessionNum', 'int', 1], ['LapCompleted', 'int', 1],
  ...LAP_DELTAS,
  // In-car adjustments.
  ['dcBrakeBias', null, 1], ['dcABS', null, 1], ['dcTractionControl', null, 1],
];

// Names the simulator publishes by the package's own documentation: the
// snapshot's nineteen, the dashboard inputs, the variables the commands
// change, those the overlay pages read as the simulator's, and the lap
// distance the lap tools take.
const DOCUMENTED_NAMES = [
  ...SNAPSHOT_NAMES,
  'Throttle', 'Brake', 'Clutch', 'SteeringWheelAngle', 'LapDistPct', 'LapCurrentLapTime', 'LapLastLapTime',
  'LapBestLapTime', 'PlayerCarIdx', 'FuelLevelPct', 'OnPitRoad',
  'CamCarIdx', 'CamGroupNumber', 'CamCameraNumber', 'CamCameraState', 'ReplayPlaySpeed', 'ReplayPlaySlowMotion',
  'ReplayFrameNum', 'ReplayFrameNumEnd', 'IsReplayPlaying', 'PitSvFlags', 'PitSvFuel', 'PitSvLFP', 'PitSvRFP',
  'PitSvLRP', 'PitSvRRP', 'PitSvTireCompound', 'IsDiskLoggingEnabled', 'IsDiskLoggingActive',
  'ShiftIndicatorPct', 'SessionLapsRemain', 'DisplayUnits', 'Yaw', 'LapDist',
];

// Names the simulator does not have, and the stand-in's earlier spellings
// of names it has.
const NOT_THE_SIMULATORS = [
  'CarIdxGapToLeader', 'CarIdxLapDeltaToLeader', 'CarIdxPitStops', 'CarIdxInPitStall', 'CarIdxFinished',
  'LapDeltaToBestLapOk', 'LapDeltaToSessionBest', 'LapDeltaToSessionBestOk', 'LapDeltaToOptimal', 'LapDeltaToOptimalOk',
  'BrakeBias', 'AbsSetting', 'TractionControl', 'EngineMap', 'AntiRollFront', 'AntiRollRear', 'ThrottleShape',
];

test('the simulator\'s variables are there with their types and counts, under its names', () => {
  for (const [name, type, count] of SIMULATOR_VARIABLES) {
    const entry = byName.get(name);
    assert.ok(entry, `${name} is missing`);
    if (type !== null) assert.equal(entry.type, type, name);
    assert.equal(entry.count, count, name);
    assert.ok(!isOwn(entry), `${name} is the simulator's, not marked as the stand-in's`);
  }
  for (const name of DOCUMENTED_NAMES) assert.ok(byName.has(name) && !isOwn(byName.get(name)), name);
  for (const name of NOT_THE_SIMULATORS) assert.ok(!byName.has(name), `${name} is published`);
  assert.equal(byName.size, catalogue.length, 'names are unique');
});

// The names in the README's table of the stand-in's own variables.
function readmeOwnNames(text) {
  const start = text.indexOf('#### The stand-in\'s own variables');
  assert.ok(start >= 0, 'the README has a table of the stand-in\'s own variables');
  const rows = text.slice(start).split('\n').slice(1);
  const table = rows.slice(rows.findIndex((line) => line.startsWith('|')));
  const lines = table.slice(0, table.findIndex((line) => !line.startsWith('|')));
  return lines.slice(2).flatMap((line) => [...line.split('|')[2].matchAll(/`([^`]+)`/g)].map((m) => m[1]));
}

test('every other variable is marked as the stand-in\'s own and listed in the README', (t) => {
  const known = new Set([...SIMULATOR_VARIABLES.map(([name]) => name), ...DOCUMENTED_NAMES]);
  const own = catalogue.filter(isOwn).map((entry) => entry.name);
  for (const entry of catalogue) {
    assert.ok(known.has(entry.name) || isOwn(entry), `${entry.name} is not the simulator's and not marked as the stand-in's`);
    assert.ok(Buffer.byteLength(entry.description) < DESCRIPTION_WIDTH, `${entry.name}'s description fits with its zero byte`);
  }
  const readme = readmeExamples([]).find(({ name }) => name === 'README.md');
  // A packed copy (the Windows leg) has no repository README; a clone must.
  if (!readme) {
    assert.ok(!fs.existsSync(path.join(packageRoot, '..', '..', '.git')), 'the repository README is missing from the clone');
    return t.skip('no repository README here');
  }
  const listed = readmeOwnNames(fs.readFileSync(readme.file, 'utf8'));
  assert.equal(new Set(listed).size, listed.length, 'each listed once');
  assert.deepEqual([...listed].sort(), [...own].sort());
});

test('no overlay page or command reads one of the stand-in\'s own variables', () => {
  const own = catalogue.filter(isOwn).map((entry) => entry.name);
  // Read with a fallback where missing: the pages work without them.
  const optional = new Set(['SteeringWheelAngleMax']);
  const sources = [
    ...fs.readdirSync(path.join(packageRoot, 'lib', 'serve', 'pages')).map((file) => path.join('lib', 'serve', 'pages', file)),
    ...fs.readdirSync(path.join(packageRoot, 'lib', 'cli')).map((file) => path.join('lib', 'cli', file)),
    ...fs.readdirSync(path.join(packageRoot, 'bin')).map((file) => path.join('bin', file)),
    path.join('lib', 'serve', 'mqtt-relay.js'),
    // What the server feeds the pages with.
    path.join('lib', 'serve', 'race-feed.js'),
    path.join('lib', 'serve', 'track-map.js'),
  ].filter((file) => /\.js$/.test(file));
  for (const file of sources) {
    const text = fs.readFileSync(path.join(packageRoot, file), 'utf8');
    for (const name of own) {
      if (!optional.has(name)) assert.ok(!new RegExp(`\\b${name}\\b`).test(text), `${file} reads ${name}`);
    }
  }
});
