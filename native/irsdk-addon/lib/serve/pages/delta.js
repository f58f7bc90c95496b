// Delta bar: the simulator's own time against a reference lap, now
// (LapDeltaTo...), as a bar that grows left when faster and right when
// slower, and the seconds. ?ref= picks the reference: best (the player's
// best lap, the default), optimal (the player's best sectors), sessionBest
// or sessionOptimal (the session's). While the simulator says the delta
// is not valid (its _OK), the bar is empty and the figure a dash.

import { connectPanel, mountPanel, textOption } from './connection.js';

const VARS = ['LapDeltaToBestLap', 'LapDeltaToBestLap_OK', 'LapDeltaToOptimalLap', 'LapDeltaToOptimalLap_OK',
  'LapDeltaToSessionBestLap', 'LapDeltaToSessionBestLap_OK', 'LapDeltaToSessionOptimalLap', 'LapDeltaToSessionOptimalLap_OK'];
const REFERENCES = {
  best: { variable: 'LapDeltaToBestLap', label: 'Best lap' },
  optimal: { variable: 'LapDeltaToOptimalLap', label: 'Optimal lap' },
  sessionBest: { variable: 'LapDeltaToSessionBestLap', label: 'Session best' },
  sessionOptimal: { variable: 'LapDeltaToSessionOptimalLap', label: 'Session optimal' },
};
// The bar is full at this many seconds either way.
const FULL_SECONDS = 2;

const reference = REFERENCES[textOption('ref', 'best', (text) => Object.hasOwn(REFERENCES, text))];

mountPanel(`
  <div class="label">Delta · ${reference.label}</div>
  <div class="track"><i class="faster"></i><i class="slower"></i><b></b></div>
  <div class="delta" data-var="delta">–</div>`);
const figure = document.querySelector('[data-var="delta"]');
const faster = document.querySelector('.track .faster');
const slower = document.querySelector('.track .slower');

// "+0.23" slower, "-0.23" faster, "0.00" (never "-0.00") for nothing.
function deltaText(seconds) {
  const hundredths = Math.round(seconds * 100);
  if (hundredths === 0) return '0.00';
  return `${hundredths > 0 ? '+' : '-'}${(Math.abs(hundredths) / 100).toFixed(2)}`;
}

function render(values) {
  const delta = values[reference.variable];
  const valid = values[`${reference.variable}_OK`] === true && typeof delta === 'number' && Number.isFinite(delta);
  document.body.classList.toggle('invalid', !valid);
  const share = valid ? Math.min(1, Math.abs(delta) / FULL_SECONDS) : 0;
  faster.style.width = `${valid && delta < 0 ? (share * 50).toFixed(1) : 0}%`;
  slower.style.width = `${valid && delta > 0 ? (share * 50).toFixed(1) : 0}%`;
  figure.textContent = valid ? deltaText(delta) : '–';
  figure.className = `delta${valid && delta < 0 ? ' faster' : valid && delta > 0 ? ' slower' : ''}`;
}

connectPanel({
  vars: VARS,
  hz: 20,
  render,
});
