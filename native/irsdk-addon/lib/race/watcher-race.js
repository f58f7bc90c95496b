'use strict';
// The race model under a watcher (createWatcher({ race: true })): fed from
// the watcher's own public events, so it depends on nothing inside the
// poll. Each frame's telemetry goes to the model with the newest session
// text, and the model's events are emitted on the watcher as it emits its
// own, after the poll's native calls; a lost simulator empties the model.

const { createRaceModel } = require('./model');
const { RACE_VARIABLES } = require('./variables');

// The watcher's options without `race`, and whether it was true. With it,
// the watcher reads the caller's variables and the model's, each once; any
// other options (not an object, a wrong `variables`) go on as they came,
// for the watcher to refuse.
function splitRaceOption(options) {
  if (options === null || typeof options !== 'object' || !Object.hasOwn(options, 'race')) return { race: false, options };
  const { race, ...rest } = options;
  if (typeof race !== 'boolean') throw new TypeError('createWatcher: race must be true or false');
  const { variables } = rest;
  if (!race || (variables !== undefined && !Array.isArray(variables))) return { race, options: rest };
  return { race, options: { ...rest, variables: [...new Set([...(variables ?? []), ...RACE_VARIABLES])] } };
}

// Feeds a new model from `watcher` and returns what `watcher.race` shows.
// `isOpen()` tells whether the watcher still emits: a listener may close
// it between two of a frame's events.
function attachRaceModel(watcher, isOpen) {
  const model = createRaceModel();
  let info = null;
  watcher.on('session', (update) => {
    // A text that did not parse leaves the last one that did.
    if (update.info !== null) info = update.info;
  });
  watcher.on('disconnected', () => {
    info = null;
    model.reset();
  });
  watcher.on('telemetry', (frame) => {
    for (const event of model.update(frame, info)) {
      if (!isOpen()) return;
      watcher.emit(event.type, event);
    }
  });
  return Object.freeze({ standings: model.standings, relative: model.relative, stint: model.stint, session: model.session });
}

module.exports = { splitRaceOption, attachRaceModel };
