// The whole-frame functions and the frame reader: typical use must
// type-check and misuse must not.
import * as irsdk from '../../index';

const telemetry = irsdk.getTelemetry(['Throttle', 'CarIdxLapDistPct']);
if (telemetry.tick !== null) {
  const tick: number = telemetry.tick;
  const distances = telemetry.values.CarIdxLapDistPct;
  if (Array.isArray(distances)) void distances.length;
  void tick;
} else {
  // @ts-expect-error no values without a block
  void telemetry.values.Throttle.toFixed();
}
// @ts-expect-error names are strings
irsdk.getTelemetry([1, 2]);

const target = new Uint8Array(16 * 1024);
const frame = irsdk.readFrame(target);
const layout = irsdk.getLayout();
if (frame && layout && layout.layoutId === frame.layoutId) {
  const values = irsdk.decodeFrame(layout, target.subarray(0, frame.length), ['Speed']);
  void values.Speed;
  for (const variable of layout.variables) void (variable.offset + variable.count);
}
// @ts-expect-error the target is a byte array
irsdk.readFrame([0, 0]);
const version: number | null = irsdk.getSessionInfoVersion();
void version;

const reader = irsdk.createFrameReader();
if (reader.read() !== null) {
  const throttle = reader.get('Throttle');
  const some = reader.values(['Brake']);
  void throttle; void some.Brake;
}
// @ts-expect-error the binding must be the module
irsdk.createFrameReader({ binding: {} });

// A selection: numbers in a Float64Array, described by the selection.
const selection = irsdk.select(['Speed', 'CarIdxLapDistPct']);
const numbers = new Float64Array(selection.length);
const selectedTick: number | null = selection.read(numbers);
if (selectedTick !== null) {
  const at: number = selection.offsets[1];
  const type: irsdk.VariableTypeName | null = selection.types[1];
  void numbers[at]; void type; void selection.missing.length;
}
// @ts-expect-error the target is a Float64Array
selection.read(new Float32Array(2));
// @ts-expect-error the description is read-only
selection.length = 4;
const selected = irsdk.createFrameReader({ names: ['Throttle', 'CarIdxPosition'] });
if (selected.read() !== null) {
  const positions = selected.get('CarIdxPosition');
  const layoutId: number = selected.selection.layoutId ?? 0;
  void positions?.[0]; void layoutId; void selected.numbers.length;
}
// @ts-expect-error a selection reader copies no bytes
selected.bytes.length;
