// Standings: the field in race order from the server's race model, with
// the gap to the leader and to the car ahead from the simulator's own
// timing (CarIdxF2Time), "+1 L" for a car a lap or more down, pit marks
// and lap times. ?rows= and ?columns= choose what shows.

import { connectPanel, mountPanel } from './connection.js';
import { tableOptions, headRow, carRow, gapText } from './timing.js';

const VARS = [];
const { rows, columns } = tableOptions({ rows: 12, columns: ['position', 'number', 'name', 'class', 'gap', 'interval', 'pit'] });

mountPanel(`
  <div class="label">Standings <span data-var="laps"></span></div>
  <table class="timing"><thead></thead><tbody></tbody></table>`);
document.querySelector('thead').append(headRow(columns));
const body = document.querySelector('tbody');
const laps = document.querySelector('[data-var="laps"]');

// The leader's own gap is no gap.
const leaderGap = (row, i) => (i === 0 && row.position === 1 ? 'Leader' : gapText(row.gap));

function render({ standings, session }) {
  const shown = standings.slice(0, rows);
  body.replaceChildren(...shown.map((row, i) => carRow(row, columns, () => leaderGap(row, i))));
  laps.textContent = session.lapsRemaining === null ? '' : `${session.lapsRemaining} to go`;
}

connectPanel({
  vars: VARS,
  race: true,
  render,
});
