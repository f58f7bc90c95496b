#!/usr/bin/env node
'use strict';
// Builds the prebuilt binaries that the package ships: both add-ons for
// each platform, in build-<platform>-<arch>/, copied to
// prebuilds/<platform>-<arch>/ where the loader and `npm pack` find them.
// `node tools/prebuild.js win32-x64` builds one platform; with no
// argument, every one (npm's prepack step, so no pack ships without them).
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { ADDONS } = require('../lib/load-binary');

const root = path.join(__dirname, '..');

// What each platform's build needs of the machine, and its CMake options.
// Both are made on Linux x64: the Windows binaries with Debian's mingw-w64,
// the Linux ones natively, so they need the glibc of the build machine (the
// README names it, read off the binary's symbol versions).
const TARGETS = {
  'linux-x64': {
    host: () => process.platform === 'linux' && process.arch === 'x64',
    tools: [{ command: 'g++', install: 'g++' }],
    cmake: ['-DCMAKE_SHARED_LINKER_FLAGS=-s'],
  },
  'win32-x64': {
    host: () => process.platform === 'linux',
    tools: [
      { command: 'x86_64-w64-mingw32-g++-posix', install: 'g++-mingw-w64-x86-64-posix' },
      { command: 'x86_64-w64-mingw32-dlltool', install: 'binutils-mingw-w64-x86-64' },
    ],
    cmake: [`-DCMAKE_TOOLCHAIN_FILE=${path.join(root, 'cmake', 'mingw-w64-x86_64.cmake')}`],
  },
};

// Every platform's build runs CMake.
const CMAKE = { command: 'cmake', install: 'cmake' };

const run = (command, args) => execFileSync(command, args, { cwd: root, stdio: 'inherit' });
const found = (command) => !spawnSync(command, ['--version'], { stdio: 'ignore' }).error;

function prebuild(platform) {
  const target = TARGETS[platform];
  if (!target.host()) {
    throw new Error(`the ${platform} binaries are built on Linux x64, not on ${process.platform}-${process.arch}`);
  }
  const missing = [CMAKE, ...target.tools].filter(({ command }) => !found(command));
  if (missing.length > 0) {
    throw new Error(`the ${platform} build needs ${missing.map((t) => t.command).join(' and ')}: ` +
      `apt-get install ${missing.map((t) => t.install).join(' ')}`);
  }
  const buildDir = path.join(root, `build-${platform}`);
  run('cmake', ['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', ...target.cmake]);
  run('cmake', ['--build', buildDir, '--parallel', '--target', ...ADDONS.map((file) => path.basename(file, '.node'))]);
  const outDir = path.join(root, 'prebuilds', platform);
  fs.mkdirSync(outDir, { recursive: true });
  for (const file of ADDONS) {
    fs.copyFileSync(path.join(buildDir, file), path.join(outDir, file));
    console.log(`prebuilds/${platform}/${file}`);
  }
}

// The platforms the package ships binaries for.
const PREBUILT_PLATFORMS = Object.keys(TARGETS);

function main(asked) {
  const unknown = asked.filter((platform) => !Object.hasOwn(TARGETS, platform));
  if (unknown.length > 0) {
    console.error(`prebuild: unknown platform ${unknown.join(', ')} (known: ${PREBUILT_PLATFORMS.join(', ')})`);
    return 2;
  }
  try {
    for (const platform of asked.length > 0 ? asked : PREBUILT_PLATFORMS) prebuild(platform);
  } catch (error) {
    console.error(`prebuild: ${error.message}`);
    return 1;
  }
  return 0;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));

module.exports = { TARGETS, PREBUILT_PLATFORMS };
