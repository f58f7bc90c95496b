'use strict';
// The stand-in's entry list: invented drivers, teams and cars. A few names
// carry the characters that trip naive session-text parsers (#, a colon, a
// leading dash, non-Latin scripts), as real entry lists do.

const { idealLapTime } = require('./track');

const FIRST = [
  'Aino', 'Bastien', 'Chiara', 'Dario', 'Elin', 'Femi', 'Greta', 'Hugo',
  'Ines', 'Jonas', 'Kaito', 'Lena', 'Mateo', 'Nora', 'Oskar', 'Priya',
  'Quentin', 'Rosa', 'Sven', 'Tamsin', 'Umar', 'Vera', 'Wim', 'Yara',
  'Zoë', 'Łukasz', 'Søren', 'Amélie', 'Björn', 'Ciarán', 'Dörte', 'Emre',
];
const LAST = [
  'Aalto', 'Brennan', 'Castillo', 'Dumont', 'Eriksen', 'Fontaine', 'Gallo',
  'Hartmann', 'Ivanova', 'Jansen', 'Kowalczyk', 'Lindqvist', 'Moreau',
  'Novak', 'Okafor', 'Petrov', 'Quist', 'Rossi', 'Sato', 'Tanaka', 'Ueda',
  'Varga', 'Weber', 'Yilmaz', 'Zeller', 'Müller', 'Nowak', 'Ólafsson',
];
// Names written in their own scripts, for a few of the drivers.
const NATIVE = ['田中 翔', 'Алексей Смирнов', 'Νίκος Παππάς', '김민준', 'محمد الفاسي'];

const TEAMS = [
  'Redline Racing', 'Team #42 Motorsport', 'Apex: Endurance', 'Nordic Speed',
  'Grip & Go', '-Zero Drag-', 'Harbour Lane GT', 'Crimson Owl', '*Star* Racing',
  'Velocity Works', '@Pit Wall', 'Blue Hour Racing', 'Lakeside Locals', '100% Effort',
  '&Partners GT', '!Exclaim Racing',
];

// Car classes, the fastest first. `pace` is the range of the cars' speed
// against the track's fastest; the slower class is some 10 % off it, so
// the faster one laps it within a dozen laps or so.
const CLASSES = [
  { id: 1, shortName: 'GT3', name: 'GT3 Class', color: '0xffda59', cars: ['Falcon GT3 R: Evo', 'Corsa 488 GT3', 'Wolf R8 LMS'], pace: [0.965, 0.985] },
  { id: 2, shortName: 'GT4', name: 'GT4 Class', color: '0x33ceff', cars: ['Falcon GT4 Clubsport', 'Corsa 570S GT4'], pace: [0.875, 0.895] },
];

// A class's estimated lap time: the ideal lap at the middle of its pace.
const classLapTime = (carClass) => idealLapTime() / ((carClass.pace[0] + carClass.pace[1]) / 2);

// A small seeded generator, so a seed gives the same field and race.
function createRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// `count` cars of `classes` classes (1 or 2); the slower class takes the
// last third of the car indices.
function buildField(count, random, classes = 1) {
  const slowerCount = classes > 1 ? Math.max(1, Math.round(count / 3)) : 0;
  const entries = [];
  for (let idx = 0; idx < count; idx++) {
    const carClass = idx >= count - slowerCount ? CLASSES[1] : CLASSES[0];
    const name = idx % 13 === 7
      ? NATIVE[(idx / 13 | 0) % NATIVE.length]
      : `${FIRST[(idx * 7 + 3) % FIRST.length]} ${LAST[(idx * 11 + 5) % LAST.length]}`;
    const number = idx % 9 === 4 ? `00${idx % 10}` : String(idx * 3 + 2);
    entries.push({
      idx,
      name,
      abbrev: name.split(' ').map((part) => part[0]).join('').toUpperCase(),
      userId: 100000 + idx * 7919,
      team: TEAMS[idx % TEAMS.length],
      number,
      carClass,
      car: carClass.cars[idx % carClass.cars.length],
      rating: 1400 + Math.round(random() * 3600),
      safety: `${'ABCD'[Math.floor(random() * 4)]} ${(1 + random() * 3.5).toFixed(2)}`,
      pace: carClass.pace[0] + random() * (carClass.pace[1] - carClass.pace[0]),
    });
  }
  return entries;
}

module.exports = { buildField, createRandom, classLapTime, CLASSES };
