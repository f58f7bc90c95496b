// Relative: the cars just ahead of and behind the player on track, from
// the server's race model: seconds apart by the simulator's estimated
// times (ahead positive), numbers, names, classes and pit marks. ?rows=
// (the player in the middle) and ?columns= choose what shows. The old
// address /overlay/relative?view=standings goes to the standings.

import { connectPanel, mountPanel } from './connection.js';
import { tableOptions, carRow, relativeText } from './timing.js';

const VARS = [];

if (new URLSearchParams(location.search).get('view') === 'standings') {
  const url = new URL('/overlay/standings', location.href);
  url.search = location.search;
  url.searchParams.delete('view');
  location.replace(url);
}

const { rows, columns } = tableOptions({ rows: 7, columns: ['position', 'number', 'name', 'class', 'pit', 'gap'] });
const ahead = Math.floor((rows - 1) / 2);
const behind = rows - 1 - ahead;

mountPanel(`
  <div class="label">Relative</div>
  <table class="timing"><tbody></tbody></table>`);
const body = document.querySelector('tbody');

// The player's row and those nearest it either side, ahead at the top.
function around(relative) {
  const at = relative.findIndex((row) => row.player);
  if (at < 0) return [];
  return relative.slice(Math.max(0, at - ahead), at + behind + 1);
}

function render({ relative }) {
  body.replaceChildren(...around(relative).map((row) => {
    const tr = carRow(row, columns, () => (row.player ? '' : relativeText(row.seconds)));
    if (!row.player) tr.classList.add(row.seconds > 0 ? 'ahead' : 'behind');
    return tr;
  }));
}

connectPanel({
  vars: VARS,
  race: true,
  render,
});
