// The watcher and parser declarations: typical use must type-check and
// misuse must not (each @ts-expect-error fails the build if it compiles).
import * as irsdk from '../../index';

const watcher = irsdk.createWatcher({ intervalMs: 8, staleAfterMs: 2000 });
watcher.on('connected', (status) => { const yes: true = status.connected; void yes; });
watcher.on('disconnected', ({ reason }) => {
  const known: 'notConnected' | 'stale' | 'unavailable' = reason;
  void known;
});
watcher.on('snapshot', (snapshot) => {
  if ('SessionTime' in snapshot.data) void snapshot.data.SessionTime;
});
watcher.on('session', ({ text, info, error }) => {
  void text.length;
  if (info) void info.DriverInfo?.Drivers.map((driver) => driver.CarNumber.padStart(3));
  else void error.line; // no text without either
});
watcher.on('session', (update) => {
  // @ts-expect-error the error is null when the text parsed
  void update.error.line;
});
// The EventEmitter methods it has.
watcher.prependListener('snapshot', ({ data }) => void data.Speed);
watcher.setMaxListeners(20);
const listening: number = watcher.listenerCount('session');
void listening;
watcher.removeAllListeners('snapshot');
// @ts-expect-error no such event
watcher.on('lap', () => {});
// @ts-expect-error no such event
watcher.once('telemtry', () => {});
// Every event of WatcherEvents is one that the listener methods take.
type Unlisted = Exclude<keyof irsdk.WatcherEvents, Parameters<irsdk.Watcher['on']>[0]>;
const everyEventListed: [Unlisted] extends [never] ? true : Unlisted = true;
void everyEventListed;

const inputs = irsdk.createWatcher({ variables: ['Throttle', 'Brake'] });
inputs.on('telemetry', ({ tick, values }) => {
  const t: number = tick;
  const throttle = values.Throttle;
  if (typeof throttle === 'number') void throttle.toFixed(2);
  // A variable of the catalogue has its type; a value of any other name
  // may be missing or an array.
  const brake: number = values.Brake;
  // @ts-expect-error a value may be missing or an array
  const other: number = values.BrakeOfSomeLaterVersion;
  void t; void brake; void other;
});
const recorder = irsdk.createWatcher({ binding: irsdk, frames: true });
recorder.on('frame', ({ tick, bytes, layout }) => { void tick; void irsdk.decodeFrame(layout, bytes, ['Speed']).Speed; });
recorder.on('session', ({ version }) => { const counter: number | null = version; void counter; });
// @ts-expect-error variables are names
irsdk.createWatcher({ variables: 'Throttle' });
// @ts-expect-error a snapshot listener gets a snapshot, not a string
watcher.on('snapshot', (snapshot: string) => void snapshot);
// @ts-expect-error options are numbers of milliseconds
irsdk.createWatcher({ intervalMs: '8' });
const live: boolean = watcher.connected;
void live;
// How it is woken, and why it polls when it does.
const status = watcher.status;
if (status.waking === 'polling') {
  const why: 'requested' | 'unsupported' | 'silent' = status.reason;
  void why;
}
// @ts-expect-error an event-woken watcher has no reason to poll
if (status.waking === 'event') void status.reason.length;
void status.message?.length;
irsdk.createWatcher({ waking: 'polling' });
// @ts-expect-error waking is 'event' or 'polling'
irsdk.createWatcher({ waking: 'timer' });
watcher.close();

const info = irsdk.parseSessionInfo('A: 1');
const value: irsdk.SessionValue | undefined = info.A;
void value;
// The simulator's sections, each of which a text may lack.
// @ts-expect-error a section may be missing
void info.WeekendInfo.TrackName;
const length: string | undefined = info.WeekendInfo?.TrackLength; // "4.18 km"
const laps: number | string | undefined = info.SessionInfo?.Sessions[0]?.SessionLaps; // or "unlimited"
const camera: number | undefined = info.CameraInfo?.Groups[0]?.Cameras[0]?.CameraNum;
void length; void laps; void camera;
for (const driver of info.DriverInfo?.Drivers ?? []) {
  const number: string = driver.CarNumber; // "007"
  // @ts-expect-error a name that is a plain number is read as a number
  const name: string = driver.UserName;
  const extra: irsdk.SessionValue = driver.SomeKeyOfALaterVersion; // unknown keys are there too
  void number; void name; void extra;
}
// @ts-expect-error the parser takes a string
irsdk.parseSessionInfo(42);
