'use strict';
// Checks the cross-built Windows binaries in prebuilds/win32-x64/: they may
// need nothing but system DLLs at load time (user32 for the simulator's
// command message), take Node-API from a
// delay-loaded "node.exe" (bound by our hook to the host), and export the
// module's two entry points only. Runs on Linux after `npm run
// prebuild:win32`, with mingw-w64's objdump.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const { peImports } = require('../../tools/pe-imports');

const root = path.join(__dirname, '..', '..');
const objdump = 'x86_64-w64-mingw32-objdump';
const nodeApiExports = new Set(
  fs.readFileSync(require('node-api-headers').def_paths.node_api_def, 'latin1')
    .split(/\r?\n/).map((line) => line.trim())
    .filter((line) => line && !/^(NAME|EXPORTS)\b/.test(line)));

const binaries = ['irsdk.node', 'irsdk_publisher.node'].map((file) =>
  path.join(root, 'prebuilds', 'win32-x64', file));

function objdumpImports(file) {
  const text = execFileSync(objdump, ['-p', file], { encoding: 'latin1' });
  const dlls = [...text.matchAll(/^\s*DLL Name: (\S+)/gm)].map((m) => m[1]);
  const exports = [...text.matchAll(/^\s*\[\s*\d+\] (\S+)$/gm)].map((m) => m[1]);
  return { text, dlls, exports };
}

for (const file of binaries) {
  const name = path.basename(file);

  test(`${name}: imports only KERNEL32.dll, USER32.dll and msvcrt.dll at load time`, () => {
    const { dlls } = objdumpImports(file);
    assert.deepEqual(dlls.sort(), ['KERNEL32.dll', 'USER32.dll', 'msvcrt.dll']);
    // The table read by hand agrees with objdump, so the delay-import check
    // below reads the same image correctly.
    assert.deepEqual(peImports(fs.readFileSync(file)).imports.map((i) => i.dll).sort(), dlls);
  });

  test(`${name}: takes Node-API from a delay-loaded node.exe and nothing else`, () => {
    const { delayImports } = peImports(fs.readFileSync(file));
    assert.deepEqual(delayImports.map((d) => d.dll), ['node.exe']);
    const names = delayImports[0].names;
    assert.ok(names.includes('napi_create_function'), names.join(' '));
    assert.deepEqual(names.filter((n) => !nodeApiExports.has(n)), []);
  });

  test(`${name}: exports the two module entry points only`, () => {
    const { exports } = objdumpImports(file);
    assert.deepEqual(exports.sort(),
      ['napi_register_module_v1', 'node_api_module_get_api_version_v1']);
  });
}
