'use strict';
// A block whose every value says which tick wrote it, so that a result
// that mixes two ticks shows: element e of variable v at tick t holds
// tag(t) + e in the variable's own type (chars and bools hold fewer bits of
// the tick, the others catch what they cannot).
const ELEMENTS = 64;
const TAG_PERIOD = 1 << 22;  // floats stay exact: 2^22 + 64 < 2^24

// Every type, as scalars and as arrays of 64, and some more floats, so
// the frame is some kilobytes like the simulator's.
// Widest types first, so that every value is aligned and the writer stores
// it with one typed-array store.
const WIDEST_FIRST = ['double', 'int', 'bitField', 'float', 'char', 'bool'];
const VARIABLES = [];
for (const type of WIDEST_FIRST) {
  for (let round = 0; round < 4; round++) {
    VARIABLES.push({ name: `${type}Array${round}`, type, count: ELEMENTS });
    VARIABLES.push({ name: `${type}Scalar${round}`, type, count: 1 });
  }
}
const NAMES = VARIABLES.map((v) => v.name);
// What getTelemetry(names) asks for in the test: a few of each kind.
const SELECTED = NAMES.filter((_, i) => i % 5 === 0);

const tag = (tick) => tick % TAG_PERIOD;

// The raw value written, and the value the module must give for it.
function raw(type, tick, element) {
  const t = tag(tick);
  switch (type) {
    case 'char': return ((t + element) & 0x7f);
    case 'bool': return (t + element) & 1;
    case 'bitField': return (0x80000000 | (t + element)) | 0;
    case 'double': return t + element + 0.25;
    default: return t + element;  // int, float
  }
}
function given(type, tick, element) {
  const value = raw(type, tick, element);
  if (type === 'bool') return value !== 0;
  if (type === 'bitField') return value >>> 0;
  return value;
}

function description(buffers) {
  return {
    status: 1,
    buffers,
    tickCounts: Array(buffers).fill(0),
    variables: VARIABLES.map((v) => ({ ...v, value: v.count === 1 ? raw(v.type, 0, 0) : Array.from({ length: v.count }, (_, e) => raw(v.type, 0, e)) })),
  };
}

// Null when every value of `values` belongs to `tick`, else the first
// that does not, as text.
function mixedValue(values, tick, names = NAMES) {
  for (const name of names) {
    const v = VARIABLES[NAMES.indexOf(name)];
    const value = values[name];
    if (value === undefined) return `${name} missing`;
    const elements = v.count === 1 ? [value] : value;
    if (elements.length !== v.count) return `${name} has ${elements.length} elements`;
    for (let e = 0; e < v.count; e++) {
      if (!Object.is(elements[e], given(v.type, tick, e))) {
        return `${name}[${e}] = ${elements[e]} at tick ${tick}`;
      }
    }
  }
  return null;
}

module.exports = { VARIABLES, NAMES, SELECTED, tag, raw, description, mixedValue };
