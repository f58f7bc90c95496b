#!/usr/bin/env node
'use strict';
// npm's prepack and postpack steps for the documentation: the whole guide is
// the repository's README, two folders above the package, which a packed
// copy would not have; it ships as docs/guide.md. `--remove` takes the
// copy away again after packing, so a clone never holds a stale one.
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const source = path.join(root, '..', '..', 'README.md');
const copy = path.join(root, 'docs', 'guide.md');

// Put under the title.
const NOTE = '\n> The guide to the irsdk-addon package: the README of the repository it\n' +
  '> comes from, as it was when this copy was packed. Paths such as\n' +
  '> `native/irsdk-addon/docs/` are the repository\'s; in the installed\n' +
  '> package that folder is `docs/`, beside this file.\n';

if (process.argv.includes('--remove')) {
  fs.rmSync(copy, { force: true });
} else if (!fs.existsSync(source)) {
  console.error(`guide-copy: ${source} not found: the package is packed from a clone of its repository`);
  process.exitCode = 1;
} else {
  fs.writeFileSync(copy, fs.readFileSync(source, 'utf8').replace(/^.*\n/, (title) => title + NOTE));
  console.log('docs/guide.md');
}
