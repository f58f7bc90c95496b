'use strict';
// The package's module boundaries, read from its requires (lazy ones in
// functions included): the commands' helpers in lib/cli take nothing from
// the stand-in in lib/sim, and no library module takes anything from
// lib/cli, which only the commands in bin/ use.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { packageRoot } = require('./helpers');

// The overlay pages are browser modules: they import, and only each other.
const BROWSER_PAGES = 'lib/serve/pages/';

const RULES = [
  { from: 'lib/cli/', to: 'lib/sim/', why: 'the commands\' helpers take nothing from the stand-in' },
  { from: 'lib/', unless: 'lib/cli/', to: 'lib/cli/', why: 'library modules do not depend on the commands\' helpers' },
];

const relative = (file) => path.relative(packageRoot, file).split(path.sep).join('/');

function moduleFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    if (entry.isDirectory()) return relative(file).startsWith(BROWSER_PAGES) ? [] : moduleFiles(file);
    return entry.name.endsWith('.js') ? [file] : [];
  });
}

// Every file of the package that `file` requires, as { from, to } paths
// relative to the package.
function requiresOf(file) {
  const text = fs.readFileSync(file, 'utf8');
  return [...text.matchAll(/require\((['"])(\.[^'"]*)\1\)/g)].map(([, , spec]) =>
    ({ from: relative(file), to: relative(require.resolve(spec, { paths: [path.dirname(file)] })) }));
}

const crosses = ({ from, to }, rule) =>
  from.startsWith(rule.from) && !(rule.unless && from.startsWith(rule.unless)) && to.startsWith(rule.to);

test('lib/cli takes nothing from lib/sim, and no library module takes anything from lib/cli', () => {
  const edges = moduleFiles(path.join(packageRoot, 'lib')).flatMap(requiresOf);
  // The walk sees the requires it must judge, lazy ones among them.
  assert.ok(edges.length > 100, `${edges.length} requires`);
  for (const known of [
    { from: 'lib/cli/send-arguments.js', to: 'lib/cli/command-line.js' },
    { from: 'lib/serve/index.js', to: 'lib/commands.js' },
  ]) {
    assert.ok(edges.some((edge) => edge.from === known.from && edge.to === known.to), `${known.from} requires ${known.to}`);
  }
  const crossings = RULES.flatMap((rule) => edges.filter((edge) => crosses(edge, rule)).map(({ from, to }) => `${from} requires ${to}: ${rule.why}`));
  assert.deepEqual(crossings, []);
});

test('a crossing of either boundary is caught', () => {
  const cases = [
    [{ from: 'lib/cli/command-line.js', to: 'lib/sim/publisher.js' }, true],
    [{ from: 'lib/recorder.js', to: 'lib/cli/command-line.js' }, true],
    [{ from: 'lib/watcher.js', to: 'lib/cli/watch-view.js' }, true],
    [{ from: 'lib/cli/send-arguments.js', to: 'lib/cli/command-line.js' }, false],
    [{ from: 'lib/cli/send-arguments.js', to: 'lib/command-table.js' }, false],
    [{ from: 'lib/sim/controls.js', to: 'lib/command-table.js' }, false],
  ];
  for (const [edge, crossing] of cases) {
    assert.equal(RULES.some((rule) => crosses(edge, rule)), crossing, `${edge.from} requires ${edge.to}`);
  }
});
