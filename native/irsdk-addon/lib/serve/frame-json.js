'use strict';
// The values of one frame as JSON text, for one selection of variables,
// read straight from the shared frame reader. It gives what
// JSON.stringify(reader.values(names)) gives (NaN and infinities as null)
// in a third of the time, which counts at sixty frames a second for each
// selection of each client.

const valueJson = (value) => (typeof value === 'number'
  ? (Number.isFinite(value) ? String(value) : 'null')
  : JSON.stringify(value));

// An encoder for `names` (null: every variable): (reader) -> JSON text.
function createValuesEncoder(names) {
  if (names === null) return (reader) => JSON.stringify(reader.values());
  const keys = names.map((name) => `${JSON.stringify(name)}:`);
  return (reader) => {
    let json = '';
    for (let i = 0; i < names.length; i++) {
      const value = reader.get(names[i]);
      if (value === undefined) continue;
      json += (json === '' ? '' : ',') + keys[i] + valueJson(value);
    }
    return `{${json}}`;
  };
}

module.exports = { createValuesEncoder };
