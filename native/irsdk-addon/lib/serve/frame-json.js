'use strict';
// The values of one frame as JSON text, for one selection of variables,
// read straight from the shared frame reader. It gives what
// JSON.stringify(reader.values(names)) gives (NaN and infinities as null)
// in a third of the time, which counts at sixty frames a second for each
// selection of each client. Selections overlap (the overlays share their
// inputs, and so do tools), so each variable is made into text once per
// frame, however many selections hold it, and again only when it changed.

const valueJson = (value) => (typeof value === 'number'
  ? (Number.isFinite(value) ? String(value) : 'null')
  : JSON.stringify(value));

// '' for a variable the frame does not have: no JSON text is empty.
const MISSING = '';

// What each variable of the reader's layout was last made into, by name:
// { frame, value, text }. A reader is told to have a new frame by a new
// `frame` object (as createFrameReader's read() makes) and a new layout by
// a new `layout` object; a value the same as the frame before keeps its
// text (most of a frame's numbers do not change from one tick to the
// next), and only the layout's own names are kept, so a client that asks
// for names the block does not have leaves nothing behind. A reader
// without `frame` is not remembered at all.
const remembered = new WeakMap();

function variableText(reader, name) {
  const { frame } = reader;
  if (frame === undefined) {
    const value = reader.get(name);
    return value === undefined ? MISSING : valueJson(value);
  }
  let texts = remembered.get(reader);
  if (texts === undefined || texts.layout !== reader.layout) {
    texts = { layout: reader.layout, byName: new Map() };
    remembered.set(reader, texts);
  }
  const known = texts.byName.get(name);
  if (known !== undefined && known.frame === frame) return known.text;
  const value = reader.get(name);
  if (value === undefined) return MISSING;
  if (known === undefined) {
    texts.byName.set(name, { frame, value, text: valueJson(value) });
    return texts.byName.get(name).text;
  }
  if (typeof value === 'object' || !Object.is(value, known.value)) known.text = valueJson(value);
  known.frame = frame;
  known.value = value;
  return known.text;
}

// An encoder for `names` (null: every variable): (reader) -> JSON text.
function createValuesEncoder(names) {
  if (names === null) return (reader) => JSON.stringify(reader.values());
  const keys = names.map((name) => `${JSON.stringify(name)}:`);
  return (reader) => {
    let json = '';
    for (let i = 0; i < names.length; i++) {
      const text = variableText(reader, names[i]);
      if (text === MISSING) continue;
      json += (json === '' ? '' : ',') + keys[i] + text;
    }
    return `{${json}}`;
  };
}

module.exports = { createValuesEncoder };
