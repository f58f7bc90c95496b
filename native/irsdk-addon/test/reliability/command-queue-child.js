'use strict';
// One case of named-object.test.js's command queues, run as root in IPC and
// mount namespaces of its own with the queues' file system mounted at
// QUEUES, where a queue's owner and mode can be set and the bytes waiting
// in it read. Arguments: QUEUES, the package copy that other users can
// load, the case as JSON:
//   queue    { owner, mode }: a queue that root makes and then gives away
//   send     { user, listen }: that user publishes a connected block of its
//            own (and, with `listen`, makes its own queue) and sends one
//            command
//   standIn  { user }: that user starts the stand-in for a moment
// Prints { sent, waiting, standIn } as JSON: the broadcast's result, the
// bytes in the queue afterwards, the stand-in's exit code and errors.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const [queues, copy, description] = process.argv.slice(2);
const { queue, send, standIn } = JSON.parse(description);
const { native } = require(path.join(copy, 'lib', 'sim', 'publisher.js'));
const queueFile = path.join(queues, native.objectNames().queue.slice(1));

// Runs node as `user` on `args`; a hang fails the case.
function runAs(user, args) {
  const argv = ['setpriv', `--reuid=${user}`, `--regid=${user}`, '--clear-groups', process.execPath, ...args];
  const run = spawnSync(argv[0], argv.slice(1), { cwd: copy, encoding: 'utf8', timeout: 10_000 });
  if (run.error) throw run.error;
  return run;
}

if (queue) {
  native.createCommandQueue();
  fs.chownSync(queueFile, queue.owner, queue.owner);
  fs.chmodSync(queueFile, queue.mode);
}

const result = { sent: null, waiting: null, standIn: null };
if (send) {
  const source = `const irsdk = require(${JSON.stringify(copy)});
    const publisher = require(${JSON.stringify(path.join(copy, 'lib', 'sim', 'publisher.js'))});
    if (${Boolean(send.listen)}) publisher.native.createCommandQueue();
    const block = publisher.publish({ variables: [{ name: 'SessionTime', type: 'double', value: 1 }] }, { replace: true });
    const sent = irsdk.broadcast(9, 2, 40);
    block.remove();
    console.log(JSON.stringify(sent));`;
  const run = runAs(send.user, ['-e', source]);
  if (run.status !== 0) throw new Error(`the sender failed: ${run.stderr}`);
  result.sent = JSON.parse(run.stdout);
}
if (standIn) {
  const run = runAs(standIn.user, [path.join(copy, 'bin', 'irsdk-sim.js'), '--duration', '0.2', '--quiet']);
  result.standIn = { code: run.status, stderr: run.stderr };
}
// "QSIZE:8 NOTIFY:0 ...": the bytes of the messages waiting.
if (fs.existsSync(queueFile)) result.waiting = Number(/QSIZE:(\d+)/.exec(fs.readFileSync(queueFile, 'utf8'))[1]);
console.log(JSON.stringify(result));
