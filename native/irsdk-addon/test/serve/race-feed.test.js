'use strict';
// The server's race feed over a hub of the test's own, fed the stand-in's
// two-class race frame by frame: race messages twice a second by the
// simulator's ticks and at once when the flags change, the map learned
// from the player's lap, and what a simulator that goes and comes back
// keeps (the map, the track's) and forgets (the race).

const test = require('node:test');
const assert = require('node:assert/strict');
const { EventEmitter } = require('node:events');

const { createRace, stepRace } = require('../../lib/sim/race');
const { catalogue } = require('../../lib/sim/catalogue');
const { sessionText } = require('../../lib/sim/session-text');
const { parseSessionInfo } = require('../../lib/session-info');
const { createRaceFeed, FEED_VARIABLES } = require('../../lib/serve/race-feed');

const HZ = 60;
const getters = FEED_VARIABLES.map((name) => [name, catalogue.find((entry) => entry.name === name)?.get]);

// A hub that publishes the race it is given, one frame a call.
function raceHub(race) {
  const hub = new EventEmitter();
  hub.status = { connected: true };
  hub.session = { type: 'session', info: parseSessionInfo(sessionText(race)) };
  let values = null;
  hub.reader = { values: () => values };
  hub.step = () => {
    stepRace(race, 1 / HZ);
    values = Object.fromEntries(getters.filter(([, get]) => get).map(([name, get]) => [name, get(race)]));
    hub.emit('frame', { tick: race.tick, tickRate: HZ });
  };
  return hub;
}

test('every variable the feed reads is the simulator\'s', () => {
  for (const [name, get] of getters) {
    const entry = catalogue.find((variable) => variable.name === name);
    assert.ok(get && !entry.description.startsWith('(stand-in)'), name);
  }
});

test('race messages twice a second and at once on a flag; the map from the player\'s first lap, kept over a reconnect', () => {
  const race = createRace({ cars: 12, classes: 2, laps: 20, seed: 3 });
  const hub = raceHub(race);
  const feed = createRaceFeed({ hub });
  const messages = [];
  feed.on('race', (text) => messages.push(JSON.parse(text)));
  try {
    assert.equal(feed.current(), null, 'nothing before a frame');
    let learnedAt = null;
    for (let i = 0; i < 200 * HZ && learnedAt === null; i++) {
      hub.step();
      if (messages.at(-1)?.map) learnedAt = messages.at(-1).tick;
    }
    assert.ok(learnedAt !== null, 'the map learned within 200 s');
    assert.equal(JSON.parse(feed.current()).tick, messages.at(-1).tick, 'current() is the newest');
    // Every 30 ticks, and besides those at once when the flags change.
    const changed = (m, k) => k > 0 && m.session.flags.join() !== messages[k - 1].session.flags.join();
    const early = messages.filter((m, k) => changed(m, k) && (m.tick - messages[0].tick) % 30 !== 0);
    const regular = messages.filter((m) => !early.includes(m));
    assert.ok(early.length >= 1, 'a flag change went at once');
    assert.deepEqual(regular.slice(1).map((m, k) => m.tick - regular[k].tick), Array(regular.length - 1).fill(30));
    const first = messages[0];
    assert.equal(first.units, 'metric');
    assert.equal(first.standings.length, 12);
    const classes = new Set(first.standings.map((row) => row.className));
    assert.equal(classes.size, 2);
    const { map } = messages.at(-1);
    assert.equal(map.points.length, 240);
    assert.match(map.track, /lakeside_gp/);

    // The simulator goes: the race is forgotten, the map is not.
    hub.emit('status', { connected: false });
    assert.equal(feed.current(), null);
    hub.emit('status', { connected: true });
    const before = messages.length;
    hub.step();
    const again = messages.slice(before)[0];
    assert.deepEqual(again.map, map, 'the map at once after the simulator came back');
    assert.equal(again.stint.history.length, 0, 'the stint starts again');
    // Another track in the session text: learned again.
    hub.emit('session', { type: 'session', info: { ...hub.session.info, WeekendInfo: { ...hub.session.info.WeekendInfo, TrackID: 999 } } });
    for (let i = 0; i < 31; i++) hub.step();
    assert.equal(messages.at(-1).map, null);
  } finally {
    feed.close();
  }
  assert.equal(hub.listenerCount('frame') + hub.listenerCount('session') + hub.listenerCount('status'), 0, 'close() leaves the hub');
});
