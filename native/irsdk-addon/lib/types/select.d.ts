// Types of select(names), the module's read of a few variables into a
// Float64Array, and of the selection reader over it.
import type { VariableTypeName } from './connection';
import type { Binding, TypedTelemetryValues } from './frame';

/**
 * Names prepared once, then read frame after frame into a Float64Array:
 * one number per element of each name, in the order asked, all of one tick.
 * Char gives the signed byte, Bool 1 or 0, Int its value, BitField its 32
 * bits unsigned, Float and Double their value; an unknown type and a name
 * the block does not have give NaN. The description (layoutId to missing)
 * is that of the layout the last read found, redefined when it changes.
 */
export interface Selection {
  /** The names as they were read. */
  readonly names: readonly string[];
  /**
   * Fills `target` from its first element with the numbers of the newest
   * frame and returns its tick; null, leaving `target` as it was, without a
   * block or when no whole frame could be copied. Throws a TypeError for
   * anything but a Float64Array, and a RangeError whose `needed` is
   * `length` when `target` is shorter.
   */
  read(target: Float64Array): number | null;
  /** The layout the description is of (readFrame's layoutId); null before a block was found. */
  readonly layoutId: number | null;
  /** Elements a target needs. */
  readonly length: number;
  /** Where each name's elements begin in the target. */
  readonly offsets: readonly number[];
  /** How many elements each name has there: the variable's count, 1 for a missing name. */
  readonly counts: readonly number[];
  /** Each name's type; null for a missing name. */
  readonly types: readonly (VariableTypeName | null)[];
  /** The names the block does not have, or whose values it cannot give, in the order asked. */
  readonly missing: readonly string[];
}

/** A selection of variables, read into a Float64Array with its read(). Throws a TypeError when `names` is not an array of strings. */
export function select(names: readonly string[]): Selection;

/** What a selection reader read: the tick, and the layout of its numbers. */
export interface SelectionFrame {
  tick: number;
  layoutId: number;
}

/** A few variables by name, read into numbers of its own without a copy of the whole frame. */
export interface SelectionReader {
  /** Reads the newest frame's numbers; null without a frame. */
  read(): SelectionFrame | null;
  /** The last frame read, or null. */
  readonly frame: SelectionFrame | null;
  /** One value of the last frame as getTelemetry gives it; undefined when the name was not selected or is missing. */
  get<Name extends string>(name: Name): TypedTelemetryValues[Name];
  /** The values of the names selected, or of those of `names` that were, as getTelemetry gives them. */
  values(names?: readonly string[]): TypedTelemetryValues;
  /** The numbers of the last read (the reader's own array, overwritten by the next). */
  readonly numbers: Float64Array;
  /** The native selection that lays the numbers out. */
  readonly selection: Selection;
  /** No whole frame is copied. */
  readonly bytes: null;
  readonly layout: null;
}

export interface SelectionReaderOptions {
  /** The native module; the package's own by default. */
  binding?: Binding;
  names: readonly string[];
}
