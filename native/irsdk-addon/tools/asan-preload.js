'use strict';
// Loaded with --require by tools/run-asan.js: every require of one of this
// package's add-ons (build/Release/*.node) gets the sanitizer build from
// build-asan/ instead. Node passes --require on to worker threads.
const Module = require('node:module');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const release = path.join(root, 'build', 'Release') + path.sep;
const sanitized = path.join(root, 'build-asan');
const load = Module._extensions['.node'];

Module._extensions['.node'] = function loadSanitized(module, filename) {
  if (filename.startsWith(release)) {
    const replacement = path.join(sanitized, path.basename(filename));
    if (!fs.existsSync(replacement)) throw new Error(`no sanitizer build at ${replacement}`);
    return load.call(this, module, replacement);
  }
  return load.call(this, module, filename);
};
