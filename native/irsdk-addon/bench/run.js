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

const { publish } = require('../lib/publisher');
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
function rebuildCost(block, variables, budgetMs) {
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
  const rebuild = a.median - b.median;
  return { variables, rebuild_ns: round(rebuild), per_variable_ns: round(rebuild / variables) };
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

  const scaling = { getSnapshot: [], getAllVariables: [], getSessionInfo: [], indexRebuild: [] };
  for (const variables of [100, 1000, 10000]) {
    log(`scaling: ${variables} variables`);
    withBlock({ variables, sessionBytes: 10 * 1024 }, (block) => {
      const snapshot = versusFloor('getSnapshot', budget(1500));
      scaling.getSnapshot.push({ variables, median_ns: snapshot.median_ns,
        floor_median_ns: snapshot.floor_median_ns, ratio: snapshot.ratio });
      const all = versusFloor('getAllVariables', budget(1500));
      scaling.getAllVariables.push({ variables, median_ns: all.median_ns,
        per_variable_ns: round(all.median_ns / variables),
        floor_per_variable_ns: round(all.floor_median_ns / variables), ratio: all.ratio });
      scaling.indexRebuild.push(rebuildCost(block, variables, budget(1500)));
    });
  }
  for (const bytes of [10 * 1024, 200 * 1024, 1024 * 1024]) {
    log(`scaling: ${bytes} bytes of session text`);
    withBlock({ variables: 300, sessionBytes: bytes }, () => {
      const session = versusFloor('getSessionInfo', budget(1500));
      scaling.getSessionInfo.push({ bytes, median_ns: session.median_ns,
        per_byte_ns: round(session.median_ns / bytes),
        floor_per_byte_ns: round(session.floor_median_ns / bytes), ratio: session.ratio });
    });
  }
  const [small, , large] = scaling.getSnapshot;
  scaling.getSnapshot_10000_over_100 = round(large.median_ns / small.median_ns);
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
