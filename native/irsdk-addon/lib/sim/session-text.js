'use strict';
// The stand-in's session-information text: a YAML document describing the
// weekend, its sessions with their results, and the drivers. Values are
// written unquoted, as the simulator does, so names with '#', ':' or a
// leading '-' appear as they are; car numbers are quoted to keep their
// leading zeros.

const { TRACK } = require('./track');
const { STATE } = require('./race');
const { CLASSES } = require('./field');

const seconds = (value) => (value > 0 ? value.toFixed(4) : '-1.0000');

function resultLines(race, order, lines, { live }) {
  const leader = order[0];
  const classCounts = new Map();
  order.forEach((car, i) => {
    const entry = race.field[car.idx];
    const classPosition = classCounts.get(entry.carClass.id) ?? 0;
    classCounts.set(entry.carClass.id, classPosition + 1);
    const behind = leader ? leader.lapsCompleted - car.lapsCompleted : 0;
    lines.push(
      `   - Position: ${i + 1}`,
      `     ClassPosition: ${classPosition}`,
      `     CarIdx: ${car.idx}`,
      `     Lap: ${Math.max(0, car.lapsCompleted)}`,
      `     Time: ${seconds(live ? car.lastLap : car.bestLap)}`,
      `     FastestLap: ${Math.max(0, car.bestLapNum)}`,
      `     FastestTime: ${seconds(car.bestLap)}`,
      `     LastTime: ${seconds(car.lastLap)}`,
      `     LapsLed: 0`,
      `     LapsComplete: ${Math.max(0, car.lapsCompleted)}`,
      `     LapsDriven: ${Math.max(0, car.lapsCompleted + car.p).toFixed(3)}`,
      `     Incidents: ${(car.idx * 3) % 5}`,
      `     LapsBehindLeader: ${live ? behind : 0}`,
      `     ReasonOut: ${entry.idx % 17 === 16 ? 'Disconnected' : 'Running'}`,
      `     EntryName: ${entry.name}`);
  });
}

// Results of the sessions that ran before the race: the qualifying order
// and made-up practice times around each car's pace.
function earlierResults(race, session) {
  const order = race.gridOrder.map((idx) => race.cars[idx]);
  return order.map((car, i) => ({
    idx: car.idx,
    lapsCompleted: session === 'Practice' ? 14 + (car.idx % 6) : 4 + (car.idx % 3),
    bestLap: (84 + i * 0.21 + (session === 'Practice' ? 0.6 : 0)) / car.pace * 0.98,
    lastLap: 86 + (car.idx % 7) * 0.3,
    bestLapNum: 2 + (car.idx % 3),
    p: 0,
  }));
}

function sessionLines(race, lines) {
  const start = race.startDate;
  const date = `${start.getFullYear()}-${String(start.getMonth() + 1).padStart(2, '0')}-${String(start.getDate()).padStart(2, '0')}`;
  const w = race.weather;
  lines.push(
    'Weekend:',
    ` TrackName: ${TRACK.name}`,
    ` TrackDisplayName: ${TRACK.displayName}`,
    ` TrackConfigName: ${TRACK.config}`,
    ` TrackLength: ${(TRACK.length / 1000).toFixed(2)} km`,
    ` TrackCity: ${TRACK.city}`,
    ` TrackCountry: ${TRACK.country}`,
    ` TrackTurns: ${TRACK.corners.length}`,
    ` TrackPitSpeedLimit: ${(TRACK.pitSpeedLimit * 3.6).toFixed(2)} kph`,
    ` TrackSkies: ${['Clear', 'Partly Cloudy', 'Mostly Cloudy', 'Overcast'][w.skies]}`,
    ` TrackAirTemp: ${w.airTemp.toFixed(2)} C`,
    ` TrackSurfaceTemp: ${w.trackTemp.toFixed(2)} C`,
    ` TrackWindVel: ${w.windVel.toFixed(2)} m/s`,
    ` TrackWindDir: ${w.windDir.toFixed(2)} rad`,
    ` TrackRelativeHumidity: ${Math.round(w.humidity * 100)} %`,
    ' SeriesName: Northern GT Cup #2',
    ' SeasonName: 2025 Season: Round 6',
    ` EventDate: ${date}`,
    ' EventType: Race',
    ' Category: Road',
    ' Official: 1',
    ' NumCarClasses: ' + new Set(race.field.map((entry) => entry.carClass.id)).size,
    ' WeekendOptions:',
    `  NumStarters: ${race.field.length}`,
    '  StartingGrid: 2x2 inline pole on left',
    '  StandingStart: 1',
    '  FastRepairsLimit: 1',
    '  GreenWhiteCheckeredLimit: 0',
    '  Restarts: double file back',
    '  WeatherType: Dynamic',
    '  TimeOfDay: 2:00 pm',
    '  IncidentLimit: 17',
    '  Unofficial: 0',
    'Sessions:',
    ` CurrentSessionNum: ${race.sessionNum}`,
    ' List:');
  for (const [num, type] of [[0, 'Practice'], [1, 'Qualify']]) {
    lines.push(
      ` - SessionNum: ${num}`,
      '   SessionLaps: unlimited',
      `   SessionTime: ${type === 'Practice' ? '3600.0000' : '900.0000'} sec`,
      `   SessionType: ${type}`,
      `   SessionName: ${type.toUpperCase()}`,
      '   SessionState: Finished',
      '   ResultsPositions:');
    resultLines(race, earlierResults(race, type), lines, { live: false });
  }
  for (let num = 2; num <= race.sessionNum; num++) {
    const current = num === race.sessionNum;
    lines.push(
      ` - SessionNum: ${num}`,
      `   SessionLaps: ${race.laps}`,
      '   SessionTime: unlimited',
      `   SessionType: Race`,
      `   SessionName: ${num === 2 ? 'RACE' : `RACE ${num - 1}`}`,
      `   SessionState: ${current ? Object.keys(STATE).find((key) => STATE[key] === race.state) : 'Finished'}`,
      '   ResultsPositions:');
    if (current && race.state !== STATE.gridding) resultLines(race, race.order, lines, { live: true });
  }
}

function driverLines(race, lines) {
  lines.push('Drivers:', ` PlayerCarIdx: ${race.playerIdx}`, ' List:');
  for (const entry of race.field) {
    lines.push(
      ` - CarIdx: ${entry.idx}`,
      `   UserName: ${entry.name}`,
      `   AbbrevName: ${entry.abbrev}`,
      `   Initials: ${entry.abbrev}`,
      `   UserID: ${entry.userId}`,
      `   TeamID: ${1000 + (entry.idx % 14)}`,
      `   TeamName: ${entry.team}`,
      `   CarNumber: "${entry.number}"`,
      `   CarNumberRaw: ${Number(entry.number)}`,
      `   CarScreenName: ${entry.car}`,
      `   CarClassID: ${entry.carClass.id}`,
      `   CarClassShortName: ${entry.carClass.shortName}`,
      `   CarClassColor: ${entry.carClass.color}`,
      `   CarClassEstLapTime: ${(83 / entry.carClass.pace[1]).toFixed(4)}`,
      `   IRating: ${entry.rating}`,
      `   LicString: ${entry.safety}`,
      `   LicLevel: ${Math.round(Number(entry.safety.slice(2)) * 4)}`,
      `   IsObserver: 0`,
      `   CarIsPaceCar: 0`,
      `   CurDriverIncidentCount: ${(entry.idx * 3) % 5}`,
      `   TeamIncidentCount: ${(entry.idx * 3) % 5}`,
      `   ClubName: ${['Benelux', 'Scandinavia', 'Iberia', 'Japan', 'DE-AT-CH'][entry.idx % 5]}`,
      `   DivisionName: Division ${1 + (entry.idx % 6)}`);
  }
  lines.push('CarClasses:');
  for (const carClass of CLASSES) {
    if (!race.field.some((entry) => entry.carClass.id === carClass.id)) continue;
    lines.push(
      ` - ClassID: ${carClass.id}`,
      `   ShortName: ${carClass.shortName}`,
      `   Name: ${carClass.name}`,
      `   Color: ${carClass.color}`);
  }
}

function sessionText(race) {
  const lines = ['---'];
  sessionLines(race, lines);
  driverLines(race, lines);
  lines.push('...', '');
  return lines.join('\n');
}

module.exports = { sessionText };
