'use strict';
// The entry list and the sessions, from the parsed session text: each
// car's driver, number, class and colour (DriverInfo.Drivers), the player's
// car (DriverInfo.DriverCarIdx) and each session's type and laps
// (SessionInfo.Sessions). A text without a section, or with values of
// other types, gives what it has and null for the rest.

const { finite } = require('./frame-values');

const NO_ENTRIES = Object.freeze({ drivers: new Map(), playerCarIdx: null, sessions: [] });

const isMap = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const field = (map, key) => (Object.hasOwn(map, key) ? map[key] : undefined);

// A text value as a string: the parser reads a name such as "1234" as a
// number, and a missing or nested value is no text.
function text(value) {
  if (typeof value === 'string') return value === '' ? null : value;
  return finite(value) === null ? null : String(value);
}

// "0xffda59", as the session text gives a class colour, in CSS form.
function cssColor(value) {
  const match = typeof value === 'string' ? /^0x([0-9a-f]{1,6})$/i.exec(value) : null;
  return match ? `#${match[1].toLowerCase().padStart(6, '0')}` : null;
}

function driverEntry(driver) {
  const estimate = finite(field(driver, 'CarClassEstLapTime'));
  return {
    carIdx: field(driver, 'CarIdx'),
    name: text(field(driver, 'UserName')),
    carNumber: text(field(driver, 'CarNumber')),
    classId: finite(field(driver, 'CarClassID')),
    className: text(field(driver, 'CarClassShortName')),
    classColor: cssColor(field(driver, 'CarClassColor')),
    classLapEstimate: estimate !== null && estimate > 0 ? estimate : null,
    incidents: finite(field(driver, 'CurDriverIncidentCount')),
    paceCar: field(driver, 'CarIsPaceCar') === 1,
  };
}

function readEntries(info) {
  if (!isMap(info)) return NO_ENTRIES;
  const driverInfo = isMap(field(info, 'DriverInfo')) ? field(info, 'DriverInfo') : {};
  const list = Array.isArray(field(driverInfo, 'Drivers')) ? field(driverInfo, 'Drivers') : [];
  const drivers = new Map();
  for (const driver of list) {
    if (!isMap(driver)) continue;
    const entry = driverEntry(driver);
    if (Number.isInteger(entry.carIdx) && entry.carIdx >= 0 && !drivers.has(entry.carIdx)) drivers.set(entry.carIdx, entry);
  }
  const playerCarIdx = field(driverInfo, 'DriverCarIdx');
  const sessionInfo = isMap(field(info, 'SessionInfo')) ? field(info, 'SessionInfo') : {};
  const sessions = Array.isArray(field(sessionInfo, 'Sessions')) ? field(sessionInfo, 'Sessions').filter(isMap) : [];
  return { drivers, playerCarIdx: Number.isInteger(playerCarIdx) && playerCarIdx >= 0 ? playerCarIdx : null, sessions };
}

// The session of number `sessionNum` (the SessionNum variable): its type
// ('Race', 'Practice', 'Lone Qualify', ...) and laps (null when unlimited).
function sessionOf(entries, sessionNum) {
  const session = sessionNum === null ? undefined : entries.sessions.find((s) => field(s, 'SessionNum') === sessionNum);
  if (session === undefined) return { type: null, laps: null };
  const laps = finite(field(session, 'SessionLaps'));
  return { type: text(field(session, 'SessionType')), laps: laps !== null && laps > 0 ? laps : null };
}

module.exports = { readEntries, sessionOf, NO_ENTRIES };
