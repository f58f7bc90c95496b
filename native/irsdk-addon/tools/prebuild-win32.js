#!/usr/bin/env node
'use strict';
// Cross-builds both add-ons for win32-x64 with mingw-w64 in build-win32/
// and places them in prebuilds/win32-x64/, where the loader and `npm pack`
// find them.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const buildDir = path.join(root, 'build-win32');
const outDir = path.join(root, 'prebuilds', 'win32-x64');
const run = (command, args) => execFileSync(command, args, { cwd: root, stdio: 'inherit' });

run('cmake', ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release',
  `-DCMAKE_TOOLCHAIN_FILE=${path.join(root, 'cmake', 'mingw-w64-x86_64.cmake')}`]);
run('cmake', ['--build', buildDir, '--parallel', '--target', 'irsdk', 'irsdk_publisher']);

fs.mkdirSync(outDir, { recursive: true });
for (const file of ['irsdk.node', 'irsdk_publisher.node']) {
  fs.copyFileSync(path.join(buildDir, file), path.join(outDir, file));
  console.log(`prebuilds/win32-x64/${file}`);
}
