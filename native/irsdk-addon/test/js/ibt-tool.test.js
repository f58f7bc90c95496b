'use strict';
// irsdk-ibt: the summary with its lap table, the CSV export and the
// catalogue of a telemetry file, and the exit codes for bad input.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');

const { runCommand, commandPath } = require('./processes');
const { writeTelemetryFile } = require('./fixtures/ibt-file');
const { createLapTimer } = require('../../lib/ibt/laps');
const { floatText } = require('../../lib/ibt/csv');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-ibt-tool-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));
let files = 0;
const tempFile = () => path.join(directory, `${files++}.ibt`);

const SESSION_INFO = [
  'WeekendInfo:',
  ' TrackName: spa up',
  ' TrackDisplayName: Circuit de Spa-Francorchamps',
  ' TrackConfigName: Grand Prix Pits',
  'DriverInfo:',
  ' DriverCarIdx: 1',
  ' Drivers:',
  ' - CarIdx: 0',
  '   UserName: Someone Else',
  '   CarScreenName: Other Car',
  ' - CarIdx: 1',
  '   UserName: Jo Driver',
  '   CarScreenName: Porsche 911 GT3 R',
  '',
].join('\n');

const VARIABLES = [
  { name: 'SessionTime', type: 'double', unit: 's', description: 'Seconds since the session began' },
  { name: 'Lap', type: 'int', description: 'Lap the car is on' },
  { name: 'LapCurrentLapTime', type: 'float', unit: 's' },
  { name: 'Speed', type: 'float', unit: 'm/s' },
  { name: 'CarIdxLap', type: 'int', count: 3 },
  { name: 'OnPitRoad', type: 'bool' },
];
// 200 s at 4 Hz. The file starts 10 s into lap 3 (which began at 190);
// lap 4 begins at 280.25, lap 5 at 371 and is still running at the end.
const LAP_STARTS = [[3, 190], [4, 280.25], [5, 371]];
function lapSamples() {
  return Array.from({ length: 801 }, (_, i) => {
    const t = 200 + i / 4;
    const [lap, start] = LAP_STARTS.findLast(([, s]) => s <= t);
    return [t, lap, t - start, 0.1, [lap, lap - 1, -1], i % 3 === 0];
  });
}
const lapFile = tempFile();
writeTelemetryFile(lapFile, { tickRate: 4, variables: VARIABLES, samples: lapSamples(), sessionInfo: SESSION_INFO, startDate: 1766400000 });

test('summary: track, car, driver, start, duration and the laps with their times', async () => {
  const { code, stdout, stderr } = await runCommand('irsdk-ibt', ['summary', lapFile]);
  assert.equal(code, 0, stderr);
  assert.deepEqual(stdout.split('\n'), [
    'Track     Circuit de Spa-Francorchamps – Grand Prix Pits',
    'Car       Porsche 911 GT3 R',
    'Driver    Jo Driver',
    'Start     2025-12-22 10:40:00 UTC, session time 0:03:20.0',
    'Duration  0:03:20.0 (801 samples at 4 Hz)',
    '',
    ' Lap       Time',
    '   3   1:30.250  best',
    '   4   1:30.750',
    '   5   0:29.000  (incomplete)',
    '',
  ]);
});

test('lap times: from the line crossings, complete only when the next lap follows', () => {
  const cases = [
    {
      what: 'a file that starts mid-lap times that lap from its crossing',
      samples: [[1, 5, 105], [1, 6, 106], [2, 0.5, 107], [2, 1.5, 108], [3, 0, 108.5]],
      laps: [{ lap: 1, time: 6.5, complete: true }, { lap: 2, time: 2, complete: true }, { lap: 3, time: 0, complete: false }],
    },
    {
      what: 'without LapCurrentLapTime the first SessionTime of a lap starts it',
      samples: [[1, undefined, 10], [1, undefined, 11], [2, undefined, 12.5], [2, undefined, 14]],
      laps: [{ lap: 1, time: 2.5, complete: true }, { lap: 2, time: 1.5, complete: false }],
    },
    {
      what: 'a lap followed by an earlier one (a reset) is not complete',
      samples: [[4, 0, 50], [4, 3, 53], [2, 0, 60], [3, 0, 70]],
      laps: [{ lap: 4, time: 3, complete: false }, { lap: 2, time: 10, complete: true }, { lap: 3, time: 0, complete: false }],
    },
    {
      what: 'samples without a Lap or a usable SessionTime are passed over',
      samples: [[undefined, 0, 1], [1, 0, NaN], [1, -1, 5], [1, 0.5, 5.5]],
      laps: [{ lap: 1, time: 0.5, complete: false }],
    },
  ];
  for (const { what, samples, laps } of cases) {
    const timer = createLapTimer();
    for (const [Lap, LapCurrentLapTime, SessionTime] of samples) timer.add({ Lap, LapCurrentLapTime, SessionTime });
    assert.deepEqual(timer.laps(), laps, what);
  }
});

test('summary: the stand-in\'s session text and a file without laps', async () => {
  const file = tempFile();
  const text = 'Weekend:\n TrackDisplayName: Test Ring\nDrivers:\n PlayerCarIdx: 0\n List:\n - CarIdx: 0\n   UserName: Ann\n   CarScreenName: Kart\n';
  writeTelemetryFile(file, { tickRate: 60, variables: [{ name: 'Speed', type: 'float' }], samples: [[1], [2], [3]], sessionInfo: text });
  const { code, stdout } = await runCommand('irsdk-ibt', ['summary', file]);
  assert.equal(code, 0);
  assert.match(stdout, /^Track {5}Test Ring\nCar {7}Kart\nDriver {4}Ann\n/);
  assert.match(stdout, /Duration {2}0:00:00\.1 \(3 samples at 60 Hz\)/);
  assert.match(stdout, /No laps: the file has no Lap variable\./);
});

test('csv: a header, one line per sample, arrays by element, only the laps asked for', async () => {
  const { code, stdout, stderr } = await runCommand('irsdk-ibt', ['csv', lapFile, '--vars', 'SessionTime,Speed,CarIdxLap,OnPitRoad', '--laps', '5']);
  assert.equal(code, 0, stderr);
  const lines = stdout.trimEnd().split('\n');
  assert.equal(lines[0], 'SessionTime,Speed,CarIdxLap[0],CarIdxLap[1],CarIdxLap[2],OnPitRoad');
  const rows = lapSamples().filter(([, lap]) => lap === 5);
  assert.equal(lines.length, 1 + rows.length);
  assert.equal(lines[1], '371,0.1,5,4,-1,true');
  rows.forEach(([t, , , , , pit], i) => assert.equal(lines[1 + i], `${t},0.1,5,4,-1,${pit}`));

  const all = await runCommand('irsdk-ibt', ['csv', lapFile, '--vars', 'Lap', '--laps', '3-4']);
  assert.deepEqual([...new Set(all.stdout.trimEnd().split('\n').slice(1))], ['3', '4']);
});

test('csv: a float is written with the fewest digits that read back as the same float', () => {
  const cases = [
    [0.1, '0.1'], [1 / 3, '0.33333334'], [16777216, '16777216'], [16777217, '16777216'],
    [-2.5, '-2.5'], [1e-45, '1e-45'], [3.4028234663852886e38, '3.4028235e+38'], [NaN, 'NaN'], [-Infinity, '-Infinity'],
  ];
  for (const [value, text] of cases) assert.equal(floatText(Math.fround(value)), text, `${value}`);
  // Any float reads back from its text, which has at most nine digits.
  const bits = new Uint32Array(1);
  const float = new Float32Array(bits.buffer);
  for (let i = 0; i < 20000; i++) {
    bits[0] = (i * 2654435761) >>> 0;
    if (!Number.isFinite(float[0])) continue;
    const text = floatText(float[0]);
    assert.ok(Object.is(Math.fround(Number(text)), float[0]), `${float[0]} as ${text}`);
    const digits = text.replace(/^-|e.*$|\./g, '').replace(/^0+|0+$/g, '');
    assert.ok(digits.length <= 9, text);
  }
});

test('vars: the catalogue with types, counts, units and descriptions', async () => {
  const { code, stdout } = await runCommand('irsdk-ibt', ['vars', lapFile]);
  assert.equal(code, 0);
  const lines = stdout.split('\n');
  assert.match(lines[0], /^Name +Type +Count +Unit +Description$/);
  assert.match(lines[2], /^SessionTime +double +1 +s +Seconds since the session began$/);
  assert.match(lines[6], /^CarIdxLap +int +3\s*$/);
  assert.ok(stdout.includes('6 variables'));
});

test('bad command lines exit 2, damaged files 3, files that cannot be opened 4, each with the reason', async () => {
  const cut = tempFile();
  fs.writeFileSync(cut, fs.readFileSync(lapFile).subarray(0, 500));
  const cases = [
    { args: [], code: 2, error: /a command is needed/ },
    { args: ['plot', lapFile], code: 2, error: /unknown command plot/ },
    { args: ['summary'], code: 2, error: /summary needs a FILE/ },
    { args: ['csv', lapFile], code: 2, error: /csv needs --vars/ },
    { args: ['csv', lapFile, '--vars', 'Lap', '--laps', '5-3'], code: 2, error: /--laps needs N or N-M, not "5-3"/ },
    { args: ['summary', lapFile, '--vars', 'Lap'], code: 2, error: /--vars is for csv/ },
    { args: ['csv', lapFile, '--vars', 'Lap,Nowhere'], code: 2, error: /no variable "Nowhere" in .*irsdk-ibt vars FILE lists/ },
    { args: ['summary', cut], code: 3, error: /variable table \(6 records at byte 144\) does not lie within bytes 144 to 500 of the file/ },
    { args: ['vars', path.join(directory, 'absent.ibt')], code: 4, error: /absent\.ibt: cannot be opened/ },
    // A name without .ibt is a recording's, by the registry's rule.
    { args: ['summary', directory], code: 4, error: /is a directory, not a recording/ },
  ];
  // No case publishes anything: they run side by side.
  const results = await Promise.all(cases.map(({ args }) => runCommand('irsdk-ibt', args)));
  for (const [i, { args, code, error }] of cases.entries()) {
    const result = results[i];
    assert.equal(result.code, code, `${args.join(' ')}: ${result.stderr}`);
    assert.match(result.stderr, error, args.join(' '));
    assert.equal(result.stdout, '', args.join(' '));
  }
});

test('csv: a reader that stops early (head) ends the export quietly', { skip: process.platform === 'win32' && 'pipes close differently on Windows' }, async () => {
  const child = spawn(process.execPath, [commandPath('irsdk-ibt'), 'csv', lapFile, '--vars', 'SessionTime,CarIdxLap'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (text) => { stderr += text; });
  child.stdout.once('data', () => child.stdout.destroy());
  const code = await new Promise((resolve) => child.on('close', resolve));
  assert.equal(code, 0, stderr);
  assert.equal(stderr, '');
});
