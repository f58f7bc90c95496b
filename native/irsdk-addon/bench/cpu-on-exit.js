'use strict';
// Loaded with --require into a command that bench/pacing.js runs: prints,
// as JSON on stderr when the process exits, the CPU time it took after
// its first WARM_MS (loading, a replay's read through the file) and how
// long that was.
const WARM_MS = 1500;
let start = null;
setTimeout(() => { start = { cpu: process.cpuUsage(), at: performance.now() }; }, WARM_MS).unref();
process.on('exit', () => {
  if (start === null) return;
  const cpu = process.cpuUsage(start.cpu);
  process.stderr.write(`${JSON.stringify({ cpuMs: (cpu.user + cpu.system) / 1000, ms: performance.now() - start.at })}\n`);
});
