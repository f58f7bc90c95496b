'use strict';
// Recordings and telemetry files that other people hand over, made to ask
// far more of a reader than their size, and paths that are no files: each
// run through the command a user runs, in a child process with a timeout,
// so a stall or a crash fails its case. Every one is refused with its exit
// code and reason, or played with bounded memory and a responsive event
// loop.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const { startCommand } = require('../js/processes');
const hostile = require('./hostile-files');

const LINUX = process.platform === 'linux';
const POSIX = process.platform !== 'win32';
// A folder with a space in its name, as any user's may have.
const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk hostile files-'));
test.after(() => fs.rmSync(directory, { recursive: true, force: true }));
const at = (name) => path.join(directory, name);
const written = (make) => (file) => fs.writeFileSync(file, make());

// A case past its time has stalled: the mended commands answer each in a
// few seconds, the faults took 26 s to hours.
const TIMEOUT_MS = 60_000;

const FILE_CASES = [
  {
    what: 'a recording of 8,192 overlapping doubles of 65,536 elements (23 KB) replays at once',
    name: 'overlapping.ndjson.gz', make: written(hostile.overlappingDoubles),
    command: ['irsdk-sim', '--replay'], code: 0, stdout: /^$/,
  },
  {
    what: '601 catalogues of 65,536 variables (10 MB, gigabytes of text) are beyond the budget of the text',
    name: 'wide.ndjson.gz', make: written(hostile.wideCatalogues),
    command: ['irsdk-sim', '--replay'], code: 3,
    stderr: /: line \d+: its lines decompress to \d+ bytes from the first \d+ bytes of the file, more than the 16 MiB and 64 bytes per byte of the file that a recording may take\n$/,
  },
  {
    what: '601 catalogues of 4,096 variables (22 MB) replay in a heap of 128 MiB: only the first and the largest layout are kept',
    name: 'layouts.ndjson.gz', make: written(hostile.manyLayouts), execArgv: ['--max-old-space-size=128'],
    command: ['irsdk-sim', '--replay'], code: 0, stdout: /^$/,
  },
  {
    what: '200,001 empty catalogue lines that compress as the recorder\'s do replay (no spread over the layouts)',
    name: 'layout-ids.ndjson.gz', make: written(() => hostile.emptyCatalogues({ alike: false })),
    command: ['irsdk-sim', '--replay'], code: 0, stdout: /^$/,
  },
  {
    what: '200,001 empty catalogue lines alike (59 KB) are beyond the budget of the text, which counts lines',
    name: 'empty.ndjson.gz', make: written(hostile.emptyCatalogues),
    command: ['irsdk-sim', '--replay'], code: 3, stderr: /: line \d+: its lines decompress to \d+ bytes from the first \d+ bytes of the file/,
  },
  {
    what: '400 batches of 64 MiB of zeros (52 KB) are beyond the budget of the frames',
    name: 'zeros.ndjson.gz', make: written(hostile.zeroFrameLines),
    command: ['irsdk-sim', '--replay'], code: 3,
    stderr: /: line \d+: its frames decompress to \d+ bytes from the first \d+ bytes of the file, more than the 256 MiB and 16384 bytes per byte of the file that a recording may take\n$/,
  },
  {
    what: 'a telemetry file of 200,000 complete laps (1.6 MB) is summed up lap by lap (no spread over the laps)',
    name: 'laps.ibt', make: hostile.manyLaps,
    command: ['irsdk-ibt', 'summary'], code: 0, stdout: /\n Lap {7}Time\n {3}0 {3}0:01\.000 {2}best\n[^]*\n199999 {3}0:01\.000 {2}best\n200000 +– {2}\(incomplete\)\n$/,
  },
  ...[1, 0].flatMap((recordCount) => [['irsdk-ibt', 'summary'], ['irsdk-sim', '--replay']].map((command) => ({
    what: `a sparse telemetry file of 1 TiB (4 KiB on disk, record count ${recordCount}) is refused by ${command[0]}`,
    name: `sparse-${recordCount}-${command[0]}.ibt`, make: (file) => hostile.sparseTelemetryFile(file, { recordCount }),
    command, code: 3, skip: !LINUX && 'sparse files as Linux makes them',
    stderr: /\.ibt: has holes: only \d+ of its 1099511627776 bytes are on disk, and a telemetry file is written in full\n$/,
  }))),
];

// Paths that are no regular file: each command says what the path is and
// exits 4, without waiting for a writer that never comes.
const mkfifo = (file) => assert.equal(spawnSync('mkfifo', [file]).status, 0, 'mkfifo');
const NOT_FILES = [
  ['a FIFO with no writer', 'fifo', mkfifo, 'is a FIFO, not '],
  ['a character device', 'device', (file) => fs.symlinkSync('/dev/null', file), 'is a character device, not '],
  ['a socket', 'socket', null, 'is a socket, not '],
  ['a directory', 'folder', (file) => fs.mkdirSync(file), 'is a directory, not '],
];
const READERS = [
  [['irsdk-ibt', 'summary'], '.ibt', 'a telemetry file'],
  [['irsdk-ibt', 'vars'], '.ibt', 'a telemetry file'],
  [['irsdk-sim', '--replay'], '.ibt', 'a telemetry file'],
  [['irsdk-sim', '--replay'], '.ndjson.gz', 'a recording'],
];

async function runCase({ command: [name, ...first], file, execArgv }) {
  const run = startCommand(name, [...first, file, ...(name === 'irsdk-sim' ? ['--quiet'] : [])], { timeout: TIMEOUT_MS, execArgv });
  return run.exited;
}

function assertOutcome(result, { code, stdout, stderr }, what) {
  assert.equal(result.signal, null, `${what}: killed by ${result.signal} (a stall past ${TIMEOUT_MS} ms or a crash)\n${result.stderr}`);
  assert.equal(result.code, code, `${what}: ${result.stderr}`);
  if (stdout) assert.match(result.stdout, stdout, what);
  if (stderr) assert.match(result.stderr, stderr, what);
}

test('hostile files are refused with exit 3 and their reason, or played, in seconds', async (t) => {
  for (const item of FILE_CASES) {
    await t.test(item.what, { skip: item.skip }, async () => {
      const file = at(item.name);
      item.make(file);
      try {
        assertOutcome(await runCase({ ...item, file }), item, item.what);
      } finally {
        fs.rmSync(file, { force: true });
      }
    });
  }
});

test('paths that are no regular file are refused with exit 4, saying what they are', { skip: !POSIX && 'FIFOs, devices and sockets at paths are POSIX' }, async (t) => {
  for (const [kind, name, make, reason] of NOT_FILES) {
    for (const [command, extension, what] of READERS) {
      await t.test(`${command.join(' ')}: ${kind}`, async () => {
        const file = at(`${name}${extension}`);
        let server = null;
        if (make) make(file);
        else server = await new Promise((resolve) => { const s = net.createServer().listen(file, () => resolve(s)); });
        try {
          const result = await runCase({ command, file });
          assertOutcome(result, { code: 4 }, kind);
          assert.equal(result.stderr, `${command[0]}: ${file}: ${reason}${what}\n`);
        } finally {
          if (server) await new Promise((resolve) => server.close(resolve));
          fs.rmSync(file, { recursive: true, force: true });
        }
      });
    }
  }
});

// SIGINT while a command works through a hostile file: it must stop
// within the margin, not when the work is done.
const SIGINT_MARGIN_MS = 3000;
const BUSY = [
  ['replaying 8,192 overlapping doubles in a loop', 'overlapping.ndjson.gz', hostile.overlappingDoubles, ['--loop']],
  ['reading 601 catalogues of 4,096 variables through', 'layouts.ndjson.gz', hostile.manyLayouts, []],
];

test('a replay busy on a hostile file stops within a few seconds of Ctrl-C', { skip: !POSIX && 'signals are POSIX-only' }, async (t) => {
  for (const [what, name, make, flags] of BUSY) {
    await t.test(what, async () => {
      const file = at(name);
      fs.writeFileSync(file, make());
      const run = startCommand('irsdk-sim', ['--replay', file, ...flags], { timeout: TIMEOUT_MS });
      try {
        // Busy: reading the file through, or replaying it.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(run.child.exitCode, null, `still running after a second: ${run.output().stderr}`);
        const sent = performance.now();
        run.child.kill('SIGINT');
        const result = await run.exited;
        const ms = performance.now() - sent;
        assert.equal(result.signal, null, result.stderr);
        assert.equal(result.code, 0, result.stderr);
        assert.ok(ms < SIGINT_MARGIN_MS, `stopped ${Math.round(ms)} ms after SIGINT`);
        assert.match(result.stdout, /irsdk-sim: stopped/);
      } finally {
        await run.stop();
        fs.rmSync(file, { force: true });
      }
    });
  }
});
