'use strict';
// The server's one race model, fed by the hub: every frame and each new
// session text go to the model and to the track map, and a race message
// (the standings, the relative, the player's stint and the map) is made
// a few times a second, and at once when the flags change. The pages and
// the relay all show this one state, so a page opened or reloaded mid-race
// gets the stint history and the map that the server has kept, at once.
// A simulator that goes empties the model (the stint starts again with
// the next one); the map stays, as it is the track's.

const { EventEmitter } = require('node:events');
const { createRaceModel, RACE_VARIABLES } = require('../race');
const { scalar } = require('../race/frame-values');
const { createFrameRate } = require('./frame-rate');
const { createTrackMap, stepTrackMap, trackMapFigures, trackOf, MAP_VARIABLES } = require('./track-map');

const DEFAULT_HZ = 2;
const FEED_VARIABLES = Object.freeze([...new Set([...RACE_VARIABLES, ...MAP_VARIABLES, 'DisplayUnits'])].sort());

// The simulator's DisplayUnits as the pages name it: 1 metric, 0 imperial.
const unitsOf = (value) => (value === 1 ? 'metric' : value === 0 ? 'imperial' : null);

// Events: race (the message's JSON text) whenever a race message is made.
// current() is the newest one's text, or null before a frame.
function createRaceFeed({ hub, hz = DEFAULT_HZ }) {
  const feed = new EventEmitter();
  const model = createRaceModel();
  const map = createTrackMap();
  const rate = createFrameRate(hz);
  let info = null;
  let current = null;

  function raceMessage(tick, values) {
    return JSON.stringify({
      type: 'race',
      tick,
      units: unitsOf(scalar(values, 'DisplayUnits')),
      session: model.session(),
      standings: model.standings(),
      relative: model.relative(),
      stint: model.stint(),
      map: trackMapFigures(map),
    });
  }

  const onSession = (session) => {
    // A text that did not parse leaves the last one that did.
    if (session.info !== null) info = session.info;
  };
  const onStatus = ({ connected }) => {
    if (connected) return;
    info = null;
    current = null;
    model.reset();
    map.lap = null;
    map.before = null;
  };
  const onFrame = ({ tick, tickRate }) => {
    const values = hub.reader.values(FEED_VARIABLES);
    const events = model.update({ tick, values }, info);
    stepTrackMap(map, values, trackOf(info), model.session().playerCarIdx);
    // A message that goes early for the flags leaves the rate's own
    // schedule as it was.
    const due = rate.due(tick);
    if (!due && !events.some((event) => event.type === 'flags')) return;
    if (due) rate.sent(tick, tickRate);
    current = raceMessage(tick, values);
    feed.emit('race', current);
  };
  hub.on('session', onSession);
  hub.on('status', onStatus);
  hub.on('frame', onFrame);
  if (hub.session) onSession(hub.session);

  feed.current = () => current;
  feed.close = () => {
    hub.off('session', onSession);
    hub.off('status', onStatus);
    hub.off('frame', onFrame);
  };
  return feed;
}

module.exports = { createRaceFeed, FEED_VARIABLES, DEFAULT_HZ };
