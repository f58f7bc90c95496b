'use strict';
// The one error of a file a reader refuses, and the one map from its codes
// to the commands' exit codes: both formats throw the same class, and every
// command exits the same way for it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { TelemetryFileError, FILE_ERRORS } = require('../../lib/file-error');
const { fileErrorExit, FILE_ERROR_EXITS } = require('../../lib/cli/file-exit');
const { EXIT } = require('../../lib/cli/command-line');
const { FORMATS } = require('../../lib/formats');
const { runCommand } = require('./processes');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk file errors-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));

test('a file error names the file, and the line or the field where one is known', () => {
  const cases = [
    [['a.gz', 'not valid JSON', { line: 4 }], 'a.gz: line 4: not valid JSON', { line: 4 }],
    [['a.gz', 'holds no frames', { line: 0 }], 'a.gz: holds no frames', {}],
    [['b.ibt', 'tick rate 0', { field: 'tickRate' }], 'b.ibt: tick rate 0', { field: 'tickRate' }],
    [['c', 'cannot be opened: ENOENT', { code: FILE_ERRORS.unopenable }], 'c: cannot be opened: ENOENT', {}],
  ];
  for (const [args, message, where] of cases) {
    const error = new TelemetryFileError(...args);
    assert.ok(error instanceof Error);
    assert.equal(error.name, 'TelemetryFileError');
    assert.equal(error.message, message);
    assert.equal(error.file, args[0]);
    assert.equal(error.code, args[2].code ?? FILE_ERRORS.invalid);
    assert.deepEqual({ line: error.line, field: error.field }, { line: where.line, field: where.field });
  }
  const cause = new Error('EIO');
  assert.equal(new TelemetryFileError('d', 'cannot be read', { code: FILE_ERRORS.unopenable, cause }).cause, cause);
  assert.throws(() => new TelemetryFileError('e', 'x', { code: 'ERR_SOMETHING' }), TypeError);
});

test('each file error code has one exit code, and nothing else gets one', () => {
  assert.deepEqual(Object.keys(FILE_ERROR_EXITS).sort(), Object.values(FILE_ERRORS).sort());
  const expected = [[FILE_ERRORS.invalid, EXIT.damaged, 3], [FILE_ERRORS.unopenable, EXIT.unopenable, 4]];
  for (const [code, exit, number] of expected) {
    assert.equal(exit, number);
    assert.equal(fileErrorExit(new TelemetryFileError('f', 'why', { code })), number, code);
  }
  const others = [new Error('x'), Object.assign(new Error('y'), { code: FILE_ERRORS.invalid }), new RangeError('z'), null, undefined];
  for (const error of others) assert.equal(fileErrorExit(error), undefined, String(error));
});

test('both formats refuse a file that cannot be opened, and a foreign one, with the same class', async () => {
  const missing = path.join(directory, 'missing');
  const foreign = path.join(directory, 'foreign');
  fs.writeFileSync(foreign, 'not telemetry at all\n');
  for (const format of Object.values(FORMATS)) {
    for (const [file, code] of [[missing, FILE_ERRORS.unopenable], [directory, FILE_ERRORS.unopenable], [foreign, FILE_ERRORS.invalid]]) {
      await assert.rejects(format.scan(file), (error) => {
        assert.ok(error instanceof TelemetryFileError, `${format.name} ${file}: ${error.stack}`);
        assert.equal(error.code, code, `${format.name} ${file}`);
        assert.equal(error.file, file);
        assert.ok(error.message.startsWith(`${file}: `));
        return true;
      });
    }
  }
});

test('irsdk-sim and irsdk-ibt exit by the one map', async () => {
  const foreign = path.join(directory, 'foreign.ibt');
  fs.writeFileSync(foreign, Buffer.alloc(200, 1));
  const missing = path.join(directory, 'missing.ibt');
  const cases = [
    [['irsdk-sim', '--replay', foreign], EXIT.damaged],
    [['irsdk-ibt', 'summary', foreign], EXIT.damaged],
    [['irsdk-sim', '--replay', missing], EXIT.unopenable],
    [['irsdk-ibt', 'vars', missing], EXIT.unopenable],
  ];
  for (const [[name, ...args], code] of cases) {
    const result = await runCommand(name, args);
    assert.equal(result.code, code, `${name} ${args.join(' ')}: ${result.stderr}`);
    assert.match(result.stderr, new RegExp(`^${name}: ${args.at(-1).replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}: `));
  }
});
