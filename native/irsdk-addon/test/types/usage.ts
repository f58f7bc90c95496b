// Compiled with `tsc --noEmit` by the test suite: typical use must type-check
// and misuse must not (each @ts-expect-error fails the build if it compiles).
import * as irsdk from '../../index';

const status = irsdk.getStatus();
if (status.available && status.connected) {
  // @ts-expect-error a connected status has no message
  status.message;
} else {
  const message: string = status.message;
  void message;
}

const started = irsdk.start();
if (!started.success) started.message.toUpperCase();
const stopped: 'Stopped.' = irsdk.stop().message;
void stopped;

const snapshot = irsdk.getSnapshot();
const seconds: number = snapshot.timestamp / 1000;
void seconds;
// Without a block the data is {}: a car value may be undefined as well as null.
// @ts-expect-error a car value may be undefined
const bare: number | null = snapshot.data.Speed;
void bare;
if (snapshot.data.Speed !== undefined) {
  const speed: number | null = snapshot.data.Speed;
  const rpm: number | null = snapshot.data.RPM; // all five car values are there
  const time: number | undefined = snapshot.data.SessionTime;
  const positions = snapshot.data.CarIdxPosition ?? [];
  // @ts-expect-error a car value may be null
  const notNull: number = snapshot.data.RPM;
  void speed; void rpm; void time; void positions; void notNull;
}

for (const variable of irsdk.getAllVariables()) {
  const type: 'char' | 'bool' | 'int' | 'bitField' | 'float' | 'double' | 'unknown' = variable.type;
  // @ts-expect-error the type name is one of seven strings
  const wrong: 'float' = variable.type;
  void type; void wrong; void variable.count.toFixed();
}

const text: string = irsdk.getSessionInfo();
void text;
// @ts-expect-error the functions take no arguments
irsdk.getSnapshot('Speed');

const fresh: boolean = irsdk.waitForData(0);
// @ts-expect-error the timeout is a number of milliseconds
irsdk.waitForData('100');
const closeWaker: () => void = irsdk.openDataWaker((signalled: boolean) => void signalled);
// @ts-expect-error onData gets whether the signal brought the tick
irsdk.openDataWaker((signalled: string) => void signalled);
closeWaker();
void fresh;
