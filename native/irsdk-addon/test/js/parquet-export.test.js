'use strict';
// irsdk-ibt export --parquet, read back with DuckDB as a user reads it: the
// folders by track and car, a row per sample and a column per variable, the
// session's facts, and the README's best-lap query against the lap times
// of the same files; names made safe for a path; a damaged file.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const zlib = require('node:zlib');
const path = require('node:path');

const { runCommand } = require('./processes');
const { readmeExamples } = require('./readme-examples');
const { writeStandInFile, scratch, LAP_VARIABLES } = require('./fixtures/stand-in-laps');
const { FORMATS, formatOf } = require('../../lib/formats');
const { decodeFrame } = require('../../lib/frame');
const { readLaps } = require('../../lib/laps');
const { lapTime } = require('../../lib/time-text');
const { pathSegment, MISSING } = require('../../lib/analysis/partition');
const { BATCH_ROWS } = require('../../lib/analysis/parquet-export');

// DuckDB is a development dependency: a packed copy of the package (the
// Windows leg) has none, and reads nothing back.
let DuckDBInstance = null;
try {
  ({ DuckDBInstance } = require('@duckdb/node-api'));
} catch {
  DuckDBInstance = null;
}
const noDuckDB = DuckDBInstance === null && '@duckdb/node-api (a development dependency) is not installed';

const TRACK = 'Lakeside Motorpark – Grand Prix';

// Three drivers in two cars, in both formats; the last long enough for
// more than one row group.
const SOURCES = [
  { name: 'monday.ibt', playerIdx: 3, seconds: 280 },
  { name: 'tuesday.ndjson.gz', playerIdx: 0, seconds: 200 },
  { name: 'wednesday.ibt', playerIdx: 1, seconds: 2400, hz: 30 },
];

async function duckdb(t) {
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  t.after(() => { connection.closeSync(); instance.closeSync(); });
  return async (sql) => (await connection.runAndReadAll(sql)).getRowObjectsJson();
}

// Every sample of FILE decoded: [{ name: value }].
async function samples(file, names) {
  const rows = [];
  let layout = null;
  for await (const record of formatOf(file).read(file)) {
    if (record.type === 'catalogue') layout = record;
    else if (record.type === 'frame') rows.push(decodeFrame(layout, record.bytes, names));
  }
  return rows;
}

const sqlText = (text) => `'${text.replaceAll("'", "''")}'`;

test('the export of a season reads back in DuckDB', { skip: noDuckDB }, async (t) => {
  const dir = scratch(t, 'irsdk parquet ');
  const files = [];
  for (const source of SOURCES) files.push(await writeStandInFile(path.join(dir, source.name), source));
  const out = path.join(dir, 'laps');
  const result = await runCommand('irsdk-ibt', ['export', '--parquet', ...files.map((f) => f.file), '--out', out]);
  assert.equal(result.code, 0, result.stderr);
  const query = await duckdb(t);
  await query(`SET file_search_path = ${sqlText(dir)}`);
  const all = "read_parquet('laps/**/*.parquet', hive_partitioning = true)";

  await t.test('one folder per track and car, named by them, one file per source', async () => {
    const written = result.stdout.trim().split('\n').map((line) => line.split('  ')[0]);
    assert.equal(written.length, files.length, result.stdout);
    for (const [i, file] of files.entries()) {
      const folder = path.join(out, `track=${pathSegment(TRACK)}`, `car=${pathSegment(file.car)}`);
      assert.equal(written[i], path.join(folder, `${path.basename(file.file).split('.')[0]}.parquet`));
      assert.ok(fs.existsSync(written[i]), written[i]);
    }
    assert.deepEqual(fs.readdirSync(out).filter((name) => name.endsWith('.partial')), []);
  });

  await t.test('the facts of each file, its samples and its variables as columns', async () => {
    const rows = await query(`SELECT track, car, driver, source_file, session_type, count(*) AS n FROM ${all} GROUP BY ALL ORDER BY source_file`);
    const expected = files.map((file, i) => ({
      track: TRACK, car: file.car, driver: file.driver, source_file: path.basename(file.file), session_type: 'Race',
      n: String(Math.round(SOURCES[i].seconds * 30)),
    })).sort((a, b) => a.source_file.localeCompare(b.source_file));
    assert.deepEqual(rows, expected);
    assert.ok(new Set(files.map((f) => f.car)).size > 1 && new Set(files.map((f) => f.driver)).size === files.length, 'drivers and cars differ');

    const columns = await query(`SELECT column_name, column_type FROM (DESCRIBE SELECT * FROM ${all})`);
    const types = Object.fromEntries(columns.map((c) => [c.column_name, c.column_type]));
    for (const name of LAP_VARIABLES) assert.ok(Object.hasOwn(types, name), `column ${name}`);
    assert.deepEqual(
      ['Speed', 'SessionTime', 'Lap', 'OnPitRoad', 'SessionFlags', 'CarIdxLap'].map((name) => types[name]),
      ['FLOAT', 'DOUBLE', 'INTEGER', 'BOOLEAN', 'UINTEGER', 'INTEGER[]'],
    );
  });

  await t.test('every value as the file holds it, arrays as lists, from either format', async () => {
    const names = ['SessionTime', 'Speed', 'Lap', 'OnPitRoad', 'SessionFlags', 'CarIdxLap'];
    for (const { file } of files.slice(0, 2)) {
      const expected = await samples(file, names);
      const rows = await query(`SELECT ${names.join(', ')} FROM ${all} WHERE source_file = ${sqlText(path.basename(file))} ORDER BY SessionTime`);
      assert.equal(rows.length, expected.length);
      // Float32 values read back as doubles of the same value.
      const same = (row, sample) => names.every((name) => JSON.stringify(row[name]) === JSON.stringify(sample[name]));
      const differing = rows.findIndex((row, i) => !same(row, expected[i]));
      assert.equal(differing, -1, `${file} sample ${differing}: ${JSON.stringify(rows[differing])} against ${JSON.stringify(expected[differing])}`);
      assert.ok(expected.some((s) => s.SessionFlags > 2 ** 31), 'a bitField with its top bit set');
    }
  });

  await t.test('a long file in row groups of its own, so it streams', async () => {
    const name = path.join(out, `track=${pathSegment(TRACK)}`, `car=${pathSegment(files[2].car)}`, 'wednesday.parquet');
    const groups = await query(`SELECT count(DISTINCT row_group_id) AS groups, max(row_group_num_rows) AS largest FROM parquet_metadata(${sqlText(name)})`);
    assert.deepEqual(groups, [{ groups: String(Math.ceil((SOURCES[2].seconds * 30) / BATCH_ROWS)), largest: String(BATCH_ROWS) }]);
  });

  await t.test('the README\'s best lap per driver equals irsdk-ibt laps and the lap model\'s best lap', async () => {
    const readme = readmeExamples(['sql']).flatMap(({ blocks }) => blocks).find((block) => block.code.includes("read_parquet('laps/"));
    assert.ok(readme, 'the README holds the DuckDB query');
    const best = await query(readme.code);
    const expected = [];
    for (const file of files) {
      const { laps, best: lap } = await readLaps(file.file);
      // The run from the grid is complete but not whole, and quicker than
      // any lap: a query that took it would fail here.
      assert.ok(laps.some((l) => l.complete && !l.whole && l.time < lap.time), `${file.file} starts from the grid`);
      expected.push({ driver: file.driver, car: file.car, best_lap: lap.time });
    }
    expected.sort((a, b) => a.best_lap - b.best_lap);
    assert.deepEqual(best, expected);
    // And as irsdk-ibt laps prints it, to the millisecond.
    for (const file of files) {
      const printed = await runCommand('irsdk-ibt', ['laps', file.file]);
      assert.equal(printed.code, 0, printed.stderr);
      const line = /^Best {6}lap \d+, (\S+)$/m.exec(printed.stdout);
      assert.ok(line, printed.stdout);
      assert.equal(lapTime(best.find((row) => row.driver === file.driver).best_lap), line[1], file.file);
    }
  });
});

test('a value becomes one path segment that stays in its folder', () => {
  const cases = [
    ['Spa-Francorchamps', 'Spa-Francorchamps'],
    ['Falcon GT3 R: Evo', 'Falcon GT3 R%3A Evo'],
    ['../../etc', '..%2F..%2Fetc'],
    ['..', '%2E%2E'],
    ['.', '%2E'],
    ['a/b\\c', 'a%2Fb%5Cc'],
    ['x=y', 'x%3Dy'],
    ['100%', '100%25'],
    ['Zoë – Ü', 'Zoë %E2%80%93 Ü'],
    ['nul\u0000here', 'nul%00here'],
    ['', MISSING],
    [null, MISSING],
  ];
  for (const [value, segment] of cases) assert.equal(pathSegment(value), segment, JSON.stringify(value));
  for (const value of ['a'.repeat(400), `${'ü'.repeat(150)}/x`, '%'.repeat(200)]) {
    const segment = pathSegment(value);
    assert.ok(Buffer.byteLength(segment) <= 160 && !/[/\\\0]/.test(segment), segment);
    assert.notEqual(segment, pathSegment(`${value}b`), 'two long names in two folders');
    assert.equal(decodeURIComponent(segment.split('~')[0]).length > 0, true);
  }
});

test('a damaged file stops the export with its reason and leaves no cut file', async (t) => {
  const dir = scratch(t);
  const good = await writeStandInFile(path.join(dir, 'good.ibt'), { seconds: 10 });
  // A recording whose tenth line is no JSON, and one cut short (whose
  // whole lines are exported, as a replay plays them).
  const damaged = path.join(dir, 'damaged.ndjson.gz');
  await writeStandInFile(damaged, { seconds: 10 });
  const lines = zlib.gunzipSync(fs.readFileSync(damaged)).toString('utf8').split('\n');
  fs.writeFileSync(damaged, zlib.gzipSync(lines.map((line, i) => (i === 9 ? line.slice(0, 20) : line)).join('\n')));
  const cut = path.join(dir, 'cut.ndjson.gz');
  fs.writeFileSync(cut, zlib.gzipSync(lines.slice(0, -2).join('\n')));
  const foreign = path.join(dir, 'foreign.ibt');
  fs.writeFileSync(foreign, 'not a telemetry file');
  const cases = [
    { args: [good.file, foreign], code: 3, reason: /foreign\.ibt: too short/, wrote: 1 },
    { args: [damaged], code: 3, reason: /damaged\.ndjson\.gz.*line 10/, wrote: 0 },
    { args: [cut], code: 0, reason: /cut\.ndjson\.gz is cut short/, wrote: 1 },
    { args: [path.join(dir, 'missing.ibt')], code: 4, reason: /missing\.ibt/, wrote: 0 },
  ];
  for (const { args, code, reason, wrote } of cases) {
    const out = path.join(dir, `out-${path.basename(args.at(-1))}`);
    const result = await runCommand('irsdk-ibt', ['export', '--parquet', ...args, '--out', out]);
    assert.equal(result.code, code, result.stderr);
    assert.match(result.stderr, reason);
    const left = fs.existsSync(out) ? fs.readdirSync(out, { recursive: true }).filter((name) => /\.parquet/.test(name)) : [];
    assert.deepEqual(left.filter((name) => name.endsWith('.partial')), [], 'no cut file');
    assert.equal(left.length, wrote, left.join(', '));
  }
});

test('export takes --parquet, --out and a FILE, and the other commands refuse them', async () => {
  const cases = [
    [['export', '--out', 'x', 'a.ibt'], /needs --parquet/],
    [['export', '--parquet', 'a.ibt'], /needs --out DIR/],
    [['export', '--parquet', '--out', 'x'], /needs a FILE/],
    [['summary', 'a.ibt', '--out', 'x'], /--out is for .*export/],
    [['export', '--parquet', '--csv', '--out', 'x', 'a.ibt'], /--csv is for compare/],
  ];
  for (const [args, message] of cases) {
    const result = await runCommand('irsdk-ibt', args);
    assert.equal(result.code, 2, args.join(' '));
    assert.match(result.stderr, message);
  }
});

// The registry's two formats, so a new one is not left out of the export.
test('the export reads every format of the registry', () => {
  assert.deepEqual(Object.keys(FORMATS).sort(), ['ibt', 'recording']);
});
