'use strict';
// What the race model costs a frame: update() on the stand-in's race (24
// cars in two classes, 64 car slots as the simulator has them), and the
// standings, relative and stint a page asks for, in microseconds a call,
// as medians of rounds of RACE_ROUND frames.
//   node bench/race-model.js [--rounds 20]
// Needs no block: the frames are the catalogue's values of the race.

const { parseArgs } = require('node:util');

const { createRace, stepRace } = require('../lib/sim/race');
const { catalogue } = require('../lib/sim/catalogue');
const { createRaceModel, RACE_VARIABLES } = require('../lib/race');
const { sessionText } = require('../lib/sim/session-text');
const { parseSessionInfo } = require('../lib/session-info');

const { values: flags } = parseArgs({ options: { rounds: { type: 'string', default: '20' } } });
const HZ = 60;
const RACE_ROUND = 600;

const getters = RACE_VARIABLES.map((name) => [name, catalogue.find((entry) => entry.name === name).get]);
const race = createRace({ cars: 24, classes: 2, laps: 40, seed: 2 });
// Past the start, into the race.
for (let i = 0; i < 120 * HZ; i++) stepRace(race, 1 / HZ);
const info = parseSessionInfo(sessionText(race));
const frames = [];
for (let i = 0; i < RACE_ROUND * Number(flags.rounds); i++) {
  stepRace(race, 1 / HZ);
  frames.push({ tick: race.tick, values: Object.fromEntries(getters.map(([name, get]) => [name, get(race)])) });
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const micros = (from) => Number(process.hrtime.bigint() - from) / 1000;

const model = createRaceModel();
const figures = { update: [], standings: [], relative: [], stint: [] };
for (let round = 0; round < Number(flags.rounds); round++) {
  const slice = frames.slice(round * RACE_ROUND, (round + 1) * RACE_ROUND);
  let from = process.hrtime.bigint();
  for (const frame of slice) model.update(frame, info);
  figures.update.push(micros(from) / slice.length);
  for (const view of ['standings', 'relative', 'stint']) {
    from = process.hrtime.bigint();
    for (let i = 0; i < 60; i++) model[view]();
    figures[view].push(micros(from) / 60);
  }
}
for (const [name, list] of Object.entries(figures)) {
  console.log(`${name.padEnd(9)} ${median(list).toFixed(1).padStart(7)} us a call (median of ${list.length} rounds)`);
}
