'use strict';
// The text of irsdk-watch --vars-live and --all: chosen variables of one
// tick, one per line. A plain function from data to lines.

const DASH = '–';
const ELEMENTS_SHOWN = 8;

function element(value) {
  if (typeof value === 'number') return Number.isInteger(value) || !Number.isFinite(value) ? String(value) : value.toFixed(3);
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  return value === null ? 'null' : DASH;
}

function valueText(value) {
  if (value === undefined) return `${DASH} (not in the block)`;
  if (!Array.isArray(value)) return element(value);
  const shown = value.slice(0, ELEMENTS_SHOWN).map(element).join(', ');
  return `[${value.length}] ${shown}${value.length > ELEMENTS_SHOWN ? ', …' : ''}`;
}

// `names` in the order asked; `values` as getTelemetry gives them. Without
// a tick no frame has been read, so nothing is known to be missing.
function renderVariables({ title = 'irsdk-watch', state, tick, names, values }) {
  const width = names.reduce((widest, name) => Math.max(widest, name.length), 4);
  const read = tick !== null && tick !== undefined;
  const lines = [`${title}  ${state}${read ? `  tick ${tick}` : ''}`, '─'.repeat(74)];
  for (const name of names) lines.push(`${name.padEnd(width)}  ${read ? valueText(values[name]) : DASH}`);
  return lines;
}

module.exports = { renderVariables };
