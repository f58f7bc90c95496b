'use strict';
// Commands to the simulator: the words every helper sends, arguments that
// are refused before anything is sent, the answers when nobody can take a
// command, and the stand-in acting on each command through its variables.
const test = require('node:test');
const assert = require('node:assert/strict');

const { irsdk, withBlock, packageRoot } = require('./helpers');
const { startCommand, runCommand, waitFor } = require('./processes');
const { HELPER_CASES, RAW_CASES, callHelper } = require('./fixtures/command-cases');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { helperNames, createCommands } = require('../../lib/commands');
const { encodeCommand, decodeCommand } = require('../../lib/command-words');
const { listenForCommands } = require('../../lib/sim/command-listener');
const { startSimulator } = require('../../lib/sim/simulator');
const { createRace } = require('../../lib/sim/race');
const { createControls, applyCommand } = require('../../lib/sim/controls');
const { DESCRIPTOR, descriptorOffset, valueOffset } = require('../../lib/sim/publisher');

const POSIX = process.platform !== 'win32';
const NOT_AVAILABLE = 'IRSDK shared memory not available. Start iRacing.';
const connectedBlock = { status: 1, variables: [{ name: 'Lap', type: 'int', value: 1 }] };

const words = (received) => received.map(({ wParam, lParam }) => [wParam, lParam]);

// A connected block and a listener for the length of `body`.
async function withListener(body) {
  return withBlock(connectedBlock, async () => {
    const listener = listenForCommands({ replace: true });
    try {
      return await body(listener);
    } finally {
      listener.close();
    }
  });
}

test('every helper sends its exact words, and every helper is in the table', async () => {
  assert.deepEqual(helperNames(irsdk.commands).sort(), [...new Set(HELPER_CASES.map((c) => c.helper))].sort());
  await withListener((listener) => {
    for (const { helper, args, sent } of HELPER_CASES) {
      const label = `${helper}(${JSON.stringify(args).slice(1, -1)})`;
      assert.deepEqual(callHelper(irsdk.commands, helper, args), { success: true }, label);
      assert.deepEqual(words(listener.receive()), sent, label);
    }
  });
});

test('broadcast packs each field at its edges', async () => {
  await withListener((listener) => {
    for (const { args, sent } of RAW_CASES) {
      assert.deepEqual(irsdk.broadcast(...args), { success: true }, `broadcast(${args})`);
      assert.deepEqual(words(listener.receive()), [sent], `broadcast(${args})`);
    }
  });
});

test('arguments that are no integers or do not fit are refused by name, and nothing is sent', async () => {
  const native = [
    [[], TypeError, 'command'],
    [['1', 0], TypeError, 'command'],
    [[1], TypeError, 'arg1'],
    [[0, null], TypeError, 'arg1'],
    [[0, 1n], TypeError, 'arg1'],
    [[1.5, 0], RangeError, 'command'],
    [[-1, 0], RangeError, 'command'],
    [[65536, 0], RangeError, 'command'],
    [[0, 65536], RangeError, 'arg1'],
    [[0, -32769], RangeError, 'arg1'],
    [[0, NaN], RangeError, 'arg1'],
    [[0, 0, 65536], RangeError, 'arg2'],
    [[1, 0, 0, -32769], RangeError, 'arg3'],
    [[4, 0, 4294967296], RangeError, 'arg2'],
    [[4, 0, -2147483649], RangeError, 'arg2'],
    [[4, 0, 1.5], RangeError, 'arg2'],
    [[11, 0, 32768], RangeError, 'arg2'],
    [[11, 0, -32768.0001], RangeError, 'arg2'],
    [[11, 0, Infinity], RangeError, 'arg2'],
    [[11, 0, '1'], TypeError, 'arg2'],
    [[9, 2, 10, 0], TypeError, 'arg3'],
  ];
  const helpers = [
    ['camera.switchToCar', ['pace', 1, 1], RangeError, 'car'],
    ['camera.switchToCar', [12], TypeError, 'group'],
    ['camera.switchToPosition', [-1, 1, 1], RangeError, 'position'],
    ['camera.setState', [0x1], RangeError, '0x1'],
    ['camera.setState', [0x200], RangeError, 'unknown'],
    ['camera.setState', [['uiHidden', 'bogus']], RangeError, 'state'],
    // An unknown name is refused with the names there are.
    ['camera.setState', ['bogus'], RangeError, 'cameraToolActive, uiHidden, autoShotSelection'],
    ['camera.setState', ['uiHidden,autoShotSelection'], RangeError, 'mouseAimMode'],
    ['camera.setState', [true], TypeError, 'bits (a number) or names'],
    ['replay.setSpeed', [1, { slowMotion: 1 }], TypeError, 'slowMotion'],
    ['replay.setSpeed', [40000], RangeError, 'speed'],
    ['replay.setPosition', [1, 'middle'], RangeError, 'from'],
    ['replay.search', ['next'], RangeError, 'nextIncident'],
    ['replay.search', [9], TypeError, 'mode'],
    ['replay.searchSessionTime', [0, -1], RangeError, 'milliseconds'],
    ['chat.macro', [-1], RangeError, 'number'],
    ['pit.fuel', [12.5], RangeError, 'litres'],
    ['pit.fuel', ['40'], TypeError, 'litres'],
    ['pit.tyres', [{ lf: 180, front: 1 }], RangeError, 'front'],
    ['pit.tyres', [{}], RangeError, 'tyre'],
    ['pit.tyres', [{ lf: 180, rf: -1 }], RangeError, 'tyres.rf'],
    ['pit.tyres', [{ lf: 180, rr: 'x' }], TypeError, 'tyres.rr'],
    ['pit.compound', [1.5], RangeError, 'index'],
    ['forceFeedback.setMaxForce', [-1], RangeError, 'newtonMetres'],
    ['forceFeedback.setMaxForce', [NaN], RangeError, 'newtonMetres'],
    ['forceFeedback.setMaxForce', [32768], RangeError, 'newtonMetres'],
  ];
  await withListener((listener) => {
    for (const [args, type, name] of native) {
      assert.throws(() => irsdk.broadcast(...args), (error) => error instanceof type && error.message.includes(name),
        `broadcast(${args.map(String)})`);
    }
    for (const [helper, args, type, name] of helpers) {
      assert.throws(() => callHelper(irsdk.commands, helper, args),
        (error) => error instanceof type && error.message.includes(name), `${helper}(${JSON.stringify(args)})`);
    }
    assert.deepEqual(listener.receive(), []);
  });
});

test('without a connected simulator nothing is sent and the status message says why', async () => {
  irsdk.stop();
  assert.deepEqual(irsdk.commands.pit.fuel(10), { success: false, message: NOT_AVAILABLE });
  await withBlock({ ...connectedBlock, status: 0 }, () => {
    const listener = listenForCommands({ replace: true });
    try {
      assert.deepEqual(irsdk.broadcast(9, 2, 10), { success: false, message: 'iRacing not connected.' });
      assert.deepEqual(irsdk.commands.telemetry.start(), { success: false, message: 'iRacing not connected.' });
      assert.deepEqual(listener.receive(), []);
    } finally {
      listener.close();
    }
  });
});

test('with nobody listening a command is reported unsent, not thrown', { skip: !POSIX && 'the queue is the POSIX stand-in' }, async () => {
  await withBlock(connectedBlock, () => {
    for (const send of [() => irsdk.broadcast(10, 1), () => irsdk.commands.pit.tyres()]) {
      assert.deepEqual(send(), { success: false, message: 'No simulator is listening for commands.' });
    }
  });
});

test('a full queue drops the command at once and says so', { skip: !POSIX && 'the queue is the POSIX stand-in' }, async () => {
  await withListener((listener) => {
    let sent = 0;
    while (irsdk.broadcast(9, 2, sent).success) sent += 1;
    assert.ok(sent >= 1, 'the queue takes commands until it is full');
    const started = process.hrtime.bigint();
    assert.deepEqual(irsdk.commands.pit.fuel(99), { success: false, message: 'Command queue full.' });
    assert.deepEqual(irsdk.commands.pit.tyres(), { success: false, message: 'Command queue full.' });
    assert.ok(Number(process.hrtime.bigint() - started) / 1e6 < 100, 'never waits for room');
    // The commands that fitted are intact and in order; the dropped ones are gone.
    assert.deepEqual(words(listener.receive()), Array.from({ length: sent }, (_, i) => [0x00020009, i]));
    assert.deepEqual(irsdk.commands.pit.fuel(5), { success: true });
  });
});

// The value the stand-in last published for `name`, from the newest buffer.
function published(sim, name) {
  const { plan, bytes } = sim.block;
  const index = plan.variables.findIndex((v) => v.name === name);
  assert.ok(index >= 0, `${name} is published`);
  const ticks = plan.bufferOffsets.map((_, i) => bytes.readInt32LE(descriptorOffset(i) + DESCRIPTOR.tickCount));
  const buffer = ticks.indexOf(Math.max(...ticks));
  const at = valueOffset(plan, buffer, index);
  const { type, count } = plan.variables[index];
  const read = [
    () => bytes.readInt8(at), () => bytes[at] !== 0, () => bytes.readInt32LE(at),
    () => bytes.readUInt32LE(at), () => bytes.readFloatLE(at), () => bytes.readDoubleLE(at)][type];
  assert.equal(count, 1);
  return read();
}

test('the stand-in acts on every command through the variables a session shows', async (t) => {
  irsdk.stop();
  const lines = [];
  const sim = startSimulator({ hz: 120, cars: 12, replace: true, onCommand: (line) => lines.push(line) });
  t.after(() => { sim.stop(); irsdk.stop(); });
  const { commands } = irsdk;
  const { race } = sim;
  // Sends, then waits until the published variables satisfy `expect`.
  async function step(what, send, expect) {
    const before = lines.length;
    const result = send();
    assert.deepEqual(result, { success: true }, what);
    await waitFor(() => lines.length > before && expect(), { what, timeout: 5000 });
  }
  const value = (name) => published(sim, name);

  const leader = () => race.order[0].idx;
  await step('camera on the leader', () => commands.camera.switchToCar('leader', 3, 2),
    () => value('CamCarIdx') === leader() && value('CamGroupNumber') === 3 && value('CamCameraNumber') === 2);
  const second = race.order[1];
  await step('camera on position 2', () => commands.camera.switchToPosition(2, 4, 1),
    () => value('CamCarIdx') === second.idx && value('CamGroupNumber') === 4);
  const numbered = race.field.find((entry) => !entry.number.startsWith('0') && entry.idx !== second.idx);
  await step('camera on a car number', () => commands.camera.switchToCar(Number(numbered.number), 4, 1),
    () => value('CamCarIdx') === numbered.idx);
  await step('camera state', () => commands.camera.setState(['uiHidden', 'autoShotSelection']),
    () => value('CamCameraState') === 0x18);

  assert.equal(value('IsReplayPlaying'), false);
  assert.equal(value('ReplayFrameNumEnd'), 0);
  // Paused, the shown frame stays where a command put it while the tape grows.
  const printedFrame = () => Number(/frame (\d+)$/.exec(lines.at(-1))?.[1]);
  await step('pause', () => commands.replay.pause(),
    () => value('ReplayPlaySpeed') === 0 && value('IsReplayPlaying') === false && value('ReplayFrameNumEnd') > 0);
  await step('to frame 3', () => commands.replay.setPosition(3), () => value('ReplayFrameNum') === 3);
  await step('next frame', () => commands.replay.search('nextFrame'), () => value('ReplayFrameNum') === 4);
  // The tape began with the race, so its length is the frame count.
  let tapeAtSend = 0;
  await step('back 2 from the end', () => { tapeAtSend = race.tick; return commands.replay.setPosition(2, 'end'); },
    () => value('ReplayFrameNum') === printedFrame());
  assert.ok(printedFrame() >= tapeAtSend - 2 && printedFrame() <= tapeAtSend + 2, `${printedFrame()} of ${tapeAtSend}`);
  await step('to the start', () => commands.replay.search('toStart'), () => value('ReplayFrameNum') === 0);
  await step('slow motion', () => commands.replay.setSpeed(4, { slowMotion: true }),
    () => value('ReplayPlaySlowMotion') === true && value('IsReplayPlaying') === true && value('ReplayFrameNum') > 0);
  await step('to the live end', () => commands.replay.search('toEnd'),
    () => value('IsReplayPlaying') === false && value('ReplayFrameNumEnd') === 0);
  // 50 ms into the session, which began with the tape: frame 6 at 120 Hz.
  await step('by session time', () => commands.replay.searchSessionTime(race.sessionNum, 50),
    () => value('ReplayFrameNum') >= 6 && value('ReplayFrameNum') <= 12 && value('ReplayFrameNumEnd') > 0);
  await step('erase the tape', () => commands.replay.eraseTape(),
    () => value('ReplayFrameNum') < 60 && value('ReplayFrameNumEnd') === 0);

  assert.equal(value('PitSvFlags'), 0);
  await step('fuel', () => commands.pit.fuel(40), () => value('PitSvFlags') === 0x10 && value('PitSvFuel') === 40);
  await step('two tyres', () => commands.pit.tyres({ lf: 180, rr: 170 }),
    () => value('PitSvFlags') === 0x19 && value('PitSvLFP') === 180 && value('PitSvRRP') === 170 && value('PitSvRFP') === 140);
  await step('all tyres, pressures kept', () => commands.pit.tyres(),
    () => value('PitSvFlags') === 0x1f && value('PitSvLFP') === 180);
  await step('windscreen and fast repair', () => commands.pit.windscreen().success && commands.pit.fastRepair(),
    () => value('PitSvFlags') === 0x7f);
  await step('compound', () => commands.pit.compound(2), () => value('PitSvTireCompound') === 2);
  await step('clear tyres', () => commands.pit.clearTyres(), () => value('PitSvFlags') === 0x70);
  await step('clear fuel', () => commands.pit.clearFuel(), () => value('PitSvFlags') === 0x60 && value('PitSvFuel') === 40);
  await step('clear windscreen', () => commands.pit.clearWindscreen(), () => value('PitSvFlags') === 0x40);
  await step('clear fast repair', () => commands.pit.clearFastRepair(), () => value('PitSvFlags') === 0);
  await step('ask again and clear all', () => commands.pit.windscreen().success && commands.pit.clearAll(),
    () => value('PitSvFlags') === 0);

  assert.equal(value('IsDiskLoggingEnabled'), false);
  await step('logging on', () => commands.telemetry.start(),
    () => value('IsDiskLoggingEnabled') === true && value('IsDiskLoggingActive') === true);
  await step('logging off', () => commands.telemetry.stop(), () => value('IsDiskLoggingActive') === false);
  await step('new file', () => commands.telemetry.restart(), () => value('IsDiskLoggingActive') === true);

  // Commands with nothing to publish are still taken and each printed.
  const quiet = ['textures.reloadAll', 'chat.macro', 'forceFeedback.setMaxForce', 'video.toggle'];
  for (const helper of quiet) {
    const args = helper === 'chat.macro' ? [3] : helper === 'forceFeedback.setMaxForce' ? [7.5] : [];
    await step(helper, () => callHelper(commands, helper, args), () => lines.at(-1).startsWith(helper));
  }
  assert.match(lines.find((line) => line.startsWith('forceFeedback')), /7\.5 N\*m/);

  // Every helper of the table reaches the stand-in, which takes each of its
  // messages as the command it is: one line each, none ignored.
  const hex = (word) => `0x${word.toString(16).padStart(8, '0')}`;
  for (const { helper, args, sent } of HELPER_CASES) {
    const before = lines.length;
    assert.deepEqual(callHelper(commands, helper, args), { success: true }, helper);
    await waitFor(() => lines.length >= before + sent.length, { what: `${helper} taken`, timeout: 5000 });
    const taken = lines.slice(before);
    assert.deepEqual(taken.map((line) => /\((0x\w+ 0x\w+)\)/.exec(line)?.[1]),
      sent.map(([wParam, lParam]) => `${hex(wParam)} ${hex(lParam)}`), helper);
    for (const line of taken) assert.doesNotMatch(line, /ignored|\n/, line);
  }
});

// What broadcast() is asked to send for one helper call, with no module.
function messagesOf(helper, args) {
  const messages = [];
  const commands = createCommands({ broadcast: (...message) => { messages.push(message); return { success: true }; } });
  assert.deepEqual(callHelper(commands, helper, args), { success: true }, helper);
  return messages;
}

test('the stand-in reads every helper\'s words back as the command the helper sent', () => {
  const race = createRace({ cars: 4 });
  const controls = createControls(race, { hz: 60, tankLitres: 100 });
  // Where the stand-in names a command otherwise than by its helper.
  const LABELS = { 'replay.play': 'replay.setSpeed 1 ', 'replay.pause': 'replay.setSpeed 0 ' };
  const hex = (word) => `0x${word.toString(16).padStart(8, '0')}`;
  for (const { helper, args, sent } of HELPER_CASES) {
    const label = `${helper}(${JSON.stringify(args).slice(1, -1)})`;
    const messages = messagesOf(helper, args);
    assert.deepEqual(messages.map((message) => encodeCommand(...message)), sent, label);
    const lines = sent.map(([wParam, lParam]) => {
      // Decoding is the inverse of the packing: the same words again.
      const { command, arg1, arg2, arg3 } = decodeCommand(wParam, lParam);
      assert.deepEqual(encodeCommand(command, arg1, arg2, arg3), [wParam, lParam], label);
      const line = applyCommand(controls, race, wParam, lParam);
      assert.ok(line.startsWith(LABELS[helper] ?? helper), `${label}: ${line}`);
      assert.ok(line.includes(`(${hex(wParam)} ${hex(lParam)})`), `${label}: ${line}`);
      assert.doesNotMatch(line, /ignored|not a command/, label);
      return line;
    });
    // Each name a helper took (a mode, a car, a state bit, a tyre) is the
    // one the stand-in says it acted on.
    const names = args.flatMap((arg) => (typeof arg === 'string' ? [arg] : Array.isArray(arg) ? arg : []));
    if (helper === 'pit.tyres') names.push(...Object.keys(args[0] ?? { lf: 0, rf: 0, lr: 0, rr: 0 }));
    for (const name of names) assert.ok(lines.some((line) => line.includes(name)), `${label}: ${name} in ${lines}`);
  }
});

test('the helpers send through the binding or the broadcast they are given, and refuse anything else', () => {
  const sent = [];
  const binding = { broadcast: (...message) => { sent.push(message); return { success: true }; } };
  assert.deepEqual(createCommands({ binding }).pit.fuel(40), { success: true });
  assert.deepEqual(createCommands({ binding }).camera.switchToCar('leader', 2, 1), { success: true });
  assert.deepEqual(sent, [[9, 2, 40], [1, -2, 2, 1]]);
  for (const options of [undefined, null, {}, { binding: {} }, { binding: irsdk.getStatus }, { broadcast: 'send' }, binding.broadcast]) {
    assert.throws(() => createCommands(options), TypeError, String(options));
  }
});

test('the stand-in and the helpers read and check commands without the native module; the package\'s helpers load it on the first send', () => {
  const lib = (file) => JSON.stringify(path.join(packageRoot, 'lib', file));
  const source = `
    const loaded = () => Object.keys(require.cache).filter((file) => file.endsWith('.node')).map((file) => require('node:path').basename(file));
    require(${lib('sim/controls.js')});
    const { commands } = require(${lib('commands.js')});
    const seen = { required: loaded() };
    try { commands.pit.fuel(-1); } catch (error) { seen.refused = error.name; }
    seen.afterRefusal = loaded();
    seen.result = commands.pit.fuel(1);
    seen.afterSend = loaded();
    console.log(JSON.stringify(seen));`;
  const child = spawnSync(process.execPath, ['-e', source], { encoding: 'utf8', timeout: 20000 });
  assert.equal(child.status, 0, child.stderr);
  assert.deepEqual(JSON.parse(child.stdout), {
    required: [], refused: 'RangeError', afterRefusal: [], result: { success: false, message: NOT_AVAILABLE }, afterSend: ['irsdk.node'],
  });
});

test('a camera switch names the group and camera the session text lists, and says when it does not', () => {
  const race = createRace({ cars: 4 });
  const controls = createControls(race, { hz: 60, tankLitres: 100 });
  const groups = [{ GroupNum: 3, GroupName: 'Chase', Cameras: [{ CameraNum: 1, CameraName: 'CamChase' }] }];
  const line = applyCommand(controls, race, 0xfffe0001, 0x00010003, groups);
  assert.match(line, /^camera\.switchToCar leader \(0xfffe0001 0x00010003\): car index \d+ \(#\d+\), group 3 \(Chase\), camera 1 \(CamChase\)$/);
  assert.match(applyCommand(controls, race, 0x00010000, 0x00020007, groups), /: car index \d+ \(#\d+\), group 7, camera 2$/);
  assert.match(applyCommand(controls, race, 0x00630000, 0x00010003, groups), /: group 3 \(Chase\), camera 1 \(CamChase\); camera stays on car index \d+$/);
  assert.equal(applyCommand(controls, race, 0x00000063, 0, groups), 'code 99 (0x00000063 0x00000000): not a command; ignored');
});

test('irsdk-sim prints each command it receives; irsdk-send sends by name and by code', async (t) => {
  irsdk.stop();
  const sim = startCommand('irsdk-sim', ['--replace', '--cars', '4']);
  t.after(() => sim.stop());
  await waitFor(() => sim.output().stdout.includes('publishing'), { what: 'the stand-in' });
  // What irsdk-send says it sent, and the words the stand-in took.
  const sends = [
    [['pit.fuel', '25'], /pit\.fuel 25 l \(0x00020009 0x00000019\).*PitSvFlags 0x10, PitSvFuel 25 l/, 'pit.fuel 25'],
    [['camera.switchToCar', 'leader', '2', '1'], /camera\.switchToCar leader \(0xfffe0001 0x00010002\)/, 'camera.switchToCar leader 2 1'],
    [['camera.setState', 'uiHidden,cameraToolActive'], /CamCameraState 0xc /, 'camera.setState uiHidden,cameraToolActive'],
    [['camera.setState', 'uiHidden'], /CamCameraState 0x8 /, 'camera.setState uiHidden'],
    [['camera.setState', 'uiHidden,', 'autoShotSelection'], /CamCameraState 0x18 /, 'camera.setState uiHidden,autoShotSelection'],
    [['replay.setSpeed', '2', 'slowMotion=true'], /replay\.setSpeed 2 slow motion/, 'replay.setSpeed 2 slowMotion=true'],
    [['pit.tyres', 'lf=181'], /pit\.tyres lf 181 kPa/, 'pit.tyres lf=181'],
    [['--raw', '10', '1'], /telemetry\.start \(0x0001000a 0x00000000\)/, '--raw 10 1'],
  ];
  for (const [args, printed, command] of sends) {
    const result = await runCommand('irsdk-send', args);
    assert.equal(result.code, 0, `${args.join(' ')}: ${result.stderr}`);
    await waitFor(() => printed.test(sim.output().stdout), { what: `${args.join(' ')} printed` });
    const taken = [...sim.output().stdout.matchAll(/^irsdk-sim: command .*?\((0x\w+ 0x\w+)\)/gm)].at(-1)[1];
    assert.equal(result.stdout, `sent ${command}: words ${taken}\n`);
  }
  const refused = await runCommand('irsdk-send', ['pit.fuel', '12.5']);
  assert.equal(refused.code, 2);
  assert.match(refused.stderr, /litres must be an integer/);
  // No amount is no command: nothing reaches the stand-in (counted below).
  const missing = await runCommand('irsdk-send', ['pit.fuel']);
  assert.equal(missing.code, 2);
  assert.match(missing.stderr, /pit\.fuel needs litres/);
  assert.equal(missing.stdout, '');
  const unknown = await runCommand('irsdk-send', ['pit.refuel', '12']);
  assert.equal(unknown.code, 2);
  const listed = await runCommand('irsdk-send', ['--list']);
  assert.match(listed.stdout, /^replay\.search$/m);
  // Stopped by SIGTERM, which the stand-in handles; Windows ends it at once.
  const { code } = await sim.stop();
  assert.ok(code === 0 || (process.platform === 'win32' && code === null), `irsdk-sim exited with ${code}`);
  const commandLines = sim.output().stdout.split('\n').filter((line) => line.startsWith('irsdk-sim: command '));
  assert.equal(commandLines.length, sends.length, sim.output().stdout);
  const afterwards = await runCommand('irsdk-send', ['pit.fuel', '25']);
  assert.equal(afterwards.code, 1);
  assert.match(afterwards.stderr, /not sent: IRSDK shared memory not available/);
});
