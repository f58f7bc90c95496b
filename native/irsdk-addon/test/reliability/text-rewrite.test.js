'use strict';
// Texts rewritten in place while getSessionInfo and getAllVariables make
// strings of them: a string made straight from the live bytes lets the
// runtime size it from one version and fill it from another (characters
// never written, heap corruption). In child processes, so a crash fails
// the test instead of ending the suite.
require('../own-names'); // named objects of this run's own
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { once } = require('node:events');
const path = require('node:path');
const readline = require('node:readline');

const MILLISECONDS = Number(process.env.IRSDK_REWRITE_MS ?? 3000);

test('strings hold only characters the writer wrote', { timeout: MILLISECONDS + 30_000 }, async () => {
  const writer = spawn(process.execPath, [path.join(__dirname, 'text-rewrite-writer.js')],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  const writerLines = readline.createInterface({ input: writer.stdout })[Symbol.asyncIterator]();
  assert.equal((await writerLines.next()).value, 'ready');

  const reader = spawn(process.execPath, [path.join(__dirname, 'text-rewrite-reader.js'), String(MILLISECONDS)],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  reader.stdout.on('data', (chunk) => { output += chunk; });
  reader.stderr.on('data', (chunk) => { output += chunk; });
  const timer = setTimeout(() => reader.kill('SIGKILL'), MILLISECONDS + 20_000);
  const [code, signal] = await once(reader, 'exit');
  clearTimeout(timer);
  writer.stdin.end();
  const { rewrites } = JSON.parse((await writerLines.next()).value);
  await once(writer, 'exit');

  assert.equal(signal, null, `the reader was killed by ${signal}\n${output}`);
  assert.equal(code, 0, output);
  const seen = JSON.parse(output);
  console.log(`# ${seen.reads} reads while the writer made ${rewrites} rewrites: ` +
    `${seen.versionA} A, ${seen.versionB} B, ${seen.mixed} torn mixes, ${seen.foreign} foreign`);
  assert.equal(seen.foreign, 0, JSON.stringify(seen.examples));
  // The race was real: both versions were read.
  assert.ok(seen.versionA > 0 && seen.versionB > 0, JSON.stringify(seen));
});
