#!/usr/bin/env node
'use strict';
// irsdk-ibt: looks into the simulator's telemetry files (.ibt): a summary
// with lap times, chosen variables as CSV, and the variable catalogue.

const { openTelemetryFile } = require('../lib/ibt/reader');
const { fileErrorExit } = require('../lib/cli/file-exit');
const { summarize } = require('../lib/ibt/summary');
const { csvColumns, csvHeader, csvLine, lapRange } = require('../lib/ibt/csv');
const { renderCatalogue } = require('../lib/cli/watch-view');
const { EXIT, UsageError, runCommand } = require('../lib/cli/command-line');
const { exportOptions, runExport } = require('../lib/analysis/export-command');

const USAGE = `Usage: irsdk-ibt summary FILE
       irsdk-ibt csv FILE --vars A,B,C [--laps N-M]
       irsdk-ibt vars FILE
       irsdk-ibt export --parquet FILE... --out DIR

Reads a telemetry file that the simulator wrote (or irsdk-record --ibt).

  summary         track, car, driver, start, duration and the lap times
  csv             the variables A, B, C of every sample as CSV on standard
                  output, arrays as one column per element
    --vars A,B,C  the variables, in this order
    --laps N-M    only samples on laps N to M (or --laps N)
  vars            the variables the file holds
  export          FILEs (telemetry files or recordings) as Parquet in DIR:
                  a row per sample, a column per variable, with track,
                  car, driver, session_type and source_file, in folders
                  DIR/track=…/car=…/
    --parquet     the format (the one there is)
    --out DIR     the folder to write into
  -h, --help      show this help

Exit codes: 0 done, 2 wrong command line (or a variable the file lacks),
3 not a telemetry file or a damaged one, 4 a file that cannot be opened.
`;

const FLAGS = {
  vars: { type: 'list', example: 'A,B,C' },
  laps: { type: 'string' },
  parquet: { type: 'boolean' },
  out: { type: 'string' },
};

// The verbs of lib/analysis/, which take several FILEs.
const ANALYSIS = { export: { options: exportOptions, run: runExport } };

function options(values, positionals) {
  const [command, file, ...rest] = positionals;
  if (Object.hasOwn(ANALYSIS, command)) return { command, analysis: ANALYSIS[command].options(values, positionals.slice(1)) };
  for (const flag of ['parquet', 'out']) if (values[flag] !== undefined) throw new UsageError(`--${flag} is for export`);
  if (!['summary', 'csv', 'vars'].includes(command)) throw new UsageError(command === undefined ? 'a command is needed' : `unknown command ${command}`);
  if (file === undefined) throw new UsageError(`${command} needs a FILE`);
  if (rest.length > 0) throw new UsageError(`unexpected ${rest.join(' ')}`);
  if (command !== 'csv') {
    for (const flag of ['vars', 'laps']) if (values[flag] !== undefined) throw new UsageError(`--${flag} is for csv`);
    return { command, file };
  }
  if (values.vars === undefined) throw new UsageError('csv needs --vars A,B,C');
  const laps = values.laps === undefined ? null : lapRange(values.laps);
  if (laps === null && values.laps !== undefined) throw new UsageError(`--laps needs N or N-M, not "${values.laps}"`);
  return { command, file, names: values.vars, laps };
}

// Writes `text` to standard output, waiting while the pipe is full.
// Resolves false once the output has failed; a reader that went away (a
// closed pipe, as with head) is no failure.
function createOutput(stream) {
  let failure = null;
  stream.on('error', (error) => { failure = error; });
  return {
    get failure() { return failure !== null && failure.code !== 'EPIPE' ? failure : null; },
    write(text) {
      if (failure) return Promise.resolve(false);
      if (stream.write(text)) return Promise.resolve(true);
      return new Promise((resolve) => {
        const done = () => { stream.off('drain', done); stream.off('error', done); resolve(failure === null); };
        stream.once('drain', done).once('error', done);
      });
    },
  };
}

// What csv asks for that the file lacks, said in words; null when nothing.
function missingVariables(file, { names = [], laps = null }) {
  const has = (name) => file.layout.variables.some((v) => v.name === name);
  const missing = names.find((name) => !has(name));
  if (missing !== undefined) return `no variable ${JSON.stringify(missing)} in ${file.path}`;
  if (laps && !has('Lap')) return `--laps needs the variable "Lap", which ${file.path} lacks`;
  return null;
}

async function writeCsv(file, { names, laps }, out) {
  const columns = csvColumns(file.layout, names);
  const read = laps && !names.includes('Lap') ? [...names, 'Lap'] : names;
  // Lines go out in batches, so a slow reader holds up the file, not memory.
  let batch = `${csvHeader(columns)}\n`;
  for (const values of file.records(read)) {
    if (laps && !(values.Lap >= laps.from && values.Lap <= laps.to)) continue;
    batch += `${csvLine(columns, values)}\n`;
    if (batch.length >= 1 << 16) {
      if (!(await out.write(batch))) return;
      batch = '';
    }
  }
  await out.write(batch);
}

async function main(values, positionals) {
  const settings = options(values, positionals);
  if (settings.analysis) return ANALYSIS[settings.command].run(settings.analysis);
  let file;
  try {
    file = openTelemetryFile(settings.file);
  } catch (error) {
    const exit = fileErrorExit(error);
    if (exit === undefined) throw error;
    process.stderr.write(`irsdk-ibt: ${error.message}\n`);
    return exit;
  }
  try {
    const missing = missingVariables(file, settings);
    if (missing !== null) {
      process.stderr.write(`irsdk-ibt: ${missing} (irsdk-ibt vars FILE lists the variables)\n`);
      return EXIT.usage;
    }
    const out = createOutput(process.stdout);
    if (settings.command === 'summary') await out.write(`${summarize(file).join('\n')}\n`);
    else if (settings.command === 'vars') await out.write(`${renderCatalogue(file.variables).join('\n')}\n`);
    else await writeCsv(file, settings, out);
    if (out.failure) throw new Error(`cannot write the output: ${out.failure.message}`);
    return EXIT.done;
  } finally {
    file.close();
  }
}

runCommand('irsdk-ibt', { usage: USAGE, flags: FLAGS, positionals: 'any' }, main);
