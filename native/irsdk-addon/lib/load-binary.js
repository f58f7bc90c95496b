'use strict';
// Finds a native add-on of this package by the prebuildify convention: a
// local build in build/Release first (a clone, or an install built with
// --build-from-source), then the binary the package ships in
// prebuilds/<platform>-<arch>/. Names are explicit because the package has
// two add-ons side by side.

const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');

// The reader, and the stand-in's publisher.
const ADDONS = ['irsdk.node', 'irsdk_publisher.node'];

const platform = () => `${process.platform}-${process.arch}`;

const prebuiltFile = (fileName) => path.join(root, 'prebuilds', platform(), fileName);

// Where a binary is looked for, in order.
const candidates = (fileName) => [path.join(root, 'build', 'Release', fileName), prebuiltFile(fileName)];

// The platforms this copy of the package has binaries for.
function prebuiltPlatforms() {
  const dir = path.join(root, 'prebuilds');
  return fs.existsSync(dir) ? fs.readdirSync(dir).sort() : [];
}

function loadBinary(fileName) {
  const files = candidates(fileName);
  const found = files.find((file) => fs.existsSync(file));
  if (!found) {
    const shipped = prebuiltPlatforms();
    const { sourceBuildHelp } = require('./source-build');
    throw new Error(
      `${fileName} was not found for ${platform()}; looked for:\n  ${files.join('\n  ')}\n` +
      `${shipped.length > 0 ? `Prebuilt binaries are here for ${shipped.join(', ')} only.` : 'No prebuilt binaries are here.'} ` +
      `In a clone, "npm install" in ${root} builds it.\n${sourceBuildHelp()}`);
  }
  return require(found);
}

module.exports = { loadBinary, candidates, prebuiltFile, ADDONS };
