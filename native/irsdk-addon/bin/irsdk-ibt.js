#!/usr/bin/env node
'use strict';
// irsdk-ibt: looks into the simulator's telemetry files (.ibt) and the
// recordings of irsdk-record, either format by the registry's rule on the
// name: a summary with lap times, chosen variables as CSV, the variable
// catalogue, the laps with their sectors, two laps compared, and a file
// converted to the other format.

const fs = require('node:fs');
const { fileErrorExit } = require('../lib/cli/file-exit');
const { summarize } = require('../lib/ibt/summary');
const { csvColumns, csvHeader, csvLine, lapRange } = require('../lib/ibt/csv');
const { lapTable, comparisonTable, comparisonCsv } = require('../lib/cli/lap-views');
const { EXIT, UsageError, runCommand } = require('../lib/cli/command-line');
const { formatOf } = require('../lib/formats');
const { convertFile } = require('../lib/formats/convert');
const { readLaps, findLap, compareLaps } = require('../lib/laps');
const { fileValues } = require('../lib/laps/samples');

const USAGE = `Usage: irsdk-ibt summary FILE
       irsdk-ibt csv FILE --vars A,B,C [--laps N-M]
       irsdk-ibt vars FILE
       irsdk-ibt laps FILE
       irsdk-ibt compare A[:LAP] B[:LAP] [--vars A,B,C] [--csv] [--out FILE]
       irsdk-ibt convert IN OUT
       irsdk-ibt export --parquet FILE... --out DIR
       irsdk-ibt view [--port N] FILE...

Reads a telemetry file that the simulator wrote (FILE.ibt) or a recording
of irsdk-record (any other name).

  summary         track, car, driver, start, duration and the lap times
  csv             the variables A, B, C of every sample as CSV on standard
                  output, arrays as one column per element
    --vars A,B,C  the variables, in this order
    --laps N-M    only samples on laps N to M (or --laps N)
  vars            the variables the file holds
  laps            the laps with their times, validity and sector times,
                  the best lap and the best sectors marked
  compare         lap LAP of A against lap LAP of B (the file's best lap
                  when LAP is left out; A and B may be one file): the lap
                  times and the sector deltas
    --vars A,B,C  the variables of the traces (Speed, Throttle, Brake,
                  Gear, SteeringWheelAngle by default)
    --csv         the traces on lap distance as CSV on standard output:
                  distance, time A, time B, delta, each variable of A and B
    --out FILE    the CSV into FILE instead
  convert         IN to OUT, each in the format its name says
  export          FILEs as Parquet in DIR: a row per sample, a column per
                  variable, with driver, session_type and source_file, in
                  folders DIR/track=…/car=…/
    --parquet     the format (the one there is)
    --out DIR     the folder to write into
  view            a lap-analysis page for FILEs (and files dropped onto
                  it) on http://127.0.0.1:8183/analysis, until Ctrl-C:
                  two laps' delta, speed, throttle, brake, gear and
                  steering on lap distance, a track map, the sectors
    --port N      another port (0: a free one)
  -h, --help      show this help

Exit codes: 0 done, 2 wrong command line (or a variable or lap the file
lacks), 3 not a telemetry file or recording, or a damaged one, 4 a file
that cannot be opened.
`;

const FLAGS = {
  vars: { type: 'list', example: 'A,B,C' },
  laps: { type: 'string' },
  csv: { type: 'boolean' },
  out: { type: 'string' },
  parquet: { type: 'boolean' },
  port: { type: 'number', min: 0, max: 65535, integer: true },
};

const COMMANDS = { summary: 1, csv: 1, vars: 1, laps: 1, compare: 2, convert: 2 };
// The flags each command takes.
const COMMAND_FLAGS = { csv: ['vars', 'laps'], compare: ['vars', 'csv', 'out'], export: ['parquet', 'out'], view: ['port'] };
// The verbs of lib/analysis/, which take any number of FILEs; their modules
// (the Parquet writer, the server) are loaded only for them.
const ANALYSIS = {
  export: () => { const { exportOptions, runExport } = require('../lib/cli/export-command'); return { options: exportOptions, run: runExport }; },
  view: () => { const { viewOptions, runView } = require('../lib/cli/view-command'); return { options: viewOptions, run: runView }; },
};
const DEFAULT_TRACES = ['Speed', 'Throttle', 'Brake', 'Gear', 'SteeringWheelAngle'];

// "FILE:LAP" as { file, lap }; a name that is a file as it is (a path may
// hold a colon) has no lap.
function fileAndLap(text) {
  const match = /^(.+):(\d+)$/.exec(text);
  if (match === null || fs.existsSync(text)) return { file: text, lap: null };
  return { file: match[1], lap: Number(match[2]) };
}

// Whether two names are one file (writing OUT would destroy IN as it is
// read): the same name, or the same file on disk by another name.
function sameFile(a, b) {
  if (a === b) return true;
  try {
    const [x, y] = [fs.statSync(a), fs.statSync(b)];
    return x.dev === y.dev && x.ino === y.ino;
  } catch {
    return false;
  }
}

// Refuses a flag that COMMAND does not take.
function checkFlags(values, command) {
  for (const flag of Object.keys(FLAGS)) {
    if (values[flag] !== undefined && !(COMMAND_FLAGS[command] ?? []).includes(flag)) {
      throw new UsageError(`--${flag} is for ${Object.keys(COMMAND_FLAGS).filter((c) => COMMAND_FLAGS[c].includes(flag)).join(' and ')}`);
    }
  }
}

function options(values, positionals) {
  const [command, ...files] = positionals;
  if (Object.hasOwn(ANALYSIS, command ?? '')) {
    checkFlags(values, command);
    const verb = ANALYSIS[command]();
    return { command, verb, analysis: verb.options(values, files) };
  }
  if (!Object.hasOwn(COMMANDS, command ?? '')) throw new UsageError(command === undefined ? 'a command is needed' : `unknown command ${command}`);
  const wanted = COMMANDS[command];
  if (files.length < wanted) throw new UsageError(`${command} needs ${wanted === 1 ? 'a FILE' : command === 'compare' ? 'two laps, A[:LAP] B[:LAP]' : 'IN and OUT'}`);
  if (files.length > wanted) throw new UsageError(`unexpected ${files.slice(wanted).join(' ')}`);
  checkFlags(values, command);
  if (command === 'compare') {
    return { command, a: fileAndLap(files[0]), b: fileAndLap(files[1]), names: values.vars ?? null, csv: values.csv === true || values.out !== undefined, out: values.out };
  }
  if (command === 'convert') {
    if (sameFile(files[0], files[1])) throw new UsageError('IN and OUT are the same file');
    return { command, input: files[0], output: files[1] };
  }
  const [file] = files;
  if (command !== 'csv') return { command, file };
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

// A failure the user can act on: its message and exit code.
class Refusal extends Error {
  constructor(message, exitCode = EXIT.usage) {
    super(message);
    this.exitCode = exitCode;
  }
}

const variablesHint = '(irsdk-ibt vars FILE lists the variables)';

// What csv asks for that the file lacks, said in words; null when nothing.
function missingVariables(path, variables, { names = [], laps = null }) {
  const has = (name) => variables.some((v) => v.name === name);
  const missing = names.find((name) => !has(name));
  if (missing !== undefined) return `no variable ${JSON.stringify(missing)} in ${path}`;
  if (laps && !has('Lap')) return `--laps needs the variable "Lap", which ${path} lacks`;
  return null;
}

async function writeCsv(path, layout, { names, laps }, out) {
  const columns = csvColumns(layout, names);
  const read = laps && !names.includes('Lap') ? [...names, 'Lap'] : names;
  // Lines go out in batches, so a slow reader holds up the file, not memory.
  let batch = `${csvHeader(columns)}\n`;
  for await (const values of fileValues(path, read)) {
    if (laps && !(values.Lap >= laps.from && values.Lap <= laps.to)) continue;
    batch += `${csvLine(columns, values)}\n`;
    if (batch.length >= 1 << 16) {
      if (!(await out.write(batch))) return;
      batch = '';
    }
  }
  await out.write(batch);
}

// "0 to 5" or "1, 3, 4 to 9": the laps a file has.
function lapList(file) {
  const numbers = file.laps.map((lap) => lap.lap);
  const runs = [];
  for (const n of numbers) {
    const last = runs.at(-1);
    if (last && n === last[1] + 1) last[1] = n;
    else runs.push([n, n]);
  }
  return runs.length === 0 ? 'none' : runs.map(([from, to]) => (from === to ? `${from}` : `${from} to ${to}`)).join(', ');
}

// The lap asked for, or the file's best; a Refusal names the laps there are.
function pickLap(file, lap) {
  if (lap === null) {
    if (file.best === null) throw new Refusal(`${file.path} has no whole, valid lap to take as its best: name one as ${file.path}:LAP (its laps: ${lapList(file)})`);
    return file.best;
  }
  const found = findLap(file, lap);
  if (found === undefined) throw new Refusal(`no lap ${lap} in ${file.path}; its laps: ${lapList(file)}`);
  return found;
}

async function compare({ a, b, names, csv, out: outFile }, out) {
  const asked = names ?? DEFAULT_TRACES;
  const read = async (path) => {
    const file = await readLaps(path, { vars: asked }).catch((error) => {
      throw error instanceof RangeError ? new Refusal(error.message) : error;
    });
    if (file.distance === null) throw new Refusal(`${path} has neither LapDist nor LapDistPct: its laps cannot be set on lap distance`);
    const missing = names?.find((name) => !file.variables.some((v) => v.name === name));
    if (missing !== undefined) throw new Refusal(`no variable ${JSON.stringify(missing)} in ${path} ${variablesHint}`);
    return file;
  };
  const fileA = await read(a.file);
  const fileB = b.file === a.file ? fileA : await read(b.file);
  // The default traces that neither file has are left out.
  const vars = asked.filter((name) => [fileA, fileB].some((file) => file.variables.some((v) => v.name === name)));
  const lapA = pickLap(fileA, a.lap);
  const lapB = pickLap(fileB, b.lap);
  const comparison = compareLaps(fileA, lapA, fileB, lapB, { vars });
  const table = `${comparisonTable(comparison, { a: { path: a.file, lap: lapA }, b: { path: b.file, lap: lapB } }).join('\n')}\n`;
  if (!csv) return out.write(table);
  if (outFile === undefined) return out.write(comparisonCsv(comparison, vars));
  try {
    fs.writeFileSync(outFile, comparisonCsv(comparison, vars));
  } catch (error) {
    throw new Refusal(`cannot write ${outFile}: ${error.message}`, EXIT.unopenable);
  }
  return out.write(table);
}

async function convert({ input, output }, out) {
  const notice = (text) => process.stderr.write(`irsdk-ibt: ${text}\n`);
  let result;
  try {
    result = await convertFile(input, output, { notice });
  } catch (error) {
    if (error instanceof RangeError) throw new Refusal(error.message, EXIT.failed);
    if (typeof error.code === 'string' && error.syscall !== undefined) throw new Refusal(`cannot write ${output}: ${error.message}`, EXIT.unopenable);
    throw error;
  }
  return out.write(`wrote ${result.frames} frames of ${input} (${result.from}) to ${output} (${result.to})\n`);
}

async function run(settings, out) {
  const { command } = settings;
  if (command === 'compare') return compare(settings, out);
  if (command === 'convert') return convert(settings, out);
  if (command === 'summary') return out.write(`${summarize(await readLaps(settings.file)).join('\n')}\n`);
  if (command === 'laps') return out.write(`${lapTable(await readLaps(settings.file)).join('\n')}\n`);
  const { layout, catalogue } = await formatOf(settings.file).scan(settings.file);
  // The live view's module, loaded only for the table it shares.
  if (command === 'vars') return out.write(`${require('../lib/cli/watch-view').renderCatalogue(catalogue).join('\n')}\n`);
  const missing = missingVariables(settings.file, layout.variables, settings);
  if (missing !== null) throw new Refusal(`${missing} ${variablesHint}`);
  return writeCsv(settings.file, layout, settings, out);
}

async function main(values, positionals) {
  const settings = options(values, positionals);
  if (settings.analysis) return settings.verb.run(settings.analysis);
  const out = createOutput(process.stdout);
  try {
    await run(settings, out);
  } catch (error) {
    const exit = error instanceof Refusal ? error.exitCode : fileErrorExit(error);
    if (exit === undefined) throw error;
    process.stderr.write(`irsdk-ibt: ${error.message}\n`);
    return exit;
  }
  if (out.failure) throw new Error(`cannot write the output: ${out.failure.message}`);
  return EXIT.done;
}

runCommand('irsdk-ibt', { usage: USAGE, flags: FLAGS, positionals: 'any' }, main);
