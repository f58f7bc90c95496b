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

// `names` in the order asked; `values` as getTelemetry gives them.
function renderVariables({ title = 'irsdk-watch', state, tick, names, values }) {
  const width = names.reduce((widest, name) => Math.max(widest, name.length), 4);
  const lines = [`${title}  ${state}${tick === null || tick === undefined ? '' : `  tick ${tick}`}`, '─'.repeat(74)];
  for (const name of names) lines.push(`${name.padEnd(width)}  ${valueText(values[name])}`);
  return lines;
}

// The names of --vars-live: a comma-separated list, blanks ignored.
function variableList(text) {
  return text.split(',').map((name) => name.trim()).filter((name) => name.length > 0);
}

module.exports = { renderVariables, variableList, valueText };
