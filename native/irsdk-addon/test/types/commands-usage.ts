// Compiled with `tsc --noEmit`: the command helpers and broadcast.
import * as irsdk from '../../index';
import { commands, broadcast, createCommands, CommandResult } from '../../index';

const result: CommandResult = commands.camera.switchToCar('leader', 3, 1);
if (!result.success) {
  const why: string = result.message;
  void why;
}
// @ts-expect-error a sent command has no message
commands.pit.fuel(40).message;
commands.camera.switchToCar(12, 3, 1);
commands.camera.setState(['uiHidden', 'autoShotSelection']);
commands.camera.setState(0x18);
commands.camera.setState('uiHidden');
const shown = ['uiHidden', 'mouseAimMode'] as const;
commands.camera.setState(shown);
// @ts-expect-error state bits are named
commands.camera.setState('hidden');
// @ts-expect-error state bits are named
commands.camera.setState(['hidden']);
// @ts-expect-error the special cars are named
commands.camera.switchToCar('pace', 1, 1);
commands.replay.search('nextIncident');
// @ts-expect-error search modes are named
commands.replay.search('next');
commands.replay.setSpeed(4, { slowMotion: true });
commands.replay.setPosition(120, 'end');
// @ts-expect-error positions count from start, current or end
commands.replay.setPosition(120, 'middle');
commands.pit.tyres({ lf: 180, rr: 0 });
commands.pit.tyres();
// @ts-expect-error tyres are lf, rf, lr and rr
commands.pit.tyres({ front: 180 });
commands.forceFeedback.setMaxForce(12.5);
commands.telemetry.restart();
commands.video.toggle();
broadcast(9, 2, 40);
// @ts-expect-error a command takes its code and at least one argument
broadcast(9);
createCommands({ binding: irsdk }).pit.fuel(40);
const sent: Array<Array<number | undefined>> = [];
const recording = createCommands({ broadcast: (...message: Array<number | undefined>) => { sent.push(message); return { success: true }; } });
recording.pit.tyres({ lf: 180 });
// @ts-expect-error the helpers need a binding or a broadcast
createCommands({});
// @ts-expect-error a binding is the native module
createCommands({ binding: {} });
