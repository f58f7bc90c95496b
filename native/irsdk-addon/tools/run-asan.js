#!/usr/bin/env node
'use strict';
// Builds both add-ons with AddressSanitizer and UndefinedBehaviorSanitizer
// (clang, shared sanitizer runtime) in build-asan/, then runs the JS suites
// in a node that has the runtime preloaded and loads those builds.
// Arguments replace the default test files.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const buildDir = path.join(root, 'build-asan');
const run = (command, args) => execFileSync(command, args, { cwd: root, stdio: 'inherit' });

const flags = '-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1';
run('cmake', ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=RelWithDebInfo',
  '-DCMAKE_CXX_COMPILER=clang++', `-DCMAKE_CXX_FLAGS=${flags}`,
  '-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined -shared-libasan']);
run('cmake', ['--build', buildDir, '--parallel', '--target', 'irsdk', 'irsdk_publisher']);

const runtime = execFileSync('clang++', ['-print-file-name=libclang_rt.asan-x86_64.so'], { encoding: 'utf8' }).trim();
if (!fs.existsSync(runtime)) throw new Error(`no sanitizer runtime at ${runtime} (libclang-rt-14-dev)`);

const suites = ['test/js', 'test/reliability'].filter((dir) => fs.existsSync(path.join(root, dir)));
const files = process.argv.length > 2 ? process.argv.slice(2)
  : suites.flatMap((dir) => fs.readdirSync(path.join(root, dir))
    .filter((f) => f.endsWith('.test.js')).map((f) => path.join(dir, f)));

const env = {
  ...process.env,
  LD_PRELOAD: runtime,
  // node itself is not instrumented and keeps memory to the end; leaks are
  // looked at separately (tools/asan-leaks.js).
  ASAN_OPTIONS: 'detect_leaks=0:abort_on_error=1:halt_on_error=1',
  UBSAN_OPTIONS: 'print_stacktrace=1:halt_on_error=1',
  NODE_OPTIONS: `--require ${path.join(__dirname, 'asan-preload.js')}`,
};
console.log(`sanitizer runtime ${runtime}\nrunning ${files.join(' ')}`);
const result = spawnSync(process.execPath, ['--require', './test/own-names.js', '--test', '--test-concurrency=1', ...files],
  { cwd: root, env, stdio: 'inherit' });
process.exit(result.status ?? 1);
