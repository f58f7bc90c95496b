'use strict';
// Decoding one data buffer (a frame, as readFrame copies it) by its layout
// (as getLayout returns it), in plain JavaScript. The rules are those of
// getTelemetry, so both give the same values for the same bytes:
//   count 1 a scalar, count above 1 an array of that length;
//   bool a boolean; char the signed byte; int, float, double numbers;
//   bitField the 32 bits unsigned; an unknown type null (no byte read);
//   a count below 1 or above the element limit, or elements that do not
//   lie wholly inside the frame: the variable is left out;
//   several records of one name: the first wins;
//   a variable that would take one result past LIMITS.resultElements
//   elements in all (scalars count one) is left out.

const { LIMITS } = require('./block-layout');
const { typeNamed, UNKNOWN_TYPE } = require('./types');

const nothing = Object.assign(() => undefined, { fits: () => false });
const isNames = (names) => Array.isArray(names) && names.every((name) => typeof name === 'string');

// One variable's decoder: (view, frameLength) -> value, or undefined when
// the variable is left out of that frame. decode.fits(frameLength) says
// whether it gives a value, before it makes one; decode.count is the
// number of elements it gives.
function variableDecoder({ type, count, offset }) {
  if (!Number.isInteger(count) || count < 1 || count > LIMITS.elementCount) return nothing;
  const known = typeNamed(type) ?? UNKNOWN_TYPE;
  if (known === UNKNOWN_TYPE) {
    const decode = count === 1 ? () => null : () => new Array(count).fill(null);
    return Object.assign(decode, { count, fits: () => true });
  }
  const { read, width } = known;
  const end = offset + width * count;
  if (!Number.isInteger(offset) || offset < 0) return nothing;
  const fits = (length) => end <= length;
  if (count === 1) {
    return Object.assign((view, length) => (end <= length ? read(view, offset) : undefined), { count, fits });
  }
  return Object.assign((view, length) => {
    if (end > length) return undefined;
    const out = new Array(count);
    for (let i = 0, at = offset; i < count; i++, at += width) out[i] = read(view, at);
    return out;
  }, { count, fits });
}

// The layout made ready for decoding: each distinct name with its decoder,
// in table order.
function compileLayout(layout) {
  if (layout === null || typeof layout !== 'object' || !Array.isArray(layout.variables)) {
    throw new TypeError('a layout from getLayout() is needed');
  }
  const decoders = new Map();
  for (const variable of layout.variables) {
    if (!decoders.has(variable.name)) decoders.set(variable.name, variableDecoder(variable));
  }
  const bufferLength = Number.isInteger(layout.bufferLength) && layout.bufferLength > 0 ? layout.bufferLength : Infinity;
  // Decoders of frozen name lists, by list (decodersOf).
  return { layout, decoders, bufferLength, lists: new WeakMap() };
}

function frameView(bytes) {
  if (!ArrayBuffer.isView(bytes)) throw new TypeError('the frame must be a Uint8Array or Buffer');
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

// The decoders of a frozen list of names in a compiled layout, in its
// order (undefined for a name it does not have). A frozen list (the
// server's race feed) cannot change under us, so its decoders are found
// once per layout instead of by name at every frame.
function decodersOf(compiled, names) {
  let list = compiled.lists.get(names);
  if (list === undefined) {
    list = names.map((name) => compiled.decoders.get(name));
    compiled.lists.set(names, list);
  }
  return list;
}

// The values object is filled without a prototype and given
// Object.prototype once full. A variable's name is the block's or the
// file's to choose: assigned on an ordinary object, "__proto__" would
// replace its prototype, and a setter the host put on Object.prototype
// would run for its name. With no prototype there is nothing to find up
// the chain, so each assignment makes an own data property, at the cost of
// an assignment (Object.defineProperty costs five to ten times as much).
// `length` is the frame's length, at most the layout's buffer length.
function decodeView(compiled, view, length, names) {
  const values = { __proto__: null };
  let elements = 0;
  // A name asked for twice is set twice and counts twice, as in getTelemetry.
  if (names === undefined) {
    for (const [name, decode] of compiled.decoders) {
      if (!decode.fits(length) || elements + decode.count > LIMITS.resultElements) continue;
      elements += decode.count;
      values[name] = decode(view, length);
    }
  } else if (Array.isArray(names) && Object.isFrozen(names)) {
    const decoders = decodersOf(compiled, names);
    for (let i = 0; i < decoders.length; i++) {
      const decode = decoders[i];
      if (decode === undefined || !decode.fits(length) || elements + decode.count > LIMITS.resultElements) continue;
      elements += decode.count;
      values[names[i]] = decode(view, length);
    }
  } else {
    for (const name of names) {
      const decode = compiled.decoders.get(name);
      if (decode === undefined || !decode.fits(length) || elements + decode.count > LIMITS.resultElements) continue;
      elements += decode.count;
      values[name] = decode(view, length);
    }
  }
  return Object.setPrototypeOf(values, Object.prototype);
}

function decodeCompiled(compiled, bytes, names) {
  const view = frameView(bytes);
  return decodeView(compiled, view, Math.min(view.byteLength, compiled.bufferLength), names);
}

// The values of every variable of `layout` (or of `names` only) in the frame
// `bytes`: the same object getTelemetry gives for that frame.
// A layout is compiled once per object (getLayout gives a new object for
// every call, so a changed table is never decoded by an old one).
const compiledLayouts = new WeakMap();

function decodeFrame(layout, bytes, names) {
  if (names !== undefined && !isNames(names)) {
    throw new TypeError('names must be an array of strings');
  }
  let compiled = typeof layout === 'object' && layout !== null ? compiledLayouts.get(layout) : undefined;
  if (compiled === undefined) {
    compiled = compileLayout(layout);
    compiledLayouts.set(layout, compiled);
  }
  return decodeCompiled(compiled, bytes, names);
}

// A value of a selection from its numbers (select's read gives one number
// per element): the value getTelemetry gives for the same bytes. Bool's
// numbers are 1 or 0, an unknown type's NaN.
const FROM_NUMBER = {
  bool: (number) => number !== 0,
  unknown: () => null,
};
const asIs = (number) => number;

function selectionEntry(name, offset, count, type) {
  const convert = FROM_NUMBER[type] ?? asIs;
  if (count === 1) return { name, value: (numbers) => convert(numbers[offset]) };
  return {
    name,
    value: (numbers) => {
      const out = new Array(count);
      for (let i = 0; i < count; i++) out[i] = convert(numbers[offset + i]);
      return out;
    },
  };
}

// The selection's description as values are made from it: one entry per
// name that the layout holds, in the order asked, and the first entry of
// each name.
function compileSelection(selection) {
  const entries = [];
  const byName = new Map();
  selection.names.forEach((name, i) => {
    const type = selection.types[i];
    if (type === null) return; // missing
    const entry = selectionEntry(name, selection.offsets[i], selection.counts[i], type);
    entries.push(entry);
    if (!byName.has(name)) byName.set(name, entry);
  });
  return { layoutId: selection.layoutId, entries, byName };
}

// A reader of a few variables by name over the native select(): read()
// fills one Float64Array of its own with their numbers, all of one tick,
// without copying the whole frame or decoding it (the array grows when
// the table needs more), and returns { tick, layoutId }, or null without a
// frame. After it, get(name) gives one value of that tick as getTelemetry
// gives it (undefined when the name was not selected or the block does not
// have it) and values(names?) the values object of the names selected, or
// of those of `names` that were, made as decodeFrame makes its own.
// `numbers` is the array itself, laid out by `selection` (offsets, counts,
// types, missing), the native selection object.
function createSelectionReader({ binding, names } = {}) {
  if (!isNames(names)) throw new TypeError('createSelectionReader: names must be an array of strings');
  const native = binding ?? require('./load-binary').loadBinary('irsdk.node');
  const selection = native.select(names);
  let numbers = new Float64Array(selection.length);
  let compiled = compileSelection(selection);
  let frame = null;

  function fill() {
    try {
      return selection.read(numbers);
    } catch (error) {
      if (!(error instanceof RangeError) || !Number.isInteger(error.needed)) throw error;
      numbers = new Float64Array(error.needed);
      return selection.read(numbers);
    }
  }

  function read() {
    frame = null;
    const tick = fill();
    if (tick === null) return null;
    if (compiled.layoutId !== selection.layoutId) compiled = compileSelection(selection);
    frame = { tick, layoutId: selection.layoutId };
    return frame;
  }

  // Filled without a prototype, then given Object.prototype, for the
  // reason decodeCompiled gives.
  function values(only) {
    if (only !== undefined && !isNames(only)) throw new TypeError('values: names must be an array of strings');
    const out = { __proto__: null };
    if (frame === null) return Object.setPrototypeOf(out, Object.prototype);
    if (only === undefined) {
      for (const { name, value } of compiled.entries) out[name] = value(numbers);
    } else {
      for (const name of only) {
        const entry = compiled.byName.get(name);
        if (entry !== undefined) out[name] = entry.value(numbers);
      }
    }
    return Object.setPrototypeOf(out, Object.prototype);
  }

  return {
    read,
    values,
    get(name) {
      const entry = frame === null ? undefined : compiled.byName.get(name);
      return entry === undefined ? undefined : entry.value(numbers);
    },
    get frame() { return frame; },
    get numbers() { return numbers; },
    selection,
    // No whole frame is copied, so there are no bytes and no layout.
    bytes: null,
    layout: null,
  };
}

// A reader over the native module that keeps one frame buffer for good and
// decodes only what it is asked for. `binding` is the native module (the
// package's own by default). read() copies the newest frame and returns
// { tick, length, layoutId }, or null without a block; after it, get(name)
// gives one value of that frame (undefined when the variable is not there)
// and values(names?) the values object; getter(name) is get(name) made
// once for the layout of now. With `names`, the reader reads only those
// variables, by createSelectionReader: no copy of the whole frame, and no
// bytes or layout.
function createFrameReader({ binding, names } = {}) {
  if (names !== undefined) return createSelectionReader({ binding, names });
  const native = binding ?? require('./load-binary').loadBinary('irsdk.node');
  let bytes = new Uint8Array(16 * 1024);
  let view = new DataView(bytes.buffer);
  let compiled = null;
  let frame = null;

  function grow(size) {
    bytes = new Uint8Array(size);
    view = new DataView(bytes.buffer);
  }

  function copyFrame() {
    try {
      return native.readFrame(bytes);
    } catch (error) {
      if (!(error instanceof RangeError) || !Number.isInteger(error.needed)) throw error;
      grow(error.needed);
      return native.readFrame(bytes);
    }
  }

  function read() {
    frame = null;
    // A table that changes between the copy and the layout call makes us
    // take the frame again; a table that never settles gives no frame.
    for (let attempt = 0; attempt < 3; attempt++) {
      const result = copyFrame();
      if (result === null) return null;
      if (compiled === null || compiled.layout.layoutId !== result.layoutId) {
        const layout = native.getLayout();
        if (layout === null) return null; // the block went since the copy
        compiled = compileLayout(layout);
        if (compiled.layout.layoutId !== result.layoutId) continue;
      }
      frame = result;
      return result;
    }
    return null;
  }

  return {
    read,
    get frame() { return frame; },
    get layout() { return compiled && compiled.layout; },
    get bytes() { return frame === null ? null : bytes.subarray(0, frame.length); },
    get(name) {
      if (frame === null) return undefined;
      const decode = compiled.decoders.get(name);
      return decode === undefined ? undefined : decode(view, Math.min(frame.length, compiled.bufferLength));
    },
    // get(name) without the look-up, for a reader of the same variables
    // frame after frame: a function that gives the value in the frame read
    // last, as long as the layout is the one of now (undefined after).
    getter(name) {
      const decode = compiled?.decoders.get(name);
      if (decode === undefined) return () => undefined;
      const current = compiled;
      return () => (frame === null || compiled !== current ? undefined : decode(view, Math.min(frame.length, current.bufferLength)));
    },
    values(names) {
      if (frame === null) return {};
      return decodeView(compiled, view, Math.min(frame.length, compiled.bufferLength), names);
    },
  };
}

module.exports = { decodeFrame, compileLayout, createFrameReader, createSelectionReader };
