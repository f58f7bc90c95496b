'use strict';
// irsdk-ibt export --parquet: telemetry files of either format (read
// through the formats registry) as Parquet, one row per sample, one column
// per variable, with the session's facts beside them, in Hive-style folders
// by track and car. A file is read once, front to back, and written a row
// group at a time, so its size does not bound the memory it takes.

const fs = require('node:fs');
const path = require('node:path');
const { formatOf } = require('../formats');
const { TelemetryFileError } = require('../file-error');
const { variableColumns, parquetSchema, createBatch } = require('./parquet-columns');
const { partitionPath, pathSegment } = require('./partition');
const { factsOf } = require('./session-facts');

// Rows of one row group: about 2 MB for twenty variables.
const BATCH_ROWS = 1 << 16;
// Bytes gathered before they go to the file.
const WRITE_BYTES = 1 << 20;
// The text columns in front of the variables. The track and the car are
// columns of the folders (as Hive, Spark and DuckDB partition a data set),
// not of the files: a reader that finds a column in both refuses it (Spark)
// or must pick one.
const FACT_COLUMNS = ['driver', 'session_type', 'source_file'];
const PARTITION_COLUMNS = ['track', 'car'];

// The library is an ES module: loaded once, at the first export.
let library = null;
const parquetLibrary = () => (library ??= import('hyparquet-writer'));

// A writer for the library that sends its bytes to an open file as they
// pass WRITE_BYTES, keeping the library's running `offset`.
function fileSink(ByteWriter, fd) {
  const sink = new ByteWriter(WRITE_BYTES * 2);
  const grow = sink.ensure.bind(sink);
  const flush = () => {
    let done = 0;
    while (done < sink.index) done += fs.writeSync(fd, new Uint8Array(sink.buffer, done, sink.index - done));
    sink.index = 0;
  };
  sink.ensure = (size) => {
    if (sink.index > WRITE_BYTES) flush();
    grow(size);
  };
  sink.finish = flush;
  return sink;
}

// One Parquet file being written: the rows of one layout of one source.
// It is written under a temporary name and renamed when whole, so a folder
// never holds a cut file for a query to trip on.
function openPart(lib, target, { layout, facts, source }) {
  const columns = variableColumns(layout, [...FACT_COLUMNS, ...PARTITION_COLUMNS]);
  const sessionNum = columns.find((c) => c.name === 'SessionNum' && c.type === 'int' && c.count === 1);
  const partial = `${target}.partial`;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  const fd = fs.openSync(partial, 'w');
  const writer = new lib.ParquetWriter({
    writer: fileSink(lib.ByteWriter, fd),
    schema: parquetSchema(columns, FACT_COLUMNS),
    createdBy: 'irsdk-addon',
  });
  const batch = createBatch(columns, BATCH_ROWS);
  const sessionTypes = new Array(BATCH_ROWS);
  const sourceName = path.basename(source);
  let rows = 0;
  let current = facts;

  function flushRows() {
    const n = batch.rows;
    if (n === 0) return;
    const same = (value) => new Array(n).fill(value);
    writer.write({
      columnData: [
        { name: 'driver', data: same(facts.driver) },
        { name: 'session_type', data: n === BATCH_ROWS ? sessionTypes : sessionTypes.slice(0, n) },
        { name: 'source_file', data: same(sourceName) },
        ...batch.columnData(),
      ],
      rowGroupSize: BATCH_ROWS,
    });
    rows += n;
    batch.clear();
  }

  return {
    target,
    get rows() { return rows + batch.rows; },
    // Facts of a newer session text: the session type follows it; the
    // folder (track and car) and the driver are the part's first.
    session(next) { current = next; },
    add(bytes) {
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      sessionTypes[batch.rows] = current.sessionType(sessionNum && view.getInt32(sessionNum.offset, true));
      batch.add(view);
      if (batch.full) flushRows();
    },
    close() {
      try {
        flushRows();
        writer.finish();
      } finally {
        fs.closeSync(fd);
      }
      fs.renameSync(partial, target);
    },
    abandon() {
      try { fs.closeSync(fd); } catch { /* closed already */ }
      fs.rmSync(partial, { force: true });
    },
  };
}

const sameLayout = (a, b) => a.bufferLength === b.bufferLength && JSON.stringify(a.variables) === JSON.stringify(b.variables);

// Writes SOURCE under OUT; `names` is the set of files this export has
// written, so two sources of one name in one folder both stay. Resolves to
// the parts written, [{ path, rows }].
async function exportFile(lib, source, out, names, notice) {
  const stem = pathSegment(path.basename(source).replace(/\.(ibt|ndjson\.gz|ndjson|gz)$/i, ''));
  const targetOf = (facts) => {
    const base = path.join(out, ...partitionPath(facts).split('/'), stem);
    let target = `${base}.parquet`;
    for (let n = 2; names.has(target); n++) target = `${base}-${n}.parquet`;
    names.add(target);
    return target;
  };
  const written = [];
  let layout = null;
  let facts = factsOf('');
  let part = null;
  const closePart = () => {
    if (part === null) return;
    const done = part;
    part = null;
    done.close();
    written.push({ path: done.target, rows: done.rows });
  };
  try {
    for await (const record of formatOf(source).read(source)) {
      if (record.type === 'header' && record.format !== 'ibt' && record.version < 2) {
        throw new TelemetryFileError(source, 'is a recording of version 1 (values, not data buffers): record it again with irsdk-record to export it');
      } else if (record.type === 'catalogue') {
        if (part !== null && !sameLayout(layout, record)) closePart();
        layout = record;
      } else if (record.type === 'session') {
        facts = factsOf(record.text);
        part?.session(facts);
      } else if (record.type === 'frame') {
        part ??= openPart(lib, targetOf(facts), { layout, facts, source });
        part.add(record.bytes);
      } else if (record.type === 'cut') {
        notice(`${source} is cut short after line ${record.line} (a recording that was not closed); its whole lines are exported`);
      }
    }
    closePart();
  } catch (error) {
    part?.abandon();
    throw error;
  }
  return written;
}

// Exports FILES into the folder OUT; resolves to [{ source, path, rows }]
// for every Parquet file written, each also given to `done` as it is
// written; `notice(text)` hears of a recording cut short. A file that
// cannot be read rejects with its TelemetryFileError; the files written
// before it stay.
async function exportParquet(files, out, { done = () => {}, notice = () => {} } = {}) {
  const lib = await parquetLibrary();
  const names = new Set();
  const results = [];
  for (const source of files) {
    for (const part of await exportFile(lib, source, out, names, notice)) {
      results.push({ source, ...part });
      done(results.at(-1));
    }
  }
  return results;
}

module.exports = { exportParquet, FACT_COLUMNS, PARTITION_COLUMNS, BATCH_ROWS };
