'use strict';
// A telemetry file's or a recording's samples as columns: one pass over the
// file's records through the formats registry, each wanted variable
// decoded from each frame's bytes by the frame's layout (a recording may
// be laid out anew on the way), or taken from a frame of values (a
// recording of version 1). A column holds numbers, a boolean as 0 or 1,
// and NaN where the frame lacks the value. A per-car array can be read at
// the player's element alone: `PlayerCarIdx` of the frame, else the
// session text's DriverCarIdx.

const { formatOf } = require('../formats');
const { typeNamed } = require('../types');
const { decodeFrame } = require('../frame');
const { trackFacts } = require('./track');

const FIRST_CAPACITY = 4096;

// A growing Float64Array.
function createColumn() {
  let data = new Float64Array(FIRST_CAPACITY);
  return {
    push(index, value) {
      if (index >= data.length) {
        const grown = new Float64Array(data.length * 2);
        grown.set(data);
        data = grown;
      }
      data[index] = value;
    },
    take: (count) => data.slice(0, count),
  };
}

const asNumber = (value) => (typeof value === 'number' ? value : typeof value === 'boolean' ? Number(value) : NaN);

// Where element `element` (0, or 'player') of `variable` lies in a frame:
// { offset, width, type } or null when the layout lacks it or it holds no
// number.
function placeOf(variable, element) {
  const type = variable && typeNamed(variable.type);
  if (!type || type.width === 0) return null;
  return { offset: variable.offset, width: type.width, count: variable.count, type: type.name, player: element === 'player' };
}

// The value at `place` of the frame at byte `base` of `view`, `length`
// bytes long, as a number: NaN without one, or where the element lies
// outside the array or the frame. One function over the types, rather than
// one reader per type, keeps this call monomorphic: it runs for every
// value of every frame.
function valueAt(view, base, length, place, playerIdx) {
  if (place === null) return NaN;
  let at = place.offset;
  if (place.player) {
    if (!Number.isInteger(playerIdx) || playerIdx < 0 || playerIdx >= place.count) return NaN;
    at += place.width * playerIdx;
  }
  if (at < 0 || at + place.width > length) return NaN;
  const pos = base + at;
  switch (place.type) {
    case 'float': return view.getFloat32(pos, true);
    case 'double': return view.getFloat64(pos, true);
    case 'int': return view.getInt32(pos, true);
    case 'bitField': return view.getUint32(pos, true);
    case 'bool': return view.getUint8(pos) !== 0 ? 1 : 0;
    default: return view.getInt8(pos);
  }
}

// Reads the file at `path`; `wanted` is [{ name, element }] with element 0
// (a scalar, or an array's first element) or 'player'. Resolves to
// { format, header, layout (the first), sessionInfo (the last text),
// count, columns: [Float64Array by wanted], frameTimes } or rejects with a
// TelemetryFileError.
async function readColumns(path, wanted, { signal } = {}) {
  const format = formatOf(path);
  const columns = wanted.map(() => createColumn());
  let header = null;
  let firstLayout = null;
  let sessionInfo = '';
  let sessionPlayer = null;
  let places = null;
  let playerIdxPlace = null;
  let count = 0;
  let view = null;
  let viewed = null;
  signal?.throwIfAborted();
  // A telemetry file's samples come a chunk at a time: a record per sample
  // would cost more than decoding it. A recording's frames are decoded for
  // the wanted variables alone.
  const options = format.name === 'ibt'
    ? { signal, frames: 'chunks' }
    : { signal, vars: [...wanted.map(({ name }) => name), 'PlayerCarIdx'] };
  // The values at `places` of the frame of `length` bytes at byte `base`.
  const addFrame = (bytes, base, length) => {
    // Frames of one chunk share its buffer, and one view.
    if (bytes.buffer !== viewed) {
      view = new DataView(bytes.buffer);
      viewed = bytes.buffer;
    }
    const own = valueAt(view, base, length, playerIdxPlace, null);
    const playerIdx = Number.isInteger(own) && own >= 0 ? own : sessionPlayer;
    for (let i = 0; i < wanted.length; i++) columns[i].push(count, valueAt(view, base, length, places[i], playerIdx));
    count += 1;
  };
  for await (const record of format.read(path, options)) {
    if (record.type === 'header') header = record;
    else if (record.type === 'catalogue') {
      firstLayout ??= record;
      const byName = new Map();
      for (const variable of record.variables) if (!byName.has(variable.name)) byName.set(variable.name, variable);
      places = wanted.map(({ name, element }) => placeOf(byName.get(name), element));
      playerIdxPlace = placeOf(byName.get('PlayerCarIdx'), 0);
    } else if (record.type === 'session') {
      sessionInfo = record.text;
      sessionPlayer = trackFacts(record.text).playerCarIdx;
    } else if (record.type === 'frames') {
      for (let i = 0; i < record.count; i++) addFrame(record.bytes, record.bytes.byteOffset + record.stride * i, record.stride);
    } else if (record.type === 'frame' && record.bytes) {
      addFrame(record.bytes, record.bytes.byteOffset, record.bytes.byteLength);
    } else if (record.type === 'frame') {
      const { data } = record;
      const own = data.PlayerCarIdx;
      const playerIdx = Number.isInteger(own) && own >= 0 ? own : sessionPlayer;
      wanted.forEach(({ name, element }, i) => {
        const value = Object.hasOwn(data, name) ? data[name] : undefined;
        const at = element === 'player' ? playerIdx : 0;
        columns[i].push(count, asNumber(Array.isArray(value) ? value[at] : value));
      });
      count += 1;
    }
  }
  return {
    format: format.name, header, layout: firstLayout, sessionInfo, count,
    columns: columns.map((column) => column.take(count)),
  };
}

// Every frame's values of `names`, in order, as decodeFrame gives them
// (from a frame of values: those it holds of `names`).
async function* fileValues(path, names, { signal } = {}) {
  let layout = null;
  for await (const record of formatOf(path).read(path, { signal })) {
    if (record.type === 'catalogue') layout = record;
    else if (record.type === 'frame' && record.bytes) yield decodeFrame(layout, record.bytes, names);
    else if (record.type === 'frame') yield Object.fromEntries(names.filter((name) => Object.hasOwn(record.data, name)).map((name) => [name, record.data[name]]));
  }
}

module.exports = { readColumns, fileValues };
