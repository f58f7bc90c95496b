// Flags: the flag the field is shown now (SessionFlags, as the race model
// names them), big and plain, and the start lights from the start bits:
// dark while the grid is ready, red at set, green at go, hidden otherwise.

import { connectPanel, mountPanel } from './connection.js';

const VARS = [];
const LIGHTS = 5;

// The flag shown when several are out, the most pressing first; each with
// the words on the panel.
const SHOWN = [
  ['red', 'Red flag'],
  ['black', 'Black flag'],
  ['disqualify', 'Disqualified'],
  ['checkered', 'Checkered'],
  ['cautionWaving', 'Caution'],
  ['caution', 'Caution'],
  ['yellowWaving', 'Yellow'],
  ['yellow', 'Yellow'],
  ['debris', 'Debris'],
  ['white', 'White flag'],
  ['oneLapToGreen', 'One to green'],
  ['blue', 'Blue flag'],
  ['green', 'Green'],
];

mountPanel(`
  <div class="label">Flag</div>
  <div class="flag" data-var="flag">–</div>
  <div class="lights">${'<i></i>'.repeat(LIGHTS)}</div>`);
const flag = document.querySelector('[data-var="flag"]');
const lights = document.querySelector('.lights');

// The flag to show of `flags` (names), or null for none.
const shownFlag = (flags) => SHOWN.find(([name]) => flags.includes(name)) ?? null;

// The start lights of `flags`: 'go', 'set', 'ready' or null (hidden).
function startLights(flags) {
  if (flags.includes('startHidden')) return null;
  for (const name of ['startGo', 'startSet', 'startReady']) if (flags.includes(name)) return name.slice(5).toLowerCase();
  return null;
}

function render({ session }) {
  const shown = shownFlag(session.flags);
  flag.textContent = shown === null ? '–' : shown[1];
  flag.dataset.flag = shown === null ? '' : shown[0];
  const start = startLights(session.flags);
  lights.dataset.start = start ?? '';
  lights.hidden = start === null;
}

connectPanel({
  vars: VARS,
  race: true,
  render,
});
