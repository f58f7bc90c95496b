'use strict';
// The stand-in's session-information text, in the simulator's structure:
// WeekendInfo, SessionInfo with each session's results, QualifyResultsInfo,
// CameraInfo, RadioInfo, DriverInfo, SplitTimeInfo and CarSetup. Values are
// written unquoted, as the simulator does, so names with '#', ':' or a
// leading '-' appear as they are; car numbers are quoted to keep their
// leading zeros, and values with units read "4.18 km", "31.50 C".

const { TRACK, pitStall } = require('./track');
const { classLapTime } = require('./field');
const { STATE, IDLE_RPM, SHIFT_UP_RPM, TANK_LITRES } = require('./race');

const SKIES = ['Clear', 'Partly Cloudy', 'Mostly Cloudy', 'Overcast'];

// Camera groups with their cameras, numbered from 1 in this order; a name
// with a count has that many cameras placed around the lap.
const CAMERA_GROUPS = [
  ['Nose'], ['Gearbox'], ['Roll Bar'], ['LF Susp'], ['LR Susp'], ['Gyro'],
  ['RF Susp'], ['RR Susp'], ['Cockpit'], ['Scenic', 5], ['TV1', 8], ['TV2', 6],
  ['TV3', 4], ['TV Static', 3], ['Pit Lane'], ['Pit Lane 2'], ['Blimp'],
  ['Chopper'], ['Chase'], ['Far Chase'], ['Rear Chase'],
];

const RADIO_FREQUENCIES = [
  ['@ALLTEAMS', 12], ['@DRIVERS', 15], ['@RACECONTROL', 20], ['@ADMIN', 25],
  ['@CLUB', 10], ['@PRIVATE', 5],
];

const LICENCE_COLORS = { A: '0x0153db', B: '0x00c702', C: '0xfeec04', D: '0xfc8a27' };

// Numbers as the simulator writes them, units after a space.
const fixed = (value, digits, unit) => `${value.toFixed(digits)}${unit ? ` ${unit}` : ''}`;
const seconds = (value) => (value > 0 ? value.toFixed(4) : '-1.0000');

// Writes `map` as block-style lines: two spaces per level, list items
// "- " at their key's indentation (every item is a map). Values are
// written as they are.
function writeMap(map, indent, lines) {
  const pad = ' '.repeat(indent);
  for (const [key, value] of Object.entries(map)) {
    if (Array.isArray(value)) {
      lines.push(`${pad}${key}:`);
      for (const item of value) {
        const first = lines.length;
        writeMap(item, indent + 2, lines);
        lines[first] = `${pad}- ${lines[first].slice(indent + 2)}`;
      }
    } else if (value !== null && typeof value === 'object') {
      lines.push(`${pad}${key}:`);
      writeMap(value, indent + 2, lines);
    } else {
      lines.push(value === '' ? `${pad}${key}:` : `${pad}${key}: ${value}`);
    }
  }
}

function weekendInfo(race) {
  const w = race.weather;
  const start = race.startDate;
  const date = `${start.getFullYear()}-${String(start.getMonth() + 1).padStart(2, '0')}-${String(start.getDate()).padStart(2, '0')}`;
  return {
    TrackName: TRACK.name,
    TrackID: TRACK.id,
    TrackLength: fixed(TRACK.length / 1000, 2, 'km'),
    TrackDisplayName: TRACK.displayName,
    TrackDisplayShortName: TRACK.shortName,
    TrackConfigName: TRACK.config,
    TrackCity: TRACK.city,
    TrackCountry: TRACK.country,
    TrackAltitude: fixed(TRACK.altitude, 2, 'm'),
    TrackNumTurns: TRACK.corners.length,
    TrackPitSpeedLimit: fixed(TRACK.pitSpeedLimit * 3.6, 2, 'kph'),
    TrackType: 'road course',
    TrackSkies: SKIES[w.skies],
    TrackSurfaceTemp: fixed(w.trackTemp, 2, 'C'),
    TrackAirTemp: fixed(w.airTemp, 2, 'C'),
    TrackAirPressure: fixed(w.pressure / 3386.39, 2, 'Hg'),
    TrackWindVel: fixed(w.windVel, 2, 'm/s'),
    TrackWindDir: fixed(w.windDir, 2, 'rad'),
    TrackRelativeHumidity: `${Math.round(w.humidity * 100)} %`,
    SeriesID: 231,
    SeasonID: 4120,
    SessionID: 187000312,
    SubSessionID: 61200451,
    LeagueID: 0,
    Official: 1,
    RaceWeek: 5,
    EventType: 'Race',
    Category: 'Road',
    SimMode: 'full',
    TeamRacing: 0,
    NumCarClasses: new Set(race.field.map((entry) => entry.carClass.id)).size,
    NumCarTypes: new Set(race.field.map((entry) => entry.car)).size,
    WeekendOptions: {
      NumStarters: race.field.length,
      StartingGrid: '2x2 inline pole on left',
      QualifyScoring: 'best lap',
      CourseCautions: 'full',
      StandingStart: 1,
      Restarts: 'double file back',
      WeatherType: 'Dynamic',
      Skies: SKIES[w.skies],
      TimeOfDay: '2:00 pm',
      Date: date,
      Unofficial: 0,
      CommercialMode: 'consumer',
      IncidentLimit: 17,
      FastRepairsLimit: 1,
      GreenWhiteCheckeredLimit: 0,
    },
    TelemetryOptions: { TelemetryDiskFile: '""' },
  };
}

// The result lines of one session, in `order`.
function resultsPositions(race, order, { live }) {
  const classCounts = new Map();
  return order.map((car, i) => {
    const entry = race.field[car.idx];
    const classPosition = classCounts.get(entry.carClass.id) ?? 0;
    classCounts.set(entry.carClass.id, classPosition + 1);
    const out = entry.idx % 17 === 16;
    return {
      Position: i + 1,
      ClassPosition: classPosition,
      CarIdx: car.idx,
      Lap: Math.max(0, car.lapsCompleted),
      Time: seconds(live ? car.lastLap : car.bestLap),
      FastestLap: Math.max(0, car.bestLapNum),
      FastestTime: seconds(car.bestLap),
      LastTime: seconds(car.lastLap),
      LapsLed: live && i === 0 ? Math.max(0, car.lapsCompleted) : 0,
      LapsComplete: Math.max(0, car.lapsCompleted),
      LapsDriven: Math.max(0, car.lapsCompleted + car.p).toFixed(3),
      Incidents: (car.idx * 3) % 5,
      ReasonOutId: out ? 32 : 0,
      ReasonOutStr: out ? 'Disconnected' : 'Running',
    };
  });
}

function fastestLap(order) {
  const timed = order.filter((car) => car.bestLap > 0);
  if (timed.length === 0) return [];
  const best = timed.reduce((a, b) => (b.bestLap < a.bestLap ? b : a));
  return [{ CarIdx: best.idx, FastestLap: best.bestLapNum, FastestTime: seconds(best.bestLap) }];
}

// Results of the sessions that ran before the race: the qualifying order
// and made-up practice times around each car's pace.
function earlierResults(race, type) {
  const order = race.gridOrder.map((idx) => race.cars[idx]);
  return order.map((car, i) => ({
    idx: car.idx,
    lapsCompleted: type === 'Practice' ? 14 + (car.idx % 6) : 4 + (car.idx % 3),
    bestLap: (84 + i * 0.21 + (type === 'Practice' ? 0.6 : 0)) / car.pace * 0.98,
    lastLap: 86 + (car.idx % 7) * 0.3,
    bestLapNum: 2 + (car.idx % 3),
    p: 0,
  }));
}

// One session; `order` holds its cars in result order, or is null before
// the session has results.
function session(race, num, { laps, time, type, name, order, live = false }) {
  return {
    SessionNum: num,
    SessionLaps: laps,
    SessionTime: time,
    SessionNumLapsToAvg: 1,
    SessionType: type,
    SessionTrackRubberState: num === 0 ? 'moderate usage' : 'carry over',
    SessionName: name,
    SessionSubType: '',
    SessionSkipped: 0,
    ResultsPositions: order ? resultsPositions(race, order, { live }) : '',
    ResultsFastestLap: fastestLap(order ?? []),
    ResultsAverageLapTime: seconds(-1),
    ResultsNumCautionFlags: live ? race.control.cautions : 0,
    ResultsNumCautionLaps: live ? race.control.cautionLaps : 0,
    ResultsNumLeadChanges: live ? race.leadChanges : 0,
    ResultsLapsComplete: live ? Math.max(0, order?.[0]?.lapsCompleted ?? 0) : -1,
    ResultsOfficial: live ? 0 : 1,
  };
}

function sessionInfo(race) {
  const sessions = [
    session(race, 0, { laps: 'unlimited', time: '3600.0000 sec', type: 'Practice', name: 'PRACTICE', order: earlierResults(race, 'Practice') }),
    session(race, 1, { laps: 'unlimited', time: '900.0000 sec', type: 'Lone Qualify', name: 'QUALIFY', order: earlierResults(race, 'Qualify') }),
  ];
  for (let num = 2; num <= race.sessionNum; num++) {
    const current = num === race.sessionNum;
    sessions.push(session(race, num, {
      laps: race.laps,
      time: 'unlimited',
      type: 'Race',
      name: num === 2 ? 'RACE' : `RACE ${num - 1}`,
      order: current && race.state !== STATE.gridding ? race.order : null,
      live: current,
    }));
  }
  return { Sessions: sessions };
}

function qualifyResultsInfo(race) {
  const classCounts = new Map();
  return {
    Results: earlierResults(race, 'Qualify').map((car, i) => {
      const classId = race.field[car.idx].carClass.id;
      const classPosition = classCounts.get(classId) ?? 0;
      classCounts.set(classId, classPosition + 1);
      return {
        Position: i, ClassPosition: classPosition, CarIdx: car.idx,
        FastestLap: car.bestLapNum, FastestTime: seconds(car.bestLap),
      };
    }),
  };
}

function cameraInfo() {
  return {
    Groups: CAMERA_GROUPS.map(([name, count = 1], i) => ({
      GroupNum: i + 1,
      GroupName: name,
      ...(name === 'Scenic' ? { IsScenic: 'true' } : {}),
      Cameras: Array.from({ length: count }, (_, k) => ({
        CameraNum: k + 1,
        CameraName: `Cam${name.replace(/ /g, '')}${count === 1 ? '' : `_${String(k + 1).padStart(2, '0')}`}`,
      })),
    })),
  };
}

function radioInfo() {
  return {
    SelectedRadioNum: 0,
    Radios: [{
      RadioNum: 0,
      HopCount: 2,
      NumFrequencies: RADIO_FREQUENCIES.length,
      TunedToFrequencyNum: 0,
      ScanningIsOn: 1,
      Frequencies: RADIO_FREQUENCIES.map(([name, priority], i) => ({
        FrequencyNum: i,
        FrequencyName: `"${name}"`,
        Priority: priority,
        CarIdx: -1,
        EntryIdx: -1,
        ClubID: 0,
        CanScan: 1,
        CanSquawk: 1,
        Muted: 0,
        IsMutable: 1,
        IsDeletable: 0,
      })),
    }],
  };
}

function driverEntry(entry) {
  const [letter, rating] = entry.safety.split(' ');
  const subLevel = Math.round(Number(rating) * 100);
  const [first, ...rest] = entry.name.split(' ');
  const incidents = (entry.idx * 3) % 5;
  return {
    CarIdx: entry.idx,
    UserName: entry.name,
    AbbrevName: rest.length ? `${rest.join(' ')}, ${first[0]}` : entry.name,
    Initials: entry.abbrev,
    UserID: entry.userId,
    TeamID: 0,
    TeamName: entry.team,
    CarNumber: `"${entry.number}"`,
    CarNumberRaw: Number(entry.number),
    CarPath: entry.car.toLowerCase().replace(/[^a-z0-9]/g, ''),
    CarClassID: entry.carClass.id,
    CarID: entry.carClass.id * 100 + entry.carClass.cars.indexOf(entry.car),
    CarIsPaceCar: 0,
    CarIsAI: 0,
    CarScreenName: entry.car,
    CarScreenNameShort: entry.car.split(':')[0],
    CarClassShortName: entry.carClass.shortName,
    CarClassRelSpeed: Math.round(entry.carClass.pace[1] * 100),
    CarClassLicenseLevel: 0,
    CarClassMaxFuelPct: '1.000 %',
    CarClassWeightPenalty: '0.000 kg',
    CarClassColor: entry.carClass.color,
    CarClassEstLapTime: classLapTime(entry.carClass).toFixed(4),
    IRating: entry.rating,
    LicLevel: 'DCBA'.indexOf(letter) * 4 + 5 + Math.min(3, Math.floor(Number(rating))),
    LicSubLevel: subLevel,
    LicString: entry.safety,
    LicColor: LICENCE_COLORS[letter],
    IsSpectator: 0,
    CarDesignStr: '1,ffffff,000000,ff0000',
    ClubName: ['Benelux', 'Scandinavia', 'Iberia', 'Japan', 'DE-AT-CH'][entry.idx % 5],
    DivisionName: `Division ${1 + (entry.idx % 6)}`,
    CurDriverIncidentCount: incidents,
    TeamIncidentCount: incidents,
  };
}

// The pace car takes the first free slot, as an entry a dashboard must skip.
function paceCarEntry(idx) {
  return {
    CarIdx: idx, UserName: 'Pace Car', AbbrevName: '', Initials: '', UserID: -1, TeamID: 0,
    TeamName: 'Pace Car', CarNumber: '"0"', CarNumberRaw: 0, CarPath: 'safety lakesidepacecar',
    CarClassID: 11, CarID: 11, CarIsPaceCar: 1, CarIsAI: 0, CarScreenName: 'Safety Car',
    CarScreenNameShort: 'Safety Car', CarClassShortName: '', CarClassRelSpeed: 0,
    CarClassColor: '0xffffff', CarClassEstLapTime: '120.0000', IRating: 0, LicLevel: 1,
    LicSubLevel: 1, LicString: 'R 0.01', LicColor: '0xffffff', IsSpectator: 0,
    ClubName: 'None', DivisionName: 'None', CurDriverIncidentCount: 0, TeamIncidentCount: 0,
  };
}

function driverInfo(race) {
  const player = race.field[race.playerIdx];
  const paceCarIdx = race.field.length < 64 ? race.field.length : -1;
  const drivers = race.field.map(driverEntry);
  if (paceCarIdx >= 0) drivers.push(paceCarEntry(paceCarIdx));
  return {
    DriverCarIdx: race.playerIdx,
    DriverUserID: player.userId,
    PaceCarIdx: paceCarIdx,
    DriverHeadPosX: -0.45,
    DriverHeadPosY: 0.38,
    DriverHeadPosZ: 0.62,
    DriverCarIdleRPM: IDLE_RPM.toFixed(3),
    DriverCarRedLine: (SHIFT_UP_RPM + 400).toFixed(3),
    DriverCarEngCylinderCount: 6,
    DriverCarFuelKgPerLtr: 0.75,
    DriverCarFuelMaxLtr: TANK_LITRES.toFixed(3),
    DriverCarMaxFuelPct: '1.000',
    DriverCarGearNumForward: 6,
    DriverCarGearNeutral: 1,
    DriverCarGearReverse: 1,
    DriverCarSLFirstRPM: (SHIFT_UP_RPM - 1400).toFixed(3),
    DriverCarSLShiftRPM: (SHIFT_UP_RPM - 200).toFixed(3),
    DriverCarSLLastRPM: SHIFT_UP_RPM.toFixed(3),
    DriverCarSLBlinkRPM: (SHIFT_UP_RPM + 200).toFixed(3),
    DriverCarVersion: '2025.06.12.01',
    DriverPitTrkPct: pitStall(race.playerIdx, race.field.length).toFixed(6),
    DriverCarEstLapTime: classLapTime(player.carClass).toFixed(4),
    DriverSetupName: 'baseline.sto',
    DriverSetupIsModified: 0,
    DriverSetupLoadTypeName: 'user',
    DriverSetupPassedTech: 1,
    DriverIncidentCount: race.player.incidents,
    Drivers: drivers,
  };
}

function splitTimeInfo() {
  return { Sectors: TRACK.sectors.map((start, i) => ({ SectorNum: i, SectorStartPct: start.toFixed(6) })) };
}

// The player's setup, with the tyres as they are now.
function carSetup(race) {
  const { player } = race;
  const corner = (i, side) => ({
    StartingPressure: fixed(165.5, 1, 'kPa'),
    LastHotPressure: fixed(165.5 + (player.tireTemp[i] - 40) * 0.25, 1, 'kPa'),
    LastTempsOMI: [2, 0, -2].map((d) => `${Math.round(player.tireTemp[i] + d * side)}C`).join(', '),
    TreadRemaining: Array(3).fill(`${Math.round(player.tireWear[i] * 100)}%`).join(', '),
  });
  return {
    UpdateCount: 1 + race.sessionNum,
    Tires: {
      LeftFront: corner(0, 1), LeftRear: corner(2, 1), RightFront: corner(1, -1), RightRear: corner(3, -1),
    },
    Chassis: {
      Front: { ArbSetting: 3, ToeIn: fixed(-1.2, 1, 'mm'), FuelLevel: fixed(player.fuel, 1, 'L'), BrakePressureBias: '54.0%' },
      LeftFront: { CornerWeight: '2650 N', RideHeight: fixed(54, 1, 'mm'), Camber: fixed(-3.5, 1, 'deg'), SpringRate: '190 N/mm' },
      RightFront: { CornerWeight: '2650 N', RideHeight: fixed(54, 1, 'mm'), Camber: fixed(-3.3, 1, 'deg'), SpringRate: '190 N/mm' },
      LeftRear: { CornerWeight: '2910 N', RideHeight: fixed(72, 1, 'mm'), Camber: fixed(-2.8, 1, 'deg'), SpringRate: '160 N/mm' },
      RightRear: { CornerWeight: '2910 N', RideHeight: fixed(72, 1, 'mm'), Camber: fixed(-2.7, 1, 'deg'), SpringRate: '160 N/mm' },
      Rear: { ArbSetting: 2, ToeIn: fixed(1.5, 1, 'mm'), WingAngle: fixed(6.5, 1, 'deg') },
    },
  };
}

function sessionText(race) {
  const lines = ['---'];
  writeMap({
    WeekendInfo: weekendInfo(race),
    SessionInfo: sessionInfo(race),
    QualifyResultsInfo: qualifyResultsInfo(race),
    CameraInfo: cameraInfo(),
    RadioInfo: radioInfo(),
    DriverInfo: driverInfo(race),
    SplitTimeInfo: splitTimeInfo(),
    CarSetup: carSetup(race),
  }, 0, lines);
  lines.push('...', '');
  return lines.join('\n');
}

module.exports = { sessionText, CAMERA_GROUPS };
