#!/usr/bin/env node
'use strict';
// npm's install step. An installed copy of the package uses the binaries it
// ships for its platform and builds nothing, so it needs neither a compiler
// nor the build's npm packages. It builds from source with cmake-js when:
// - this is a development checkout (it has the test suites, which never
//   ship), whose tests use the fresh build;
// - the package has no binaries for the platform;
// - npm install --build-from-source asks (npm_config_build_from_source=true).
// When a build is needed and the tools are missing, it says which to install.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { ADDONS, prebuiltFile } = require('../lib/load-binary');
const { BUILD_PACKAGES, sourceBuildHelp } = require('../lib/source-build');

const root = path.join(__dirname, '..');
const platform = `${process.platform}-${process.arch}`;

function reasonToBuild() {
  if (fs.existsSync(path.join(root, 'test'))) return 'a development checkout';
  if (/^(1|true)$/i.test(process.env.npm_config_build_from_source ?? '')) return '--build-from-source';
  if (!ADDONS.every((file) => fs.existsSync(prebuiltFile(file)))) return `no prebuilt binaries for ${platform}`;
  return null;
}

function resolvable(name) {
  try {
    require.resolve(`${name}/package.json`, { paths: [root] });
    return true;
  } catch {
    return false;
  }
}

function fail(message) {
  console.error(`irsdk-addon: ${message}\n${sourceBuildHelp()}`);
  process.exit(1);
}

const reason = reasonToBuild();
if (reason === null) {
  console.log(`irsdk-addon: using the prebuilt binaries in prebuilds/${platform}/`);
  process.exit(0);
}
const missing = [
  ...(spawnSync('cmake', ['--version'], { stdio: 'ignore' }).error ? ['CMake'] : []),
  ...BUILD_PACKAGES.filter((name) => !resolvable(name)),
];
if (missing.length > 0) fail(`cannot build from source (${reason}): ${missing.join(', ')} not found.`);

console.log(`irsdk-addon: building from source (${reason})`);
const cmakeJs = require.resolve('cmake-js/bin/cmake-js', { paths: [root] });
const build = spawnSync(process.execPath, [cmakeJs, 'compile', '--out', 'build'], { cwd: root, stdio: 'inherit' });
if (build.status !== 0) fail(`the build from source failed (${reason}); see its output above.`);
