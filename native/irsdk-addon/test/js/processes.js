'use strict';
// Running the package's commands as child processes, for the tool tests.
const { spawn } = require('node:child_process');
const path = require('node:path');

const { packageRoot } = require('./helpers');

const commandPath = (name) => path.join(packageRoot, 'bin', `${name}.js`);

// Starts `name` with `args` (and node's own `execArgv`); `exited` resolves
// to { code, signal, stdout, stderr }. A command still running after
// `timeout` ms is killed, which the caller sees as a signal.
function startCommand(name, args = [], { timeout = 30000, execArgv = [] } = {}) {
  const child = spawn(process.execPath, [...execArgv, commandPath(name), ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.setEncoding('utf8').on('data', (text) => { stdout += text; });
  child.stderr.setEncoding('utf8').on('data', (text) => { stderr += text; });
  const killer = setTimeout(() => child.kill('SIGKILL'), timeout);
  const exited = new Promise((resolve) => {
    child.on('close', (code, signal) => {
      clearTimeout(killer);
      resolve({ code, signal, stdout, stderr });
    });
  });
  // Ends the command the way a user does (on Windows, at once) and waits.
  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    return exited;
  };
  return { child, exited, stop, output: () => ({ stdout, stderr }) };
}

const runCommand = (name, args, options) => startCommand(name, args, options).exited;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `condition` until it returns a true value, which it returns.
async function waitFor(condition, { timeout = 10000, every = 20, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await delay(every);
  }
}

module.exports = { startCommand, runCommand, waitFor, delay, commandPath };
