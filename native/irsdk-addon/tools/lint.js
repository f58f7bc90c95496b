#!/usr/bin/env node
'use strict';
// npm run lint: clang-format in check mode over the C and C++ sources, then
// ESLint over the JavaScript. `--fix` rewrites the files instead.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
const fix = process.argv.includes('--fix');
const NATIVE_DIRS = ['src', 'test/cpp', 'test/windows', 'bench', 'fuzz'];

function nativeSources() {
  const out = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (/\.(c|cc|h)$/.test(entry.name)) out.push(file);
    }
  };
  for (const dir of NATIVE_DIRS) if (fs.existsSync(path.join(root, dir))) walk(path.join(root, dir));
  return out;
}

function clangFormat(files) {
  const args = fix ? ['-i', ...files] : ['--dry-run', '--Werror', ...files];
  const result = spawnSync('clang-format', args, { cwd: root, stdio: 'inherit' });
  if (result.error) throw new Error(`clang-format: ${result.error.message} (install clang-format)`);
  return result.status === 0;
}

// ESLint's package exports no path to its command, so it is found beside
// its package.json.
const eslint = path.join(path.dirname(require.resolve('eslint/package.json')), 'bin', 'eslint.js');

let ok = clangFormat(nativeSources());
const linted = spawnSync(process.execPath, [eslint, ...(fix ? ['--fix'] : []), '.'], { cwd: root, stdio: 'inherit' });
if (linted.error) throw linted.error;
if (linted.status !== 0) ok = false;
if (!ok) {
  process.stderr.write('lint: problems found (npm run lint -- --fix rewrites what the tools can)\n');
  process.exitCode = 1;
}
