'use strict';
// Whatever another local user leaves at the block's, the event's or the
// command queue's name: the module must open only a whole regular object of
// the reading user's own, written by no one else, and report anything else
// as not available (an event as none: waits then end by their bound),
// without hanging or dying; it must send commands only to a
// queue of the sender's own that no one else may read or write. Each case
// runs in a child process with a timeout, as root or, through setpriv, as
// an unprivileged user, who loads the module from a copy that it can read.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { buildBlock } = require('../../lib/block-layout');
const { soundDescription } = require('./fixture');
const { objectNames, suffix } = require('../own-names');
const { readableCopy } = require('./readable-copy');

const LINUX = process.platform === 'linux';
const NAME = LINUX ? objectNames().mappingPath : null;
const EVENT = LINUX ? `/dev/shm${objectNames().event}` : null;
const TARGET = `/dev/shm/irsdk-test-target.${suffix}`;
const NOBODY = 65534;
const root = path.join(__dirname, '..', '..');

const asRoot = LINUX && process.geteuid() === 0;
const setprivWorks = asRoot &&
  spawnSync('setpriv', [`--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups', 'true']).status === 0;
// The package as the second user loads it, wherever the checkout lies.
const copy = asRoot && setprivWorks ? readableCopy() : null;
test.after(() => copy?.remove());
const secondUser = !asRoot ? 'needs root to make objects of a second user'
  : !setprivWorks ? 'needs setpriv (util-linux) to run as a second user'
    : copy === null ? 'needs a temporary folder that other users can enter' : false;
const asUser = (user, argv) => ['setpriv', `--reuid=${user}`, `--regid=${user}`, '--clear-groups', ...argv];

// Reads the block through the module in a fresh process; `user` runs the
// reader as that uid. A reader that hangs is killed and fails its case.
function readAsChild({ user, command } = {}) {
  const source = `const irsdk = require(${JSON.stringify(user !== undefined ? copy.root : root)});
    const status = irsdk.getStatus();
    const { data } = irsdk.getSnapshot();
    console.log(JSON.stringify({ available: status.available, speed: data.Speed ?? null }));`;
  const reader = [process.execPath, '-e', source];
  const argv = command ? command(reader) : user !== undefined ? asUser(user, reader) : reader;
  const run = spawnSync(argv[0], argv.slice(1), { cwd: user !== undefined ? copy.root : undefined, encoding: 'utf8', timeout: 10_000 });
  assert.equal(run.error?.code, undefined, `the reader did not finish: ${run.error?.message}`);
  assert.equal(run.signal, null, `the reader was killed by ${run.signal}\n${run.stderr}`);
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout.trim().split('\n').at(-1));
}

function clear() {
  for (const file of [NAME, EVENT, TARGET]) fs.rmSync(file, { recursive: true, force: true });
}

// A sound block written in full, as our publisher writes one.
function writeBlock(file, { mode = 0o600, owner } = {}) {
  fs.writeFileSync(file, buildBlock(soundDescription()).bytes);
  fs.chmodSync(file, mode);
  if (owner !== undefined) fs.chownSync(file, owner, owner);
}

const SOUND_SPEED = 41.5; // buffer 1's Speed in the sound block

test('only a regular object of the reader\'s own, writable by no one else, is opened', { skip: !LINUX && 'the POSIX stand-in\'s objects live in /dev/shm on Linux only' }, async (t) => {
  const cases = [
    { name: 'a sound block of the reader\'s own is read (control)', make: () => writeBlock(NAME), available: true },
    { name: 'a FIFO at the name is refused without hanging', make: () => spawnSync('mkfifo', ['-m', '600', NAME]) },
    { name: 'a symbolic link to a sound block is not followed', make: () => { writeBlock(TARGET); fs.symlinkSync(TARGET, NAME); } },
    { name: 'a directory at the name is refused', make: () => fs.mkdirSync(NAME, { mode: 0o700 }) },
    { name: 'a block writable by the group is refused', make: () => writeBlock(NAME, { mode: 0o620 }) },
    { name: 'a block writable by others is refused', make: () => writeBlock(NAME, { mode: 0o602 }) },
    { name: 'a block another user owns is refused', make: () => writeBlock(NAME, { mode: 0o644, owner: NOBODY }), skip: !asRoot && 'needs root to give an object to another user' },
    { name: 'an unprivileged reader reads its own block (control)', make: () => writeBlock(NAME, { owner: NOBODY }), user: NOBODY, available: true, skip: secondUser },
    { name: 'an unprivileged reader refuses root\'s block, readable by all', make: () => writeBlock(NAME, { mode: 0o644 }), user: NOBODY, skip: secondUser },
    { name: 'an unprivileged reader refuses a FIFO of its own', make: () => { spawnSync('mkfifo', ['-m', '600', NAME]); fs.chownSync(NAME, NOBODY, NOBODY); }, user: NOBODY, skip: secondUser },
  ];
  t.after(clear);
  for (const { name, make, user, available = false, skip = false } of cases) {
    await t.test(name, { skip }, () => {
      clear();
      make();
      const result = readAsChild({ user });
      assert.equal(result.available, available);
      assert.equal(result.speed, available ? SOUND_SPEED : null);
    });
  }
});

// An event object as the publisher makes one: its 4-byte counter.
function writeEvent(file, { mode = 0o600, owner, bytes = 4 } = {}) {
  fs.writeFileSync(file, Buffer.alloc(bytes));
  fs.chmodSync(file, mode);
  if (owner !== undefined) fs.chownSync(file, owner, owner);
}

// Attaches to a sound block with whatever is at the event's name, waits on
// it, and says whether the module mapped an event object.
function waitAsChild() {
  const source = `const fs = require('node:fs');
    const irsdk = require(${JSON.stringify(root)});
    const available = irsdk.getStatus().available;
    const first = irsdk.waitForData(0);
    const later = irsdk.waitForData(50);
    const maps = fs.readFileSync('/proc/self/maps', 'utf8');
    const mapped = maps.includes(${JSON.stringify(path.basename(EVENT))}) || maps.includes(${JSON.stringify(path.basename(TARGET))});
    console.log(JSON.stringify({ available, first, later, mapped }));`;
  const run = spawnSync(process.execPath, ['-e', source], { encoding: 'utf8', timeout: 10_000 });
  assert.equal(run.error?.code, undefined, `the reader did not finish: ${run.error?.message}`);
  assert.equal(run.status, 0, run.stderr);
  return JSON.parse(run.stdout.trim().split('\n').at(-1));
}

test('only a whole event object of the reader\'s own, writable by no one else, is waited on', { skip: !LINUX && 'the POSIX stand-in\'s objects live in /dev/shm on Linux only' }, async (t) => {
  const cases = [
    { name: 'a sound event of the reader\'s own is mapped (control)', make: () => writeEvent(EVENT), mapped: true },
    { name: 'a FIFO at the name is refused without hanging', make: () => spawnSync('mkfifo', ['-m', '600', EVENT]) },
    { name: 'a symbolic link to a sound event is not followed', make: () => { writeEvent(TARGET); fs.symlinkSync(TARGET, EVENT); } },
    { name: 'a directory at the name is refused', make: () => fs.mkdirSync(EVENT, { mode: 0o700 }) },
    { name: 'an event writable by the group is refused', make: () => writeEvent(EVENT, { mode: 0o620 }) },
    { name: 'an event writable by others is refused', make: () => writeEvent(EVENT, { mode: 0o602 }) },
    { name: 'an event another user owns is refused', make: () => writeEvent(EVENT, { mode: 0o644, owner: NOBODY }), skip: !asRoot && 'needs root to give an object to another user' },
    { name: 'an event too small for its counter is refused', make: () => writeEvent(EVENT, { bytes: 2 }) },
    { name: 'a sparse event is refused', make: () => { const fd = fs.openSync(EVENT, 'w', 0o600); fs.ftruncateSync(fd, 4096); fs.closeSync(fd); } },
  ];
  t.after(clear);
  for (const { name, make, mapped = false, skip = false } of cases) {
    await t.test(name, { skip }, () => {
      clear();
      writeBlock(NAME);
      make();
      assert.deepEqual(waitAsChild(), { available: true, first: true, later: false, mapped });
    });
  }
});

// A block whose header and table are written but whose data buffers lie in
// a hole of the file: bytes a tmpfs has not allocated and, when it is full,
// cannot allocate on a read either.
function writeSparseBlock(file) {
  const { plan, bytes } = buildBlock({ ...soundDescription(), sessionCapacity: 1536 * 1024 });
  const descriptor = fs.openSync(file, 'w', 0o600);
  fs.writeSync(descriptor, bytes, 0, plan.sessionInfoOffset + 4096);
  fs.ftruncateSync(descriptor, plan.size);
  fs.closeSync(descriptor);
}

test('a sparse object is refused', { skip: !LINUX && 'Linux tmpfs only' }, async (t) => {
  t.after(clear);
  await t.test('on a tmpfs with room', () => {
    clear();
    writeSparseBlock(NAME);
    assert.equal(readAsChild().available, false);
  });
  // The reader's fault on a hole of a full tmpfs was SIGBUS. A private mount
  // namespace gives the case a small tmpfs of its own at /dev/shm.
  await t.test('on a full tmpfs, without dying of SIGBUS', { skip: !asRoot && 'needs root for a private tmpfs' }, () => {
    // The child makes the sparse block, then fills what is left of the tmpfs.
    const setup = `const fs = require('node:fs');
      const { buildBlock } = require(${JSON.stringify(path.join(root, 'lib', 'block-layout.js'))});
      const { soundDescription } = require(${JSON.stringify(path.join(__dirname, 'fixture.js'))});
      (${writeSparseBlock.toString()})(${JSON.stringify(NAME)});
      const filler = fs.openSync('/dev/shm/filler', 'w');
      try { for (;;) fs.writeSync(filler, Buffer.alloc(65536)); } catch (error) { if (error.code !== 'ENOSPC') throw error; }`;
    const result = readAsChild({
      command: (reader) => ['unshare', '-m', 'sh', '-c',
        'mount -t tmpfs -o size=1m tmpfs /dev/shm && "$0" -e "$1" && shift && exec "$@"', process.execPath, setup, ...reader],
    });
    assert.equal(result.available, false);
  });
});

// Runs `source` in a fresh process with the publisher as `publisher`; its
// last line of output is JSON. `tmpfs` gives it a private /dev/shm of that
// size first.
function publishAsChild(source, { tmpfs } = {}) {
  const prelude = `const publisher = require(${JSON.stringify(path.join(root, 'lib', 'sim', 'publisher.js'))});\n`;
  const node = [process.execPath, '-e', prelude + source];
  const argv = tmpfs ? ['unshare', '-m', 'sh', '-c', `mount -t tmpfs -o size=${tmpfs} tmpfs /dev/shm && exec "$@"`, 'sh', ...node] : node;
  const run = spawnSync(argv[0], argv.slice(1), { encoding: 'utf8', timeout: 10_000 });
  assert.equal(run.status, 0, `${run.error?.message ?? ''}${run.stderr}`);
  return JSON.parse(run.stdout.trim().split('\n').at(-1));
}

const ONE_VARIABLE = { variables: [{ name: 'SessionTime', type: 'double', value: 1 }] };

test('the publisher writes every byte and checks for room first', { skip: !LINUX && 'Linux tmpfs only' }, async (t) => {
  t.after(clear);
  await t.test('a block larger than its layout has no holes', () => {
    clear();
    const size = 8 << 20;
    const allocated = publishAsChild(`
      const block = publisher.publish(${JSON.stringify(ONE_VARIABLE)}, { size: ${size} });
      const { blocks, size } = require('node:fs').statSync(${JSON.stringify(NAME)});
      block.remove();
      console.log(JSON.stringify({ blocks, size }));`);
    assert.equal(allocated.size, size);
    assert.ok(allocated.blocks * 512 >= size, `${allocated.blocks * 512} of ${size} bytes allocated`);
  });
  await t.test('a block too large for the free memory fails with ERR_NO_SPACE and leaves nothing', { skip: !asRoot && 'needs root for a private tmpfs' }, () => {
    const result = publishAsChild(`
      let error = null;
      try { publisher.publish(${JSON.stringify(ONE_VARIABLE)}, { size: 2 << 20 }); } catch (caught) { error = caught; }
      const left = require('node:fs').readdirSync('/dev/shm');
      console.log(JSON.stringify({ code: error?.code, message: error?.message, left }));`, { tmpfs: '1m' });
    assert.equal(result.code, 'ERR_NO_SPACE');
    assert.match(result.message, /not enough free shared memory for a block of 2097152 bytes/);
    assert.deepEqual(result.left, []);
  });
});

// Runs one case of command-queue-child.js in IPC and mount namespaces of
// its own, with the queues' file system mounted on a folder of its own.
function queueCase(description) {
  const queues = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-queues-'));
  try {
    const child = [process.execPath, path.join(__dirname, 'command-queue-child.js'), queues, copy.root, JSON.stringify(description)];
    const run = spawnSync('unshare', ['-i', '-m', 'sh', '-c', 'mount -t mqueue mqueue "$0" && exec "$@"', queues, ...child],
      { encoding: 'utf8', timeout: 20_000 });
    assert.equal(run.status, 0, `${run.error?.message ?? ''}${run.stderr}`);
    return JSON.parse(run.stdout.trim().split('\n').at(-1));
  } finally {
    fs.rmSync(queues, { recursive: true, force: true });
  }
}

const NO_LISTENER = { success: false, message: 'No simulator is listening for commands.' };

test('commands go only to a queue of the sender\'s own that no one else may read or write', { skip: secondUser }, async (t) => {
  const ROOT = 0;
  const cases = [
    { name: 'a queue of the sender\'s own, closed to others, takes the command (control)', send: { user: NOBODY, listen: true }, sent: { success: true }, waiting: 8 },
    { name: 'root sends: another user\'s queue, open to all, is no listener', queue: { owner: NOBODY, mode: 0o622 }, send: { user: ROOT }, sent: NO_LISTENER, waiting: 0 },
    { name: 'an unprivileged sender: root\'s queue, open to all, is no listener', queue: { owner: ROOT, mode: 0o622 }, send: { user: NOBODY }, sent: NO_LISTENER, waiting: 0 },
    { name: 'a queue of the sender\'s own that others may read is no listener', queue: { owner: ROOT, mode: 0o604 }, send: { user: ROOT }, sent: NO_LISTENER, waiting: 0 },
    { name: 'a queue of the sender\'s own that the group may write is no listener', queue: { owner: ROOT, mode: 0o620 }, send: { user: ROOT }, sent: NO_LISTENER, waiting: 0 },
    {
      name: 'the stand-in names the user whose queue it is, and suggests no --replace',
      queue: { owner: NOBODY, mode: 0o622 },
      standIn: { user: ROOT },
      refusal: /queue \S+ belongs to another user, (\S+ )?\(?uid 65534\)?: only that user can remove it/,
    },
    {
      name: 'an unprivileged stand-in says that root\'s queue is another user\'s',
      queue: { owner: ROOT, mode: 0o600 },
      standIn: { user: NOBODY },
      refusal: /queue \S+ belongs to another user, who keeps it closed to this one: only that user can remove it/,
    },
  ];
  for (const { name, sent, waiting, refusal, ...description } of cases) {
    await t.test(name, () => {
      const result = queueCase(description);
      if (description.send) {
        assert.deepEqual(result.sent, sent);
        assert.equal(result.waiting, waiting, 'bytes waiting in the queue');
      }
      if (description.standIn) {
        assert.equal(result.standIn.code, 1, result.standIn.stderr);
        assert.match(result.standIn.stderr, refusal);
        assert.doesNotMatch(result.standIn.stderr, /--replace/);
      }
    });
  }
});
