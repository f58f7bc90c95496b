#!/usr/bin/env node
'use strict';
// Benchmarks the module's functions against the floor add-on, which makes
// the same results with the same Node-API calls from private memory.
//   node bench/run.js [--json] [--quick] [--no-build]
// --json prints one JSON object on stdout; --quick is a short smoke run
// whose figures mean little. Progress goes to stderr.

const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const os = require('node:os');
const path = require('node:path');

const { publish } = require('../lib/sim/publisher');
const { HEADER } = require('../lib/block-layout');
const { describeBlock } = require('./fixture');
const { compare } = require('./measure');

const root = path.join(__dirname, '..');
const buildDir = path.join(root, 'build-bench');
const args = new Set(process.argv.slice(2));
const json = args.has('--json');
const quick = args.has('--quick');
const log = (...parts) => process.stderr.write(`${parts.join(' ')}\n`);

// The floor is built beside the module in a build of its own, with the
// same flags, so that irsdk.node itself never contains it.
function build() {
  const cmakeJs = require.resolve('cmake-js/bin/cmake-js');
  const result = spawnSync(process.execPath,
    [cmakeJs, 'compile', '--out', buildDir, '--CDIRSDK_BUILD_BENCH=ON'],
    { cwd: root, stdio: ['ignore', process.stderr, process.stderr] });
  if (result.status !== 0) throw new Error('building the benchmark failed');
}

if (!args.has('--no-build')) build();
const irsdk = require(path.join(buildDir, 'Release', 'irsdk.node'));
const floor = require(path.join(buildDir, 'Release', 'irsdk_bench_floor.node'));

const OPERATIONS = ['getSnapshot', 'getAllVariables', 'getSessionInfo', 'getStatus'];
const VARIABLE_COUNTS = [100, 1000, 10000];
const SESSION_SIZES = [10 * 1024, 200 * 1024, 1024 * 1024];
const budget = (ms) => (quick ? Math.min(ms, 20) : ms);

const withoutTimestamp = ({ timestamp, ...rest }) => rest;

// Publishes the block, attaches to it afresh, loads the floor with the
// results it must give and checks that the module and the floor agree.
function withBlock(shape, body) {
  const { description, expected } = describeBlock(shape);
  const block = publish(description, { replace: true });
  try {
    irsdk.stop();
    assert.strictEqual(irsdk.start().success, true, 'the module did not attach');
    floor.load(expected);
    for (const name of OPERATIONS) {
      let real = irsdk[name]();
      let base = floor[name]();
      if (name === 'getSnapshot') {
        assert.ok(Number.isInteger(real.timestamp / 1000) && Number.isInteger(base.timestamp / 1000));
        real = withoutTimestamp(real);
        base = withoutTimestamp(base);
      }
      assert.deepStrictEqual(real, base, `${name}: the module and the floor differ`);
    }
    assert.deepStrictEqual(irsdk.getSnapshot().data, expected.snapshotData);
    return body(block);
  } finally {
    irsdk.stop();
    block.remove();
  }
}

const round = (n) => Math.round(n * 1000) / 1000;

function versusFloor(name, budgetMs) {
  const { a, b, batch, rounds } = compare(irsdk[name], floor[name], { budgetMs });
  return {
    median_ns: round(a.median),
    p99_ns: round(a.p99),
    floor_median_ns: round(b.median),
    floor_p99_ns: round(b.p99),
    ratio: round(a.median / b.median),
    calls_per_sample: batch,
    samples: rounds,
  };
}

// getSnapshot right after a change of the variable count against one
// without: the difference is one rebuild of the index. Each changed call
// switches the count between n and n - 1 (the last record is a filler);
// each steady call rewrites the count it finds, so nothing changes.
function rebuildCost(block, budgetMs) {
  const full = block.plan.variables.length;
  let count = full;
  const snapshot = () => irsdk.getSnapshot();
  const { a, b } = compare(snapshot, snapshot, {
    budgetMs,
    prepare: (which) => {
      if (which === 'a') count = count === full ? full - 1 : full;
      block.bytes.writeInt32LE(count, HEADER.variableCount);
    },
  });
  return a.median - b.median;
}

function main() {
  const result = {
    machine: {
      nproc: os.availableParallelism ? os.availableParallelism() : os.cpus().length,
      cpu: os.cpus()[0]?.model ?? 'unknown',
      node: process.version,
    },
    block: { variables: 300, buffers: 4, per_car_length: 64, session_info_bytes: 200 * 1024 },
  };

  log('realistic block: 300 variables, 4 buffers, 200 KB session text');
  withBlock({ variables: 300, sessionBytes: 200 * 1024 }, () => {
    for (const name of OPERATIONS) result[name] = versusFloor(name, budget(3000));
  });

  // The sizes take turns over several passes and each figure is the median
  // of its passes, so that a machine whose speed drifts during the run
  // does not pass for a trend between sizes.
  const passes = quick ? 1 : 3;
  const median = (values) => [...values].sort((x, y) => x - y)[Math.floor(values.length / 2)];
  const perPass = { getSnapshot: {}, getAllVariables: {}, indexRebuild: {}, getSessionInfo: {} };
  const keep = (table, size, value) => { (table[size] ??= []).push(value); };
  for (let pass = 0; pass < passes; pass += 1) {
    for (const variables of VARIABLE_COUNTS) {
      log(`scaling, pass ${pass + 1} of ${passes}: ${variables} variables`);
      withBlock({ variables, sessionBytes: 10 * 1024 }, (block) => {
        keep(perPass.getSnapshot, variables, versusFloor('getSnapshot', budget(800)));
        keep(perPass.getAllVariables, variables, versusFloor('getAllVariables', budget(800)));
        keep(perPass.indexRebuild, variables, rebuildCost(block, budget(800)));
      });
    }
    for (const bytes of SESSION_SIZES) {
      log(`scaling, pass ${pass + 1} of ${passes}: ${bytes} bytes of session text`);
      withBlock({ variables: 300, sessionBytes: bytes }, () => {
        keep(perPass.getSessionInfo, bytes, versusFloor('getSessionInfo', budget(800)));
      });
    }
  }
  const settle = (runs) => {
    const m = round(median(runs.map((r) => r.median_ns)));
    const f = round(median(runs.map((r) => r.floor_median_ns)));
    return { median_ns: m, floor_median_ns: f, ratio: round(m / f) };
  };
  const scaling = {
    passes,
    getSnapshot: VARIABLE_COUNTS.map((variables) => ({ variables, ...settle(perPass.getSnapshot[variables]) })),
    getAllVariables: VARIABLE_COUNTS.map((variables) => {
      const s = settle(perPass.getAllVariables[variables]);
      return { variables, ...s, per_variable_ns: round(s.median_ns / variables),
        floor_per_variable_ns: round(s.floor_median_ns / variables) };
    }),
    getSessionInfo: SESSION_SIZES.map((bytes) => {
      const s = settle(perPass.getSessionInfo[bytes]);
      return { bytes, ...s, per_byte_ns: round(s.median_ns / bytes),
        floor_per_byte_ns: round(s.floor_median_ns / bytes) };
    }),
    indexRebuild: VARIABLE_COUNTS.map((variables) => {
      const rebuild = round(median(perPass.indexRebuild[variables]));
      return { variables, rebuild_ns: rebuild, per_variable_ns: round(rebuild / variables) };
    }),
  };
  const [small, , large] = scaling.getSnapshot;
  scaling.getSnapshot_10000_over_100 = round(large.median_ns / small.median_ns);
  scaling.floor_10000_over_100 = round(large.floor_median_ns / small.floor_median_ns);
  result.scaling = scaling;
  result.command = `npm run bench --${json ? ' --json' : ''}${quick ? ' --quick' : ''}`;
  return result;
}

function printTable(result) {
  const lines = ['function          median ns    p99 ns   floor ns   ratio'];
  for (const name of OPERATIONS) {
    const r = result[name];
    lines.push(`${name.padEnd(16)} ${String(r.median_ns).padStart(10)} ${String(r.p99_ns).padStart(9)}` +
      ` ${String(r.floor_median_ns).padStart(10)}   ${r.ratio.toFixed(3)}`);
  }
  lines.push('', JSON.stringify(result.scaling, null, 2));
  process.stdout.write(`${lines.join('\n')}\n`);
}

const result = main();
if (json) process.stdout.write(`${JSON.stringify(result, null, 2)}\n`);
else printTable(result);
