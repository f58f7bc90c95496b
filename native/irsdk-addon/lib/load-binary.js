'use strict';
// Finds a native add-on of this package by the usual prebuild convention:
// a local build in build/Release first, then a prebuilt binary in
// prebuilds/<platform>-<arch>/. Names are explicit because the package
// ships two add-ons side by side.

const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');

function candidates(fileName) {
  return [
    path.join(root, 'build', 'Release', fileName),
    path.join(root, 'prebuilds', `${process.platform}-${process.arch}`, fileName),
  ];
}

function loadBinary(fileName) {
  const files = candidates(fileName);
  const found = files.find((file) => fs.existsSync(file));
  if (!found) {
    throw new Error(
      `${fileName} was not found for ${process.platform}-${process.arch}; looked for:\n  ` +
      `${files.join('\n  ')}\nRun "npm install" in ${root} to build it.`);
  }
  return require(found);
}

module.exports = { loadBinary, candidates };
