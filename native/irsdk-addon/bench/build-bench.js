'use strict';
// Builds build-bench/ with the floors (-DIRSDK_BUILD_BENCH=ON) beside the
// module, with the same flags, so that irsdk.node itself never holds them.

const { spawnSync } = require('node:child_process');
const path = require('node:path');

const root = path.join(__dirname, '..');
const benchBuild = path.join(root, 'build-bench', 'Release');

function buildBench() {
  const cmakeJs = require.resolve('cmake-js/bin/cmake-js');
  const result = spawnSync(process.execPath,
    [cmakeJs, 'compile', '--out', path.dirname(benchBuild), '--CDIRSDK_BUILD_BENCH=ON'],
    { cwd: root, stdio: ['ignore', process.stderr, process.stderr] });
  if (result.status !== 0) throw new Error('building the benchmark failed');
}

module.exports = { buildBench, benchBuild };
