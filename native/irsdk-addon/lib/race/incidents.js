'use strict';
// Incident events: the player's incident count rising. The count is the
// session text's CurDriverIncidentCount of the player's entry in
// DriverInfo.Drivers (the frame's incident variables are not the model's
// to rely on), so it moves when the simulator rewrites the text. The first
// count seen, and a count for another player's car, are where counting
// starts; a count that falls (a new session) starts it again.

const createIncidents = () => ({ carIdx: null, count: null });

function stepIncidents(incidents, entries, playerCarIdx, events) {
  const count = playerCarIdx === null ? null : entries.drivers.get(playerCarIdx)?.incidents ?? null;
  if (count === null) return;
  if (incidents.carIdx === playerCarIdx && incidents.count !== null && count > incidents.count) {
    events.push({ type: 'incident', count, added: count - incidents.count });
  }
  incidents.carIdx = playerCarIdx;
  incidents.count = count;
}

module.exports = { createIncidents, stepIncidents };
