'use strict';
// What the export writes beside each sample about its session: the track,
// car and driver of the session text (as irsdk-ibt summary reads them) and
// the type of the session the sample is in (its SessionNum among the text's
// sessions, the first session's without that variable).

const { parseSessionInfo } = require('../session-info');
const { sessionFacts } = require('../ibt/summary');

// The sessions of a text by number: SessionInfo.Sessions in the simulator's
// text and the stand-in's.
function sessionTypes(info) {
  const list = info?.SessionInfo?.Sessions;
  const types = new Map();
  if (!Array.isArray(list)) return types;
  for (const session of list) {
    if (Number.isInteger(session?.SessionNum) && typeof session.SessionType === 'string') types.set(session.SessionNum, session.SessionType);
  }
  return types;
}

// The facts of TEXT: { track, car, driver, sessionType(num) }, each null
// where the text does not say (or does not parse).
function factsOf(text) {
  const { track = null, car = null, driver = null } = sessionFacts(text ?? '');
  let types = new Map();
  try {
    types = sessionTypes(parseSessionInfo(text ?? ''));
  } catch {
    // A text that does not parse has no sessions; sessionFacts said so.
  }
  const first = types.values().next().value ?? null;
  return {
    track: track ?? null,
    car: car ?? null,
    driver: driver ?? null,
    sessionType: (num) => (num === undefined ? first : types.get(num) ?? null),
  };
}

module.exports = { factsOf };
