'use strict';
// What irsdk-ibt summary prints: the session from the file's session text
// and header, and a table of laps from its samples.

const { parseSessionInfo } = require('../session-info');
const { lapTime, clock } = require('../time-text');
const { createLapTimer, LAP_NAMES } = require('./laps');

const DASH = '–';

// The track, car and driver of the file's session text. The simulator's
// text keeps them under WeekendInfo and DriverInfo; the stand-in's under
// Weekend and Drivers.
function sessionFacts(text) {
  let info;
  try {
    info = parseSessionInfo(text);
  } catch (error) {
    return { error: `the session text does not parse (line ${error.line}: ${error.message})` };
  }
  const weekend = info?.WeekendInfo ?? info?.Weekend ?? {};
  const drivers = info?.DriverInfo ?? info?.Drivers ?? {};
  const playerIdx = drivers.DriverCarIdx ?? drivers.PlayerCarIdx;
  const list = Array.isArray(drivers.Drivers) ? drivers.Drivers : Array.isArray(drivers.List) ? drivers.List : [];
  const player = list.find((driver) => driver?.CarIdx === playerIdx) ?? {};
  const trackName = weekend.TrackDisplayName ?? weekend.TrackName;
  const track = trackName === undefined ? undefined : [trackName, weekend.TrackConfigName].filter((part) => part).join(' – ');
  return { track, car: player.CarScreenName, driver: player.UserName };
}

// Reads the file's samples once and returns the summary's lines.
function summarize(file) {
  const names = LAP_NAMES.filter((name) => file.layout.variables.some((v) => v.name === name));
  const timer = createLapTimer();
  let first;
  let last;
  for (const values of file.records(names)) {
    if (typeof values.SessionTime === 'number') {
      first ??= values.SessionTime;
      last = values.SessionTime;
    }
    timer.add(values);
  }
  const { info } = file;
  const facts = sessionFacts(file.sessionInfo);
  const duration = first === undefined ? file.count / info.tickRate : last - first;
  const start = Number.isNaN(info.sessionStartDate.getTime()) ? DASH : info.sessionStartDate.toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
  const lines = [
    `Track     ${facts.track ?? DASH}`,
    `Car       ${facts.car ?? DASH}`,
    `Driver    ${facts.driver ?? DASH}`,
    `Start     ${start}, session time ${clock(first ?? info.sessionStartTime)}`,
    `Duration  ${clock(duration)} (${file.count} samples at ${info.tickRate} Hz)`,
  ];
  if (facts.error) lines.push(`Note      ${facts.error}`);
  lines.push('');
  const laps = timer.laps();
  if (laps.length === 0) {
    lines.push(names.includes('Lap') ? 'No laps.' : 'No laps: the file has no Lap variable.');
    return lines;
  }
  // A loop, not Math.min(...times): a spread of 200,000 laps overflows the
  // stack.
  let best;
  for (const lap of laps) if (lap.complete && (best === undefined || lap.time < best)) best = lap.time;
  lines.push(' Lap       Time');
  for (const lap of laps) {
    const note = !lap.complete ? '  (incomplete)' : lap.time === best ? '  best' : '';
    lines.push(`${String(lap.lap).padStart(4)}  ${lapTime(lap.time).padStart(9)}${note}`);
  }
  return lines;
}

module.exports = { summarize, sessionFacts };
