'use strict';
// The package as a user gets it: `npm pack` (whose prepack step builds the
// prebuilt binaries), the tarball's file list, and installs of the tarball
// into fresh projects whose PATH has node, npm and sh but no compiler,
// CMake or make, which then read the stand-in through the package. The
// installs take the runtime dependencies from the npm cache, or from the
// registry where the cache lacks them. Linux only: the Windows leg does the
// same under node.exe.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { ADDONS } = require('../../lib/load-binary');
const { BUILD_PACKAGES } = require('../../lib/source-build');
const { PREBUILT_PLATFORMS } = require('../../tools/prebuild');

const packageRoot = path.join(__dirname, '..', '..');
const manifest = require('../../package.json');
const COMPILERS = ['cmake', 'make', 'cc', 'c++', 'gcc', 'g++', 'clang', 'clang++'];
const skip = process.platform !== 'linux' && 'packing builds the prebuilt binaries on Linux';

// Files of the package folder that ship: the sources a build uses, the
// documentation, and what runs. Derived from the package's own files, so
// that a new module or source is expected without a change here.
function expectedFiles() {
  const walk = (dir) => fs.readdirSync(path.join(packageRoot, dir), { withFileTypes: true })
    .flatMap((entry) => entry.isDirectory() ? walk(`${dir}/${entry.name}`) : [`${dir}/${entry.name}`]);
  const cmakeLists = fs.readFileSync(path.join(packageRoot, 'CMakeLists.txt'), 'utf8');
  const cmakeFiles = [...cmakeLists.matchAll(/^include\((cmake\/[\w.-]+\.cmake)\)/gm)].map((m) => m[1]);
  const buildText = [cmakeLists, ...cmakeFiles.map((file) => fs.readFileSync(path.join(packageRoot, file), 'utf8'))].join('\n');
  // The sources the build names, and the headers they include, followed.
  const sources = new Set();
  const follow = (file) => {
    if (sources.has(file)) return;
    sources.add(file);
    const text = fs.readFileSync(path.join(packageRoot, file), 'utf8');
    for (const [, header] of text.matchAll(/^#include "([^"]+)"/gm)) follow(path.posix.join(path.posix.dirname(file), header));
  };
  for (const [file] of buildText.matchAll(/\bsrc\/[\w/.-]+\.cc\b/g)) follow(file);
  const installScript = /^node (\S+)$/.exec(manifest.scripts.install)[1];
  return [
    'package.json', 'README.md', 'LICENSE', manifest.main, manifest.types, 'CMakeLists.txt', ...cmakeFiles,
    installScript, ...sources,
    ...Object.values(manifest.bin).map((file) => path.posix.normalize(file)),
    ...walk('lib'),
    ...walk('docs'), 'docs/guide.md',
    ...PREBUILT_PLATFORMS.flatMap((platform) => ADDONS.map((file) => `prebuilds/${platform}/${file}`)),
  ].sort();
}

const NEVER_SHIPPED = [
  { what: 'tests and fixtures', pattern: /(^|\/)(test|tests|fixtures?)\// },
  { what: 'build trees', pattern: /(^|\/)build(-[\w-]+)?\/|CMakeCache\.txt$|CMakeFiles\// },
  { what: 'object files and libraries', pattern: /\.(o|obj|a|lib|exe)$/ },
  { what: 'logs and profiles', pattern: /\.(log|cpuprofile)$/ },
  { what: 'tarballs', pattern: /\.tgz$/ },
  { what: 'installed dependencies and the lock file', pattern: /(^|\/)node_modules\/|package-lock\.json$/ },
  { what: 'benchmarks, fuzzers and the development tools', pattern: /^(bench|fuzz)\/|^tools\/(?!install\.js$)/ },
  { what: 'settings of editors and linters', pattern: /(^|\/)\.|^eslint\.config\.js$/ },
];

// A folder of links to node, npm and sh only, so that nothing the
// installs run can reach a compiler.
function bareBin(dir) {
  fs.mkdirSync(dir);
  const npmCli = process.env.npm_execpath && /npm-cli\.js$/.test(process.env.npm_execpath)
    ? process.env.npm_execpath : fs.realpathSync(onPath('npm'));
  fs.symlinkSync(process.execPath, path.join(dir, 'node'));
  fs.symlinkSync(npmCli, path.join(dir, 'npm'));
  fs.symlinkSync(fs.realpathSync(onPath('sh')), path.join(dir, 'sh'));
  return dir;
}

function onPath(command) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const file = path.join(dir, command);
    if (dir && fs.existsSync(file)) return file;
  }
  throw new Error(`${command} is not on PATH`);
}

// This run's environment without what an outer `npm run` set for itself.
function environment(pathValue) {
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !/^(npm_|init_cwd$)/i.test(key)));
  return { ...env, PATH: pathValue };
}

function run(command, args, { cwd, env = environment(process.env.PATH), timeout = 300000 }) {
  const result = spawnSync(command, args, { cwd, env, encoding: 'utf8', timeout });
  if (result.error) throw result.error;
  return { code: result.status, output: `${result.stdout}${result.stderr}` };
}

const NPM_FLAGS = ['--prefer-offline', '--no-audit', '--no-fund', '--no-update-notifier', '--foreground-scripts'];

// A fresh project with the tarball installed by the bare PATH's npm.
function consumerProject(name, flags = []) {
  const dir = path.join(work.dir, `${name} project`);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'package.json'), JSON.stringify({ name, version: '1.0.0', private: true }));
  const install = run('npm', ['install', work.tarball, ...NPM_FLAGS, ...flags], { cwd: dir, env: environment(work.bin) });
  assert.equal(install.code, 0, `npm install failed:\n${install.output}`);
  return { dir, installed: path.join(dir, 'node_modules', 'irsdk-addon'), output: install.output };
}

// Every package folder under a node_modules tree, with its name.
function installedPackages(modules) {
  if (!fs.existsSync(modules)) return [];
  return fs.readdirSync(modules).filter((name) => !name.startsWith('.')).flatMap((name) => {
    const dir = path.join(modules, name);
    if (name.startsWith('@')) return installedPackages(dir).map((p) => ({ ...p, name: `${name}/${p.name}` }));
    return [{ name, dir }, ...installedPackages(path.join(dir, 'node_modules'))];
  });
}

function bytesUnder(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).reduce((sum, entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return sum + bytesUnder(file);
    return sum + (entry.isFile() ? fs.statSync(file).size : 0);
  }, 0);
}

// The consumer check runs from the project, as its own code would.
function checkConsumer(project, env, ...args) {
  fs.copyFileSync(path.join(__dirname, 'consumer-check.js'), path.join(project.dir, 'consumer-check.js'));
  const result = run(process.execPath, ['consumer-check.js', ...args], { cwd: project.dir, env, timeout: 60000 });
  assert.equal(result.code, 0, result.output);
}

const work = {};

before(() => {
  if (skip) return;
  work.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk package '));
  work.bin = bareBin(path.join(work.dir, 'bin'));
  const pack = run('npm', ['pack', '--pack-destination', work.dir], { cwd: packageRoot });
  assert.equal(pack.code, 0, `npm pack failed:\n${pack.output}`);
  work.tarball = path.join(work.dir, `${manifest.name}-${manifest.version}.tgz`);
  const listing = run('tar', ['-tzf', work.tarball], { cwd: work.dir });
  assert.equal(listing.code, 0, listing.output);
  work.files = listing.output.split('\n').filter((line) => line && !line.endsWith('/')).map((line) => line.replace(/^package\//, '')).sort();
  const extracted = path.join(work.dir, 'extracted');
  fs.mkdirSync(extracted);
  assert.equal(run('tar', ['-xzf', work.tarball, '-C', extracted], { cwd: work.dir }).code, 0);
  work.extracted = path.join(extracted, 'package');
});

after(() => {
  if (work.dir) fs.rmSync(work.dir, { recursive: true, force: true });
});

test('the tarball ships exactly the package\'s files, and packing leaves no copy behind', { skip }, (t) => {
  const expected = expectedFiles();
  assert.deepEqual({ missing: expected.filter((f) => !work.files.includes(f)), extra: work.files.filter((f) => !expected.includes(f)) },
    { missing: [], extra: [] });
  assert.ok(!fs.existsSync(path.join(packageRoot, 'docs', 'guide.md')), 'postpack left docs/guide.md');
  t.diagnostic(`tarball: ${fs.statSync(work.tarball).size} bytes, ${work.files.length} files`);
});

test('nothing of the development tree ships', { skip }, async (t) => {
  for (const { what, pattern } of NEVER_SHIPPED) {
    await t.test(what, () => assert.deepEqual(work.files.filter((file) => pattern.test(file)), []));
  }
});

test('the shipped guide is the repository\'s README, and the package README stands on its own', { skip }, () => {
  const guide = fs.readFileSync(path.join(work.extracted, 'docs', 'guide.md'), 'utf8');
  const readme = fs.readFileSync(path.join(packageRoot, '..', '..', 'README.md'), 'utf8');
  assert.ok(guide.endsWith(readme.slice(readme.indexOf('\n'))), 'docs/guide.md is not the repository README');
  const short = fs.readFileSync(path.join(work.extracted, 'README.md'), 'utf8');
  assert.doesNotMatch(short, /two folders above|in a clone/, 'the package README sends readers to a clone');
  // Every file the package README names in docs/ ships.
  const named = [...short.matchAll(/\bdocs\/[\w.-]+\.(md|png)\b/g)].map((m) => m[0]);
  assert.ok(named.length > 0, 'the package README names no docs');
  assert.deepEqual(named.filter((file) => !work.files.includes(file)), []);
});

test('the build tools are optional peers for consumers and development tools in a clone', { skip }, () => {
  for (const name of BUILD_PACKAGES) {
    assert.ok(!Object.hasOwn(manifest.dependencies, name), `${name} is a runtime dependency`);
    assert.equal(manifest.devDependencies[name], manifest.peerDependencies[name], name);
    assert.deepEqual(manifest.peerDependenciesMeta[name], { optional: true }, name);
  }
  assert.ok(!Object.hasOwn(manifest, 'private'), 'the package is private');
});

// What every Linux that runs Node.js has.
const SYSTEM_LIBRARIES = ['libc.so.6', 'libm.so.6', 'libstdc++.so.6', 'libgcc_s.so.1', 'ld-linux-x86-64.so.2',
  'libpthread.so.0', 'librt.so.1'];

// The glibc the READMEs name for the Linux binaries, against the newest
// symbol version the binaries take from it.
test('the prebuilt Linux binaries need the glibc the READMEs name, and export only the entry points', { skip }, async (t) => {
  const readmes = [path.join(work.extracted, 'README.md'), path.join(work.extracted, 'docs', 'guide.md')];
  for (const file of ADDONS) {
    await t.test(file, () => {
      const binary = path.join(work.extracted, 'prebuilds', 'linux-x64', file);
      const symbols = run('objdump', ['-T', binary], { cwd: work.dir });
      assert.equal(symbols.code, 0, symbols.output);
      const versions = [...symbols.output.matchAll(/\bGLIBC_(\d+)\.(\d+)/g)].map((m) => [Number(m[1]), Number(m[2])]);
      const [major, minor] = versions.sort((a, b) => a[0] - b[0] || a[1] - b[1]).at(-1);
      for (const readme of readmes) {
        const stated = /glibc (\d+\.\d+) or later/.exec(fs.readFileSync(readme, 'utf8'));
        assert.ok(stated, `${path.basename(readme)} names no glibc`);
        assert.equal(stated[1], `${major}.${minor}`, path.basename(readme));
      }
      const defined = run('nm', ['-D', '--defined-only', binary], { cwd: work.dir }).output;
      const exported = defined.split('\n').filter((line) => / T /.test(line)).map((line) => line.split(/\s+/).pop());
      assert.deepEqual(exported.sort(), ['napi_register_module_v1', 'node_api_module_get_api_version_v1']);
      const needed = [...run('objdump', ['-p', binary], { cwd: work.dir }).output.matchAll(/^\s*NEEDED\s+(\S+)/gm)].map((m) => m[1]);
      assert.deepEqual(needed.filter((library) => !SYSTEM_LIBRARIES.includes(library)), []);
    });
  }
});

test('installed without compilers, the package builds nothing and reads the stand-in', { skip }, async (t) => {
  const env = environment(work.bin);
  for (const command of COMPILERS) {
    assert.equal(spawnSync(command, ['--version'], { env }).error?.code, 'ENOENT', `${command} is reachable`);
  }
  const cases = [
    { name: 'with its install step', flags: [], printed: /using the prebuilt binaries in prebuilds\/linux-x64\// },
    { name: 'with install scripts off', flags: ['--ignore-scripts'], printed: null },
  ];
  for (const { name, flags, printed } of cases) {
    await t.test(name, () => {
      const project = consumerProject(`consumer-${flags.length}`, flags);
      if (printed) assert.match(project.output, printed);
      assert.ok(!fs.existsSync(path.join(project.installed, 'build')), 'the install made a build folder');
      const packages = installedPackages(path.join(project.dir, 'node_modules'));
      const installed = new Set(packages.map((p) => p.name));
      assert.deepEqual(BUILD_PACKAGES.filter((p) => installed.has(p)), [], 'build tools installed');
      assert.deepEqual(Object.keys(manifest.dependencies).filter((p) => !installed.has(p)), [], 'runtime dependencies missing');
      checkConsumer(project, env);
      if (!printed) return;
      work.project = project;
      t.diagnostic(`consumer install: ${packages.length} packages, ${bytesUnder(path.join(project.dir, 'node_modules'))} bytes`);
    });
  }
});

// Packing has just put this platform's binaries in prebuilds/; the clone's
// tests still need its own build.
test('in a clone, the install step builds from source though prebuilt binaries are at hand', { skip }, () => {
  assert.ok(fs.existsSync(path.join(packageRoot, 'prebuilds', 'linux-x64', 'irsdk.node')));
  const install = run(process.execPath, [path.join(packageRoot, 'tools', 'install.js')], { cwd: packageRoot });
  assert.equal(install.code, 0, install.output);
  assert.match(install.output, /building from source \(a development checkout\)/);
  assert.ok(fs.existsSync(path.join(packageRoot, 'build', 'Release', 'irsdk.node')));
});

test('without a binary for the platform, requiring the package says which platforms it has and how to build', { skip }, () => {
  const copy = path.join(work.dir, 'no binary here');
  fs.cpSync(work.extracted, copy, { recursive: true });
  fs.rmSync(path.join(copy, 'prebuilds', 'linux-x64'), { recursive: true });
  const loaded = run(process.execPath, ['-e', 'require("./index.js")'], { cwd: copy, env: environment(work.bin) });
  assert.notEqual(loaded.code, 0, loaded.output);
  assert.match(loaded.output, /irsdk\.node was not found for linux-x64/);
  assert.match(loaded.output, /Prebuilt binaries are here for win32-x64 only\./);
  assert.match(loaded.output, /npm rebuild irsdk-addon --build-from-source/);
  for (const name of BUILD_PACKAGES) assert.match(loaded.output, new RegExp(`\\b${name}@\\^`));
});

test('a build from source names the tools it lacks, and builds the shipped sources with them', { skip }, async (t) => {
  assert.ok(work.project, 'no consumer project from the install test');
  const project = work.project;
  await t.test('without the tools', () => {
    const rebuild = run('npm', ['rebuild', 'irsdk-addon', '--build-from-source', ...NPM_FLAGS], { cwd: project.dir, env: environment(work.bin) });
    assert.notEqual(rebuild.code, 0, rebuild.output);
    assert.match(rebuild.output, /cannot build from source \(--build-from-source\): CMake, cmake-js, node-addon-api, node-api-headers not found/);
    assert.match(rebuild.output, /C\+\+20 compiler/);
    for (const name of BUILD_PACKAGES) assert.match(rebuild.output, new RegExp(`npm install --save-dev .*\\b${name}@\\^`));
    assert.ok(!fs.existsSync(path.join(project.installed, 'build')));
  });
  await t.test('with the tools', () => {
    const tools = BUILD_PACKAGES.map((name) => `${name}@${manifest.peerDependencies[name]}`);
    const added = run('npm', ['install', '--save-dev', ...tools, ...NPM_FLAGS, '--ignore-scripts'], { cwd: project.dir });
    assert.equal(added.code, 0, added.output);
    const rebuild = run('npm', ['rebuild', 'irsdk-addon', '--build-from-source', ...NPM_FLAGS], { cwd: project.dir });
    assert.equal(rebuild.code, 0, rebuild.output);
    assert.match(rebuild.output, /building from source \(--build-from-source\)/);
    checkConsumer(project, environment(process.env.PATH), 'build');
  });
});
