'use strict';
// The values of one frame as JSON text, for one selection of variables,
// read straight from the shared frame reader. It gives what
// JSON.stringify(reader.values(names)) gives (NaN and infinities as null)
// in a fraction of the time, which counts at sixty frames a second for each
// selection of each client. Selections overlap (the overlays share their
// inputs, and so do tools), so each variable is made into text once per
// frame, however many selections hold it, and again only when it changed.

const valueJson = (value) => (typeof value === 'number'
  ? (Number.isFinite(value) ? String(value) : 'null')
  : JSON.stringify(value));

// What each variable of a reader's layout was last made into:
// { get, frame, value, text }, by name (`get` its reader.getter). A
// reader is told to have a new frame by a new `frame` object (as
// createFrameReader's read() makes) and a new layout by a new `layout`
// object. A value the same as the frame before keeps its text (most of a
// frame's numbers do not change from one tick to the next). Only the
// layout's own names are kept, so a client that asks for names the block
// does not have leaves nothing behind.
const remembered = new WeakMap();
const getterOf = (reader, name) => (typeof reader.getter === 'function' ? reader.getter(name) : () => reader.get(name));

function layoutEntries(reader) {
  let entries = remembered.get(reader);
  if (entries === undefined || entries.layout !== reader.layout) {
    const byName = new Map();
    for (const { name } of reader.layout?.variables ?? []) {
      if (!byName.has(name)) byName.set(name, { get: getterOf(reader, name), frame: null, value: undefined, text: '' });
    }
    entries = { layout: reader.layout, byName };
    remembered.set(reader, entries);
  }
  return entries;
}

// '' for a variable the frame does not have: no JSON text is empty.
function entryText(reader, entry) {
  const { frame } = reader;
  if (entry.frame === frame) return entry.text;
  const value = entry.get();
  if (value === undefined) entry.text = '';
  else if (typeof value === 'object' || !Object.is(value, entry.value) || entry.text === '') entry.text = valueJson(value);
  entry.frame = frame;
  entry.value = value;
  return entry.text;
}

// An encoder for `names` (null: every variable): (reader) -> JSON text.
function createValuesEncoder(names) {
  if (names === null) return (reader) => JSON.stringify(reader.values());
  const keys = names.map((name) => `${JSON.stringify(name)}:`);
  // The names' entries in the layout they were found in (null: not there).
  let found = { layout: null, entries: [] };
  const entriesOf = (reader) => {
    const layout = layoutEntries(reader);
    if (found.layout !== layout) found = { layout, entries: names.map((name) => layout.byName.get(name) ?? null) };
    return found.entries;
  };
  return (reader) => {
    const entries = entriesOf(reader);
    let json = '';
    for (let i = 0; i < entries.length; i++) {
      const entry = entries[i];
      if (entry === null) continue;
      const text = entryText(reader, entry);
      if (text === '') continue;
      json += (json === '' ? '' : ',') + keys[i] + text;
    }
    return `{${json}}`;
  };
}

module.exports = { createValuesEncoder };
