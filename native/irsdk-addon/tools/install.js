#!/usr/bin/env node
'use strict';
// npm's install step: use the prebuilt binary for this platform when the
// package ships one, otherwise build from source with cmake-js. Set
// npm_config_build_from_source=true (npm install --build-from-source) to
// build even when a prebuilt binary exists.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const prebuilt = path.join(root, 'prebuilds', `${process.platform}-${process.arch}`, 'irsdk.node');
const fromSource = /^(1|true)$/i.test(process.env.npm_config_build_from_source ?? '');

if (fs.existsSync(prebuilt) && !fromSource) {
  console.log(`irsdk-addon: using the prebuilt ${path.relative(root, prebuilt)}`);
  process.exit(0);
}
const cmakeJs = require.resolve('cmake-js/bin/cmake-js', { paths: [root] });
const build = spawnSync(process.execPath, [cmakeJs, 'compile', '--out', 'build'], { cwd: root, stdio: 'inherit' });
process.exit(build.status ?? 1);
