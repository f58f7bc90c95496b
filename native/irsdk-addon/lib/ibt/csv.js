'use strict';
// A file's samples as CSV: one header line, one line per sample, an array
// variable as one column per element (Name[0], Name[1], ...). Floats are
// written with the fewest digits that give the same single-precision value
// back; booleans as true and false; values of an unknown type as nothing.

// The columns for `names`; throws a RangeError naming an unknown variable.
function csvColumns(layout, names) {
  const byName = new Map();
  for (const variable of layout.variables) if (!byName.has(variable.name)) byName.set(variable.name, variable);
  return names.flatMap((name) => {
    const variable = byName.get(name);
    if (variable === undefined) throw new RangeError(`no variable ${JSON.stringify(name)} in the file`);
    const format = FORMATS[variable.type] ?? (() => '');
    if (variable.count === 1) return [{ title: name, name, format }];
    return Array.from({ length: variable.count }, (_, i) => ({ title: `${name}[${i}]`, name, element: i, format }));
  });
}

// Below this, floats lose precision (subnormals).
const SMALLEST_NORMAL = 2 ** -126;

// A float as the shortest decimal that reads back as the same float. A
// normal float holds more than seven digits, so if a shorter decimal read
// back, rounding to six digits would give it too: the search starts there.
function floatText(value) {
  if (!Number.isFinite(value)) return String(value);
  for (let digits = Math.abs(value) < SMALLEST_NORMAL ? 1 : 6; digits < 9; digits++) {
    const text = value.toPrecision(digits);
    if (Math.fround(Number(text)) === value) return String(Number(text));
  }
  return String(Number(value.toPrecision(9)));
}

const FORMATS = {
  float: floatText,
  double: String,
  int: String,
  bitField: String,
  char: String,
  bool: String,
};

const quoted = (text) => (/[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);

const csvHeader = (columns) => columns.map((column) => quoted(column.title)).join(',');

function csvLine(columns, values) {
  let line = '';
  for (let i = 0; i < columns.length; i++) {
    const { name, element, format } = columns[i];
    const value = element === undefined ? values[name] : values[name]?.[element];
    if (i > 0) line += ',';
    if (value !== undefined && value !== null) line += format(value);
  }
  return line;
}

// "N" or "N-M" as { from, to }; null when it is neither.
function lapRange(text) {
  const match = /^\s*(-?\d+)\s*(?:-\s*(-?\d+)\s*)?$/.exec(text);
  if (!match) return null;
  const from = Number(match[1]);
  const to = match[2] === undefined ? from : Number(match[2]);
  return from <= to ? { from, to } : null;
}

module.exports = { csvColumns, csvHeader, csvLine, lapRange, floatText, quoted };
