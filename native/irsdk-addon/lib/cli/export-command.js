'use strict';
// irsdk-ibt export: the command line's side of the Parquet export (its
// checks, its lines on standard output and its exit codes).

const { EXIT, UsageError } = require('./command-line');
const { fileErrorExit } = require('./file-exit');
const { exportParquet } = require('../analysis/parquet-export');

// The export's settings from the flags and the FILEs; throws UsageError.
function exportOptions(values, files) {
  if (values.parquet !== true) throw new UsageError('export needs --parquet (the one format it writes)');
  if (values.out === undefined || values.out === '') throw new UsageError('export needs --out DIR');
  if (files.length === 0) throw new UsageError('export needs a FILE');
  return { files, out: values.out };
}

// Writes the files and prints one line for each Parquet file; resolves to
// the exit code.
async function runExport({ files, out }, stdout = process.stdout, stderr = process.stderr) {
  try {
    const written = await exportParquet(files, out, {
      done: ({ path, rows }) => stdout.write(`${path}  ${rows} rows\n`),
      notice: (text) => stderr.write(`irsdk-ibt: ${text}\n`),
    });
    if (written.length === 0) stderr.write('irsdk-ibt: the files hold no samples; nothing written\n');
    return EXIT.done;
  } catch (error) {
    const exit = fileErrorExit(error);
    if (exit === undefined) throw error;
    stderr.write(`irsdk-ibt: ${error.message}\n`);
    return exit;
  }
}

module.exports = { exportOptions, runExport };
