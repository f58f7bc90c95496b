// Spotter radar: the player's car in the middle and a car drawn beside it
// on each side the simulator's spotter (CarLeftRight) says one is, two
// when it says two.

import { connectPanel, mountPanel } from './connection.js';

const VARS = ['CarLeftRight'];
// CarLeftRight: 0 off, 1 clear, 2 car left, 3 car right, 4 both sides,
// 5 two cars left, 6 two cars right; as cars [left, right].
const SIDES = { 1: [0, 0], 2: [1, 0], 3: [0, 1], 4: [1, 1], 5: [2, 0], 6: [0, 2] };

mountPanel(`
  <div class="field">
    <i class="car left second"></i><i class="car left first"></i>
    <i class="car player"></i>
    <i class="car right first"></i><i class="car right second"></i>
  </div>
  <div class="label" data-var="spotter">–</div>`);
const field = document.querySelector('.field');
const words = document.querySelector('[data-var="spotter"]');

function render({ CarLeftRight: spotter }) {
  const sides = Object.hasOwn(SIDES, spotter) ? SIDES[spotter] : null;
  const [left, right] = sides ?? [0, 0];
  field.dataset.left = String(left);
  field.dataset.right = String(right);
  document.body.classList.toggle('spotter-off', sides === null);
  words.textContent = sides === null ? 'Spotter off' : left + right === 0 ? 'Clear' : [left && `${left} left`, right && `${right} right`].filter(Boolean).join(' · ');
}

connectPanel({
  vars: VARS,
  hz: 20,
  render,
});
