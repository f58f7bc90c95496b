'use strict';
// The package as another user can load it, for the cases that run the
// module as an unprivileged user: a checkout under a folder that others
// cannot enter (a home folder of mode 0700, a CI folder from `mktemp -d`)
// cannot be loaded by them from where it is. The copy holds what such a
// process requires, the entry, lib/, bin/ and the two add-ons, in a temporary
// folder that everyone may read; the caller removes it.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { candidates } = require('../../lib/load-binary');

const root = path.join(__dirname, '..', '..');
const BINARIES = ['irsdk.node', 'irsdk_publisher.node'];

// Whether every folder from `dir` up to the root lets others pass.
function enterableByOthers(dir) {
  for (let at = path.resolve(dir); ; at = path.dirname(at)) {
    if ((fs.statSync(at).mode & 0o001) === 0) return false;
    if (path.dirname(at) === at) return true;
  }
}

// Readable by all, whatever the umask the checkout was made with.
function openUp(entry) {
  const status = fs.statSync(entry);
  fs.chmodSync(entry, status.isDirectory() ? 0o755 : 0o644);
  if (status.isDirectory()) for (const name of fs.readdirSync(entry)) openUp(path.join(entry, name));
}

// Returns { root, remove() }, or null when no temporary folder can be
// entered by others (then the cases cannot run as another user here).
function readableCopy() {
  const base = [os.tmpdir(), '/tmp'].find((dir) => fs.existsSync(dir) && enterableByOthers(dir));
  if (base === undefined) return null;
  const dir = fs.mkdtempSync(path.join(base, 'irsdk-readable-'));
  const remove = () => fs.rmSync(dir, { recursive: true, force: true });
  try {
    for (const entry of ['index.js', 'package.json', 'lib', 'bin']) {
      fs.cpSync(path.join(root, entry), path.join(dir, entry), { recursive: true });
    }
    // Where the loader looks first, whichever of its places the checkout
    // has the binary in.
    const release = path.join(dir, 'build', 'Release');
    fs.mkdirSync(release, { recursive: true });
    for (const binary of BINARIES) {
      const found = candidates(binary).find((file) => fs.existsSync(file));
      if (found === undefined) throw new Error(`${binary} is not built`);
      fs.copyFileSync(found, path.join(release, binary));
    }
    openUp(dir);
  } catch (error) {
    remove();
    throw error;
  }
  return { root: dir, remove };
}

module.exports = { readableCopy };
