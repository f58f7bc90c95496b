#!/usr/bin/env node
'use strict';
// What the once-per-operation size check costs: calls per second of the
// cheapest operation (getStatus) and of getSnapshot, for each add-on build
// named on the command line (default: build/Release/irsdk.node). Prints
// figures only.
const path = require('node:path');
const { publish } = require('../../lib/publisher');
const { soundDescription } = require('./fixture');

const builds = process.argv.slice(2);
if (builds.length === 0) builds.push(path.join(__dirname, '../../build/Release/irsdk.node'));
const block = publish(soundDescription(), { replace: true });

function rate(fn, count) {
  for (let i = 0; i < count / 10; i++) fn();
  const start = process.hrtime.bigint();
  for (let i = 0; i < count; i++) fn();
  const ns = Number(process.hrtime.bigint() - start);
  return { perCallNs: Math.round(ns / count), perSecond: Math.round(count / (ns / 1e9)) };
}

for (const file of builds) {
  const irsdk = require(file);
  irsdk.start();
  for (let round = 0; round < 3; round++) {
    console.log(`${file}  getStatus ${JSON.stringify(rate(irsdk.getStatus, 1_000_000))}` +
      `  getSnapshot ${JSON.stringify(rate(irsdk.getSnapshot, 100_000))}`);
  }
  irsdk.stop();
}
block.remove();
