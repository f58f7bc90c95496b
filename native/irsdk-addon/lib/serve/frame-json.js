'use strict';
// The values of one frame as JSON text, for one selection of variables,
// read straight from the shared frame reader. It gives what
// JSON.stringify(reader.values(names)) gives (NaN and infinities as null)
// in a third of the time, which counts at sixty frames a second for each
// selection of each client. Selections overlap (the overlays share their
// inputs, and so do tools), so each variable is made into text once per
// frame, however many selections hold it.

const valueJson = (value) => (typeof value === 'number'
  ? (Number.isFinite(value) ? String(value) : 'null')
  : JSON.stringify(value));

// '' for a variable the frame does not have: no JSON text is empty.
const MISSING = '';

// The texts of the reader's current frame, by name; a reader is told to
// have a new frame by a new `frame` object (as createFrameReader's read()
// makes), and one without `frame` is not remembered at all.
const frameTexts = new WeakMap();

function variableText(reader, name) {
  const { frame } = reader;
  if (frame === undefined) {
    const value = reader.get(name);
    return value === undefined ? MISSING : valueJson(value);
  }
  let texts = frameTexts.get(reader);
  if (texts === undefined || texts.frame !== frame) {
    texts = { frame, byName: new Map() };
    frameTexts.set(reader, texts);
  }
  let text = texts.byName.get(name);
  if (text === undefined) {
    const value = reader.get(name);
    text = value === undefined ? MISSING : valueJson(value);
    texts.byName.set(name, text);
  }
  return text;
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
