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

// Rows of one row group: 65,536 (6 MB of samples of twenty variables), or
// fewer of wider samples, up to 32 MiB of them (3,000 of the simulator's
// 10 KB samples). A column's values in a row group are one page.
const BATCH_ROWS = 1 << 16;
const BATCH_BYTES = 32 << 20;
const MIN_BATCH_ROWS = 1024;
const batchRows = (stride) => Math.max(MIN_BATCH_ROWS, Math.min(BATCH_ROWS, Math.floor(BATCH_BYTES / stride)));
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
  const stride = layout.bufferLength;
  const capacity = batchRows(stride);
  const batch = createBatch(columns, capacity, stride);
  // The facts each row was read under, for its session type.
  const rowFacts = new Array(capacity);
  const sourceName = path.basename(source);
  let rows = 0;
  let current = facts;

  function sessionTypes(n) {
    const types = new Array(n);
    for (let r = 0; r < n; r++) types[r] = rowFacts[r].sessionType(sessionNum && batch.view.getInt32(r * stride + sessionNum.offset, true));
    return types;
  }

  function flushRows() {
    const n = batch.rows;
    if (n === 0) return;
    const same = (value) => new Array(n).fill(value);
    writer.write({
      columnData: [
        // Without statistics: a text's bounds cost more than the rest of
        // its column, and a file holds one driver and one source anyway.
        { name: 'driver', data: same(facts.driver), statistics: false },
        { name: 'session_type', data: sessionTypes(n), statistics: false },
        { name: 'source_file', data: same(sourceName), statistics: false },
        ...batch.columnData(),
      ],
      rowGroupSize: capacity,
      // One page per column chunk: the page index of 1 MB pages costs more
      // to work out than it saves a reader of whole row groups.
      pageSize: 0,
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
    // `count` data buffers of `stride` bytes one after another in `bytes`.
    add(bytes, count = 1) {
      for (let done = 0; done < count;) {
        const first = batch.rows;
        const n = batch.add(bytes, count - done, done * stride);
        rowFacts.fill(current, first, first + n);
        done += n;
        if (batch.full) flushRows();
      }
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
    const format = formatOf(source);
    // A telemetry file's samples come a chunk at a time; a recording's
    // frames one by one, decoded from its lines.
    const options = format.name === 'ibt' ? { frames: 'chunks' } : {};
    for await (const record of format.read(source, options)) {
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
      } else if (record.type === 'frames') {
        if (record.stride !== layout.bufferLength) throw new TelemetryFileError(source, `holds samples of ${record.stride} bytes, not the ${layout.bufferLength} of its layout`);
        part ??= openPart(lib, targetOf(facts), { layout, facts, source });
        part.add(record.bytes, record.count);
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
