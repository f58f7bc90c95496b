// Typical use of the telemetry file reader, checked by tsc.
import { openTelemetryFile } from '../../index';

const file = openTelemetryFile('session.ibt');
const started: Date = file.info.sessionStartDate;
const hz: number = file.layout.tickRate;
for (const values of file.records(['Speed', 'CarIdxPosition'])) {
  const speed = values.Speed;
  if (typeof speed === 'number') void speed.toFixed(1);
  // @ts-expect-error a value may be an array, boolean or null
  const notJustANumber: number = values.Speed;
  void notJustANumber;
}
const units: string[] = file.variables.map((variable) => variable.unit);
const first = file.record(0, ['Lap']);
// @ts-expect-error names are strings
file.record(0, [1]);
void started; void hz; void units; void first;
file.close();
