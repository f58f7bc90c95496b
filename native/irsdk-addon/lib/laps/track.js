'use strict';
// What the session text says about the track that lap timing needs: the
// lap's length (WeekendInfo.TrackLength, "4.18 km"), the timing sectors
// (SplitTimeInfo.Sectors) and the player's car (DriverInfo.DriverCarIdx).

const { parseSessionInfo } = require('../session-info');

const UNIT_METRES = { km: 1000, m: 1, mi: 1609.344 };

// "4.18 km" (or mi, m) in metres; null for anything else.
function lengthInMetres(text) {
  const match = /^\s*(\d+(?:\.\d+)?)\s*(km|mi|m)\s*$/.exec(String(text ?? ''));
  return match ? Number(match[1]) * UNIT_METRES[match[2]] : null;
}

// The sectors in order of their start, the first at 0; one sector (the
// whole lap) when the text has none that read.
function sectorsOf(split) {
  const listed = Array.isArray(split?.Sectors) ? split.Sectors : [];
  const sectors = [];
  for (const entry of listed) {
    const num = Number(entry?.SectorNum);
    const startPct = Number(entry?.SectorStartPct);
    if (Number.isInteger(num) && Number.isFinite(startPct) && startPct >= 0 && startPct < 1) sectors.push({ num, startPct });
  }
  sectors.sort((a, b) => a.startPct - b.startPct);
  if (sectors.length === 0 || sectors[0].startPct !== 0) return [{ num: 0, startPct: 0 }];
  return sectors;
}

// { trackLength (metres or null), sectors, playerCarIdx (or null) } of
// the text; a text that does not parse tells nothing.
function trackFacts(text) {
  let info;
  try {
    info = parseSessionInfo(text ?? '');
  } catch {
    info = null;
  }
  const carIdx = Number(info?.DriverInfo?.DriverCarIdx);
  return {
    trackLength: lengthInMetres(info?.WeekendInfo?.TrackLength),
    sectors: sectorsOf(info?.SplitTimeInfo),
    playerCarIdx: Number.isInteger(carIdx) && carIdx >= 0 ? carIdx : null,
  };
}

module.exports = { trackFacts, lengthInMetres };
