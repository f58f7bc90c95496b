#!/usr/bin/env node
'use strict';
// Configures, builds and runs the GoogleTest suite through CTest in
// build-tests/, beside the add-on's own build.
const { execFileSync } = require('node:child_process');
const path = require('node:path');

const root = path.join(__dirname, '..');
const buildDir = path.join(root, 'build-tests');
const run = (command, args) => execFileSync(command, args, { cwd: root, stdio: 'inherit' });

run('cmake', ['-S', root, '-B', buildDir, '-DIRSDK_BUILD_TESTS=ON', '-DCMAKE_BUILD_TYPE=Debug']);
run('cmake', ['--build', buildDir, '--parallel', '--target', 'telemetry_tests']);
run('ctest', ['--test-dir', buildDir, '--output-on-failure']);
