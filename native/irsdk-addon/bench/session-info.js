'use strict';
// Times parseSessionInfo on a large session text in the simulator's style.
//   node bench/session-info.js [--kb 500] [--runs 30] [--yaml PATH]
// With --yaml PATH (the folder of an installed `yaml` package, which this
// package does not depend on) it also times that library after a pass that
// rewrites every value into a form YAML reads literally, and checks that
// both give the same objects.

const assert = require('node:assert');
const { parseSessionInfo } = require('../lib/session-info');
const { buildSessionText } = require('../test/js/fixtures/session-text');

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 ? process.argv[at + 1] : fallback;
}

const NUMBER = /^-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?$/;

// JSON's escapes are valid in YAML's double-quoted style; YAML also wants
// DEL, the C1 controls and the byte-order mark escaped.
function quote(value) {
  return JSON.stringify(value).replace(/[\u007f-\u009f\ufeff\u2028\u2029]/g,
    (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

function literalValue(value) {
  if (value.length >= 2 && value[0] === '"' && value[value.length - 1] === '"') return quote(value.slice(1, -1));
  return NUMBER.test(value) ? value : quote(value);
}

function trimLine(raw) {
  let end = raw.length;
  while (end > 0 && ' \t\r'.includes(raw[end - 1])) end--;
  return raw.slice(0, end);
}

// Indentation of a line and of its content after any "- " item marks.
function columns(line) {
  let indent = 0;
  while (line[indent] === ' ') indent++;
  let at = indent;
  while (line.startsWith('- ', at)) { at += 2; while (line[at] === ' ') at++; }
  return { indent, at };
}

// Whether the `key:` whose content starts at column `at` opens a block: the
// next non-blank line is deeper, or an item at the key's own column.
function opensBlock(lines, index, at) {
  for (let i = index + 1; i < lines.length; i++) {
    if (lines[i] === '') continue;
    if (lines[i] === '...') return false;
    const next = columns(lines[i]);
    return next.indent > at || (next.indent === at && lines[i].startsWith('-', at));
  }
  return false;
}

// Line by line, so the library's line numbers stay those of the text.
function sanitise(text) {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0) end--;
  const lines = text.slice(0, end).split('\n').map(trimLine);
  return lines.map((line, index) => {
    const { at } = columns(line);
    if (line === '---' || line === '...' || at === line.length || line.slice(at) === '-') return line;
    const head = line.slice(0, at);
    const content = line.slice(at);
    const colon = content.indexOf(': ');
    if (colon >= 0) return `${head}${quote(content.slice(0, colon))}: ${literalValue(content.slice(colon + 2))}`;
    if (content.endsWith(':')) {
      const key = quote(content.slice(0, -1));
      return opensBlock(lines, index, at) ? `${head}${key}:` : `${head}${key}: ""`;
    }
    return `${head}${literalValue(content)}`;
  }).join('\n');
}

function time(runs, fn) {
  fn();
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    fn();
    samples.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  samples.sort((a, b) => a - b);
  return { median: samples[Math.floor(runs / 2)], best: samples[0] };
}

function main() {
  const kb = Number(option('kb', 500));
  const runs = Number(option('runs', 30));
  const yamlPath = option('yaml');
  const { text } = buildSessionText({ cars: 60, targetBytes: kb * 1024 });
  const lines = text.split('\n').length;
  console.log(`session text: ${(Buffer.byteLength(text) / 1024).toFixed(0)} KB, ${lines} lines`);

  const own = time(runs, () => parseSessionInfo(text));
  console.log(`parseSessionInfo:           median ${own.median.toFixed(2)} ms, best ${own.best.toFixed(2)} ms`);
  const heapBefore = process.memoryUsage().heapUsed;
  const kept = parseSessionInfo(text);
  console.log(`  result heap: ~${((process.memoryUsage().heapUsed - heapBefore) / 1e6).toFixed(1)} MB`);

  if (yamlPath) {
    const YAML = require(require.resolve('yaml', { paths: [yamlPath] }));
    const options = { schema: 'core', uniqueKeys: true, maxAliasCount: 0 };
    assert.deepStrictEqual(YAML.parse(sanitise(text), options), kept);
    const pass = time(runs, () => sanitise(text));
    const lib = time(runs, () => YAML.parse(sanitise(text), options));
    console.log(`sanitise pass alone:        median ${pass.median.toFixed(2)} ms`);
    console.log(`sanitise + yaml ${require(require.resolve('yaml/package.json', { paths: [yamlPath] })).version}:      median ${lib.median.toFixed(2)} ms, best ${lib.best.toFixed(2)} ms`);
    try {
      YAML.parse(text, { ...options, logLevel: 'error' });
      console.log('yaml on the raw text: parsed (values not checked)');
    } catch (error) {
      console.log(`yaml on the raw text: ${error.message.split('\n')[0]}`);
    }
  }
}

if (require.main === module) main();
