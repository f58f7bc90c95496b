'use strict';
// What the server's race feed costs a frame, against the race model's own
// update() on the same frames (the part it cannot do without): the feed
// adds the map's step each frame and the race message (the model's four
// views and the map as JSON) twice a second. Microseconds a frame, as
// medians of rounds of ROUND frames, the two measured in turn; and the
// race message's size.
//   node bench/race-feed.js [--rounds 20] [--cars 24]
// Needs no block: the frames are the catalogue's values of the stand-in's
// race, handed to the feed by a hub of the bench's own.

const { EventEmitter } = require('node:events');
const { parseArgs } = require('node:util');

const { createRace, stepRace } = require('../lib/sim/race');
const { catalogue } = require('../lib/sim/catalogue');
const { createRaceModel } = require('../lib/race');
const { sessionText } = require('../lib/sim/session-text');
const { parseSessionInfo } = require('../lib/session-info');
const { createRaceFeed, FEED_VARIABLES } = require('../lib/serve/race-feed');

const { values: flags } = parseArgs({ options: { rounds: { type: 'string', default: '20' }, cars: { type: 'string', default: '24' } } });
const HZ = 60;
const ROUND = 600;
const rounds = Number(flags.rounds);

const getters = FEED_VARIABLES.map((name) => [name, catalogue.find((entry) => entry.name === name).get]);
const race = createRace({ cars: Number(flags.cars), classes: 2, laps: 40, seed: 2 });
for (let i = 0; i < 120 * HZ; i++) stepRace(race, 1 / HZ);
const info = parseSessionInfo(sessionText(race));
const frames = [];
for (let i = 0; i < ROUND * rounds; i++) {
  stepRace(race, 1 / HZ);
  frames.push({ tick: race.tick, values: Object.fromEntries(getters.map(([name, get]) => [name, get(race)])) });
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const micros = (from) => Number(process.hrtime.bigint() - from) / 1000;

// A hub whose reader hands out the bench's frame.
const hub = new EventEmitter();
let current = null;
hub.reader = { values: () => current.values };
hub.session = { type: 'session', info };
const feed = createRaceFeed({ hub });
let bytes = 0;
feed.on('race', (message) => { bytes = message.length; });
const model = createRaceModel();

const figures = { model: [], feed: [] };
for (let round = 0; round < rounds; round++) {
  const slice = frames.slice(round * ROUND, (round + 1) * ROUND);
  let from = process.hrtime.bigint();
  for (const frame of slice) model.update(frame, info);
  figures.model.push(micros(from) / slice.length);
  from = process.hrtime.bigint();
  for (const frame of slice) {
    current = frame;
    hub.emit('frame', { tick: frame.tick, tickRate: HZ });
  }
  figures.feed.push(micros(from) / slice.length);
}
feed.close();
console.log(`race model update()   ${median(figures.model).toFixed(1).padStart(6)} us a frame (median of ${rounds} rounds)`);
console.log(`race feed, all of it  ${median(figures.feed).toFixed(1).padStart(6)} us a frame (median of ${rounds} rounds)`);
console.log(`race message          ${(bytes / 1024).toFixed(1).padStart(6)} KB (${flags.cars} cars, map ${feed.current().includes('"points"') ? 'learned' : 'not learned'})`);
