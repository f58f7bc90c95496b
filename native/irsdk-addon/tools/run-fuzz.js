#!/usr/bin/env node
'use strict';
// Builds the telemetry fuzzer with clang in build-fuzz/ and runs it over the
// committed seeds. Arguments go to libFuzzer, e.g.
//   npm run fuzz -- -max_total_time=60
// New inputs collect in fuzz-out/corpus, crashes in fuzz-out/.
// With --coverage: builds the coverage variant, replays fuzz/corpus and
// fuzz-out/corpus and prints line coverage of src/telemetry.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const buildDir = path.join(root, 'build-fuzz');
const outDir = path.join(root, 'fuzz-out');
const seeds = path.join(root, 'fuzz', 'corpus');
// Inputs that once found a fault; replayed on every run.
const regressions = path.join(root, 'fuzz', 'regressions');
const run = (command, args, options = {}) =>
  execFileSync(command, args, { cwd: root, stdio: 'inherit', ...options });

const args = process.argv.slice(2);
const coverage = args.includes('--coverage');
const fuzzerArgs = args.filter((arg) => arg !== '--coverage');

run('cmake', ['-S', path.join(root, 'fuzz'), '-B', buildDir,
  '-DCMAKE_CXX_COMPILER=clang++', '-DCMAKE_BUILD_TYPE=RelWithDebInfo']);
fs.mkdirSync(path.join(outDir, 'corpus'), { recursive: true });

if (!coverage) {
  run('cmake', ['--build', buildDir, '--parallel', '--target', 'telemetry_fuzzer']);
  run(path.join(buildDir, 'telemetry_fuzzer'), [
    '-max_len=8192', '-timeout=10', '-print_final_stats=1',
    `-artifact_prefix=${outDir}/`, ...fuzzerArgs,
    path.join(outDir, 'corpus'), seeds, regressions]);
} else {
  run('cmake', ['--build', buildDir, '--parallel', '--target', 'telemetry_fuzzer_coverage']);
  const profile = path.join(outDir, 'coverage.profraw');
  const merged = path.join(outDir, 'coverage.profdata');
  run(path.join(buildDir, 'telemetry_fuzzer_coverage'),
    ['-runs=0', seeds, regressions, path.join(outDir, 'corpus')],
    { env: { ...process.env, LLVM_PROFILE_FILE: profile } });
  run('llvm-profdata', ['merge', '-sparse', profile, '-o', merged]);
  run('llvm-cov', ['report', path.join(buildDir, 'telemetry_fuzzer_coverage'),
    `-instr-profile=${merged}`, path.join(root, 'src', 'telemetry')]);
}
