#!/usr/bin/env node
'use strict';
// Benchmarks the whole-frame functions against bench/frame_floor.c, a
// plain-C add-on that makes getTelemetry's values with the same Node-API
// calls from private memory, copies a frame with a plain memcpy and fills a
// selection's Float64Array from private memory.
//   node bench/frame.js [--json] [--quick] [--no-build]
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const os = require('node:os');
const path = require('node:path');

const { publish } = require('../lib/sim/publisher');
const { createFrameReader } = require('../lib/frame');
const { describeBlock } = require('./fixture');
const { compare } = require('./measure');

const root = path.join(__dirname, '..');
const buildDir = path.join(root, 'build-bench');
const args = new Set(process.argv.slice(2));
const json = args.has('--json');
const quick = args.has('--quick');
const log = (...parts) => process.stderr.write(`${parts.join(' ')}\n`);
const budget = (ms) => (quick ? Math.min(ms, 20) : ms);
const round = (n) => Math.round(n * 1000) / 1000;

if (!args.has('--no-build')) {
  const cmakeJs = require.resolve('cmake-js/bin/cmake-js');
  const result = spawnSync(process.execPath,
    [cmakeJs, 'compile', '--out', buildDir, '--CDIRSDK_BUILD_BENCH=ON'],
    { cwd: root, stdio: ['ignore', process.stderr, process.stderr] });
  if (result.status !== 0) throw new Error('building the benchmark failed');
}
const irsdk = require(path.join(buildDir, 'Release', 'irsdk.node'));
const floor = require(path.join(buildDir, 'Release', 'irsdk_frame_floor.node'));

// Twenty scalars a dashboard shows: the hardest case for the module, whose
// own work (lock, layout check, copy) is spread over the fewest values.
function twentyNames(plan) {
  return plan.variables.filter((v) => v.count === 1).slice(0, 20).map((v) => v.name);
}

// The fixture's block, its data buffers padded with one char array (or
// several) to `bufferBytes` when given.
function frameBlock({ variables = 300, bufferBytes } = {}) {
  const { description } = describeBlock({ variables, sessionBytes: 4096 });
  if (bufferBytes !== undefined) {
    const { planBlock } = require('../lib/block-layout');
    let missing = bufferBytes - planBlock(description).bufferSize;
    for (let i = 0; missing > 0; i++) {
      const count = Math.min(missing, 65536);
      description.variables.push({ name: `Padding${i}`, type: 'char', count });
      missing -= count;
    }
  }
  return description;
}

function withBlock(description, body) {
  const block = publish(description, { replace: true });
  try {
    irsdk.stop();
    assert.strictEqual(irsdk.start().success, true, 'the module did not attach');
    return body(block);
  } finally {
    irsdk.stop();
    block.remove();
  }
}

function versus(a, b, budgetMs) {
  const result = compare(a, b, { budgetMs });
  return {
    median_ns: round(result.a.median), p99_ns: round(result.a.p99),
    floor_median_ns: round(result.b.median), floor_p99_ns: round(result.b.p99),
    ratio: round(result.a.median / result.b.median),
    calls_per_sample: result.batch, samples: result.rounds,
  };
}

function realistic() {
  return withBlock(frameBlock(), (block) => {
    const names = twentyNames(block.plan);
    const all = irsdk.getTelemetry();
    const some = irsdk.getTelemetry(names);
    floor.load(all.values, all.tick, some.values);
    const target = new Uint8Array(block.plan.bufferSize);
    const frame = irsdk.readFrame(target);
    floor.loadFrame(target.subarray(0, frame.length));
    // The floor builds exactly what the module gives.
    assert.deepStrictEqual(floor.getTelemetry(), all);
    assert.deepStrictEqual(floor.getTelemetry(names), some);
    assert.equal(Object.keys(some.values).length, 20);
    const copy = new Uint8Array(block.plan.bufferSize);
    floor.copyFrame(copy);
    assert.deepStrictEqual(copy, target);

    log('getTelemetry(), 300 variables');
    const telemetryAll = versus(() => irsdk.getTelemetry(), () => floor.getTelemetry(), budget(3000));
    log('getTelemetry(names), 20 names');
    const telemetryNames = versus(() => irsdk.getTelemetry(names), () => floor.getTelemetry(names), budget(3000));
    log('readFrame');
    const readFrame = versus(() => irsdk.readFrame(target), () => floor.copyFrame(target), budget(3000));

    // A selection of the same twenty names: the floor fills a Float64Array
    // of the same length with the numbers the module read.
    const selection = irsdk.select(names);
    assert.deepEqual(selection.missing, []);
    const numbers = new Float64Array(selection.length);
    const tick = selection.read(numbers);
    assert.deepEqual([...numbers], names.map((name) => Number(some.values[name])));
    floor.loadSelection(numbers, tick);
    const floorNumbers = new Float64Array(selection.length);
    assert.equal(floor.readSelection(floorNumbers), tick);
    assert.deepEqual(floorNumbers, numbers);
    log('select(20 names).read');
    const selectRead = versus(() => selection.read(numbers), () => floor.readSelection(floorNumbers), budget(3000));

    // The reader: one read, then 20 values decoded in JavaScript.
    const reader = createFrameReader({ binding: irsdk });
    reader.read();
    for (const name of names) assert.deepStrictEqual(reader.get(name), some.values[name], name);
    const get20 = () => { let s = 0; for (const name of names) s += reader.get(name); return s; };
    const decode = compare(get20, get20, { budgetMs: budget(1000) });
    const read = compare(() => reader.read(), () => reader.read(), { budgetMs: budget(1000) });
    return {
      variables: block.plan.variables.length,
      buffer_bytes: block.plan.bufferSize,
      array_elements: block.plan.variables.reduce((n, v) => n + (v.count > 1 ? v.count : 0), 0),
      getTelemetry_all: telemetryAll,
      getTelemetry_20_names: telemetryNames,
      readFrame,
      select_20_names_read: selectRead,
      reader: {
        read_median_ns: round(read.a.median),
        get_20_median_ns: round(decode.a.median),
        ns_per_value: round(decode.a.median / 20),
      },
    };
  });
}

// readFrame against the plain copy as the buffer grows (300 variables) and
// as the table grows (a buffer of 128 KB).
function scaling(passes) {
  const median = (values) => [...values].sort((x, y) => x - y)[Math.floor(values.length / 2)];
  const shapes = [
    ...[10 * 1024, 100 * 1024, 1024 * 1024].map((bufferBytes) => ({ variables: 300, bufferBytes })),
    ...[50, 300, 3000].map((variables) => ({ variables, bufferBytes: 128 * 1024 })),
  ];
  const runs = shapes.map(() => []);
  for (let pass = 0; pass < passes; pass++) {
    shapes.forEach((shape, i) => {
      log(`readFrame, pass ${pass + 1} of ${passes}: ${shape.variables} variables, ${shape.bufferBytes} bytes`);
      withBlock(frameBlock(shape), (block) => {
        const target = new Uint8Array(block.plan.bufferSize);
        const frame = irsdk.readFrame(target);
        assert.equal(frame.length, block.plan.bufferSize);
        floor.loadFrame(target.subarray(0, frame.length));
        runs[i].push(versus(() => irsdk.readFrame(target), () => floor.copyFrame(target), budget(600)));
      });
    });
  }
  return shapes.map((shape, i) => {
    const m = median(runs[i].map((r) => r.median_ns));
    const f = median(runs[i].map((r) => r.floor_median_ns));
    return { ...shape, median_ns: round(m), floor_median_ns: round(f), ratio: round(m / f) };
  });
}

const result = {
  machine: {
    nproc: os.availableParallelism ? os.availableParallelism() : os.cpus().length,
    cpu: os.cpus()[0]?.model ?? 'unknown',
    node: process.version,
  },
  realistic: realistic(),
  readFrame_scaling: scaling(quick ? 1 : 3),
  command: `npm run bench:frame --${json ? ' --json' : ''}${quick ? ' --quick' : ''}`,
};

if (json) {
  process.stdout.write(`${JSON.stringify(result, null, 2)}\n`);
} else {
  const r = result.realistic;
  const lines = [`${r.variables} variables, ${r.buffer_bytes} bytes a frame, ${r.array_elements} array elements`,
    'function                 median ns    p99 ns   floor ns   ratio'];
  for (const [name, m] of [['getTelemetry()', r.getTelemetry_all], ['getTelemetry(20 names)', r.getTelemetry_20_names],
    ['readFrame', r.readFrame], ['select(20 names).read', r.select_20_names_read]]) {
    lines.push(`${name.padEnd(24)} ${String(m.median_ns).padStart(10)} ${String(m.p99_ns).padStart(9)}` +
      ` ${String(m.floor_median_ns).padStart(10)}   ${m.ratio.toFixed(3)}`);
  }
  lines.push(`reader: read ${r.reader.read_median_ns} ns, 20 values ${r.reader.get_20_median_ns} ns, ` +
    `${r.reader.ns_per_value} ns a value`, '', 'readFrame scaling:');
  for (const s of result.readFrame_scaling) {
    lines.push(`  ${String(s.variables).padStart(5)} variables ${String(s.bufferBytes).padStart(8)} bytes: ` +
      `${s.median_ns} ns, floor ${s.floor_median_ns} ns, ratio ${s.ratio}`);
  }
  process.stdout.write(`${lines.join('\n')}\n`);
}
