#!/usr/bin/env node
'use strict';
// LeakSanitizer over a worker churn: node with the sanitizer runtime runs
// test/reliability/worker-churn.js against the build-asan/ add-ons (build
// them with `npm run test:asan` first). node keeps memory of its own to the
// end, so the report is filtered: a leak is ours when a frame of its stack
// lies in one of this package's add-ons. A planted leak shows that the
// check ran. Prints the counts; fails on any leak of ours.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');
// A library that leaks 4242 bytes when loaded: the positive control.
const control = path.join(root, 'build-asan', 'leak-control.so');
fs.writeFileSync(`${control}.c`,
  '#include <stdlib.h>\n__attribute__((constructor)) static void leak(void) { (void)malloc(4242); }\n');
execFileSync('clang', ['-shared', '-fPIC', '-fsanitize=address', '-shared-libasan', '-o', control, `${control}.c`]);
const workers = process.argv[2] ?? '50';
const runtime = execFileSync('clang++', ['-print-file-name=libclang_rt.asan-x86_64.so'], { encoding: 'utf8' }).trim();
const result = spawnSync(process.execPath, [path.join(root, 'test', 'reliability', 'worker-churn.js'), workers], {
  cwd: root,
  encoding: 'utf8',
  maxBuffer: 256 * 1024 * 1024,
  env: {
    ...process.env,
    LD_PRELOAD: runtime,
    ASAN_OPTIONS: 'detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=30',
    NODE_OPTIONS: `--require ${path.join(__dirname, 'asan-preload.js')}`,
    LEAK_CONTROL: control,
  },
});
const report = result.stderr;
const leaks = report.split(/\n(?=(?:Direct|Indirect) leak of )/).filter((block) => /^(Direct|Indirect) leak of /.test(block));
const ours = leaks.filter((block) => /irsdk(_publisher)?\.node|src\/(telemetry|addon|publisher)\//.test(block));
const bytes = (blocks) => blocks.reduce((sum, block) => sum + Number(block.match(/leak of (\d+) byte/)[1]), 0);
// node unloads the control library again (it registers no module), so its
// frames show as an unknown module; the size tells it apart.
const isControl = (block) => /^Direct leak of 4242 byte\(s\) in 1 object/.test(block);
const controlSeen = leaks.some(isControl);
const others = leaks.filter((block) => !isControl(block));
console.log(result.stdout.trim());
console.log(`LeakSanitizer: control leak ${controlSeen ? 'reported' : 'NOT reported'}; ` +
  `${others.length} other leak records (${bytes(others)} bytes) in the process, ` +
  `${ours.length} (${bytes(ours)} bytes) with a frame in this package's add-ons`);
for (const block of ours) console.log(block);
process.exit(controlSeen && ours.length === 0 && /worker churn done/.test(result.stdout) ? 0 : 1);
