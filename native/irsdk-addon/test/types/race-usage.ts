// The race model's declarations: typical use must type-check and misuse
// must not (each @ts-expect-error fails the build if it compiles).
import * as irsdk from '../../index';

const model = irsdk.createRaceModel();
const { values } = irsdk.getTelemetry([...irsdk.RACE_VARIABLES]);
for (const event of model.update({ tick: 1, values }, irsdk.parseSessionInfo(irsdk.getSessionInfo()))) {
  if (event.type === 'lap') { const time: number | null = event.time; void time; }
  if (event.type === 'pit' && event.event === 'out') void event.duration;
  if (event.type === 'flags') { const added: irsdk.SessionFlagName[] = event.added; void added; }
}
model.update({ values });
// @ts-expect-error a frame has values
model.update({ tick: 1 });
for (const row of model.standings()) {
  const gap = row.gap === null ? '' : row.gap.laps >= 1 ? `+${row.gap.laps} L` : `+${row.gap.seconds.toFixed(1)}`;
  // @ts-expect-error a gap may be missing
  void row.interval.seconds;
  void gap; void row.classColor?.startsWith('#');
}
const ahead: number | undefined = model.relative()[0]?.seconds;
const perLap: number | null = model.stint().fuelPerLap;
const flags: irsdk.SessionFlagName[] = irsdk.flagNames(model.session().rawFlags ?? 0);
void ahead; void perLap; void flags; void irsdk.SESSION_FLAGS.caution;
// @ts-expect-error no such flag
void irsdk.SESSION_FLAGS.chequered;

const watcher = irsdk.createWatcher({ race: true, variables: ['Speed'] });
watcher.on('lap', ({ carIdx, lap, time, player }) => void [carIdx, lap, time, player]);
watcher.on('pit', ({ event, duration }) => { const edge: 'in' | 'out' = event; void edge; void duration; });
watcher.on('flags', ({ flags: shown, removed }) => void [shown, removed]);
watcher.on('incident', ({ count, added }) => void (count + added));
watcher.on('telemetry', ({ values: frame }) => void frame.Speed);
void watcher.race.standings()[0]?.name;
const connected: boolean = watcher.connected;
void connected;
// @ts-expect-error no such event
watcher.on('laps', () => {});
watcher.close();
// A watcher without the model has neither its events nor `race`.
const plain = irsdk.createWatcher({ race: false });
// @ts-expect-error no such event
plain.on('lap', () => {});
// @ts-expect-error no race model
void plain.race;
// @ts-expect-error race is true or false
irsdk.createWatcher({ race: 1 });
