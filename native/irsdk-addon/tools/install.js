#!/usr/bin/env node
'use strict';
// npm's install step: keeps a prebuilt binary for this platform when one
// is shipped and loads, and builds from source otherwise (or when asked
// with --build-from-source). A Windows machine then needs no compiler.
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const prebuilt = path.join(root, 'prebuilds', `${process.platform}-${process.arch}`);
const addons = ['irsdk.node', 'irsdk_publisher.node'];

function prebuiltLoads() {
  if (!addons.every((file) => fs.existsSync(path.join(prebuilt, file)))) return false;
  try {
    // Loading only registers the functions; nothing attaches to a block.
    for (const file of addons) require(path.join(prebuilt, file));
    return true;
  } catch (error) {
    console.warn(`irsdk: the prebuilt binary in ${prebuilt} does not load (${error.message}); building from source`);
    return false;
  }
}

if (process.env.npm_config_build_from_source !== 'true' && prebuiltLoads()) {
  console.log(`irsdk: using the prebuilt binary in ${path.relative(root, prebuilt)}`);
} else {
  const cmakeJs = require.resolve('cmake-js/bin/cmake-js');
  execFileSync(process.execPath, [cmakeJs, 'compile', '--out', 'build'], { cwd: root, stdio: 'inherit' });
}
