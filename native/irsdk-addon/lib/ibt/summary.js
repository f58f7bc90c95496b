'use strict';
// What irsdk-ibt summary prints: the session from the file's session text
// and header, and a table of laps from its samples.

const { parseSessionInfo } = require('../session-info');
const { lapTime, clock } = require('../time-text');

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

// The summary's lines of a file read by the lap model (lib/laps): the
// session, and the laps timed as the lap timer times them, the fastest
// whole one (complete, and run from line to line: not the run from the
// grid to the line) marked best.
function summarize(file) {
  const time = file.columns.SessionTime;
  let first;
  let last;
  for (let i = 0; i < file.count; i++) {
    if (Number.isFinite(time[i])) {
      first ??= time[i];
      last = time[i];
    }
  }
  const facts = sessionFacts(file.sessionInfo);
  const duration = first === undefined ? file.count / file.tickRate : last - first;
  const start = file.startDate === null ? DASH : file.startDate.toISOString().replace('T', ' ').replace(/\.\d+Z$/, ' UTC');
  const lines = [
    `Track     ${facts.track ?? DASH}`,
    `Car       ${facts.car ?? DASH}`,
    `Driver    ${facts.driver ?? DASH}`,
    `Start     ${start}, session time ${clock(first)}`,
    `Duration  ${clock(duration)} (${file.count} samples at ${file.tickRate} Hz)`,
  ];
  if (facts.error) lines.push(`Note      ${facts.error}`);
  lines.push('');
  const { laps } = file;
  if (laps.length === 0) {
    lines.push(file.variables.some((v) => v.name === 'Lap') ? 'No laps.' : 'No laps: the file has no Lap variable.');
    return lines;
  }
  let best;
  for (const lap of laps) if (lap.whole && (best === undefined || lap.time < best)) best = lap.time;
  lines.push(' Lap       Time');
  for (const lap of laps) {
    const note = !lap.complete ? '  (incomplete)' : lap.whole && lap.time === best ? '  best' : '';
    lines.push(`${String(lap.lap).padStart(4)}  ${lapTime(lap.time).padStart(9)}${note}`);
  }
  return lines;
}

module.exports = { summarize, sessionFacts };
