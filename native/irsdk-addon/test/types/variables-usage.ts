// The catalogue's variables, typed by name (lib/telemetry-variables.d.ts):
// a dashboard uses them without narrowing, and any other name stays open.
import * as irsdk from '../../index';

const telemetry = irsdk.getTelemetry(['CarIdxPosition', 'CarIdxOnPitRoad', 'Speed', 'GearChar', 'PitSvcNote']);
if (telemetry.tick !== null) {
  const { values } = telemetry;
  const behind: number = values.CarIdxPosition[0] + 1;
  const inPits: boolean = values.CarIdxOnPitRoad[3];
  const kmh: string = (values.Speed * 3.6).toFixed(0);
  const gear: number = values.GearChar; // a Char is its byte
  const note: number[] = values.PitSvcNote;
  // @ts-expect-error positions are numbers, not booleans
  const wrong: boolean = values.CarIdxPosition[0];
  // @ts-expect-error a scalar is no array
  void values.Speed.length;
  // A name outside the catalogue is the general value, or missing.
  const other: irsdk.TelemetryValue | undefined = values.SomeVariableOfALaterVersion;
  // @ts-expect-error it may be missing or an array
  const otherNumber: number = values.SomeVariableOfALaterVersion;
  const name: string = 'Speed';
  // @ts-expect-error a name known only at run time gets the general value
  const dynamic: number = values[name];
  void behind; void inPits; void kmh; void gear; void note; void wrong; void other; void otherNumber; void dynamic;
}

const reader = irsdk.createFrameReader();
if (reader.read() !== null) {
  const rpm = reader.get('RPM');
  const shift: boolean = rpm > 7000;
  const decoded = irsdk.decodeFrame(reader.layout!, reader.bytes!, ['Gear']);
  const up: number = decoded.Gear + 1;
  const unknown: irsdk.TelemetryValue | undefined = reader.get('NotInTheCatalogue');
  void shift; void up; void unknown;
}

irsdk.createWatcher({ variables: ['CarIdxLapDistPct'] }).on('telemetry', ({ values }) => {
  const lead: number = Math.max(...values.CarIdxLapDistPct);
  void lead;
});

// The snapshot's per-car arrays, when present, have their elements' types.
const { data } = irsdk.getSnapshot();
const second: number | undefined = data.CarIdxPosition?.[1];
const pitting: boolean | undefined = data.CarIdxOnPitRoad?.[1];
void second; void pitting;

// A file outlives the catalogue: its values stay open.
for (const values of irsdk.openTelemetryFile('session.ibt').records(['Speed'])) {
  // @ts-expect-error a file's value may be missing or another type
  const speed: number = values.Speed;
  void speed;
}
