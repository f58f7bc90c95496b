// Types of the commands to the simulator: broadcast() and its helpers.

import type { Binding } from './frame';

/** Why a command was not sent. */
export type CommandFailure =
  | 'IRSDK shared memory not available. Start iRacing.'
  | 'iRacing not connected.'
  | 'No simulator is listening for commands.'
  | 'Command queue full.'
  | 'The command could not be sent.';

export type CommandResult = { success: true } | { success: false; message: CommandFailure };

/**
 * Sends the simulator one command by its code, packed into the two words of
 * its message: the code and arg1 (16 bits each), then arg2 (32 bits), or
 * arg2 and arg3 (16 bits each) for codes 0 and 1, or arg2 in newton-metres
 * times 65536 for code 11. Sends only while the block is attached and
 * connected. Throws a TypeError or RangeError naming an argument that is no
 * integer or does not fit its field; nothing is sent then.
 */
export function broadcast(command: number, arg1: number, arg2?: number, arg3?: number): CommandResult;

/** Car numbers that stand for a car the simulator picks. */
export type SpecialCar = 'exitingPits' | 'leader' | 'incident';
/** Camera state bits a tool may set. */
export type CameraStateName =
  | 'cameraToolActive' | 'uiHidden' | 'autoShotSelection' | 'temporaryEdits'
  | 'keyAcceleration' | 'keyAcceleration10x' | 'mouseAimMode';
/** Where a replay position counts from. */
export type ReplayPositionFrom = 'start' | 'current' | 'end';
export type ReplaySearchMode =
  | 'toStart' | 'toEnd' | 'previousSession' | 'nextSession' | 'previousLap' | 'nextLap'
  | 'previousFrame' | 'nextFrame' | 'previousIncident' | 'nextIncident';
/** Cold pressures in kPa for the tyres to change; 0 keeps the pressure set. */
export interface PitTyres {
  lf?: number;
  rf?: number;
  lr?: number;
  rr?: number;
}

/**
 * One helper per command. Each sends at once and returns broadcast's
 * result; a bad argument throws a TypeError or RangeError before anything
 * is sent. Commands change the user's session: send them on the user's
 * action only.
 */
export interface Commands {
  camera: {
    /** Shows the car at a race position, from a camera group and camera (CameraInfo numbers). */
    switchToPosition(position: number, group: number, camera: number): CommandResult;
    /** Shows the car with a car number, or the one the simulator picks. */
    switchToCar(car: number | SpecialCar, group: number, camera: number): CommandResult;
    /** Sets the camera state: a number of bits, or the name or names of those to set. */
    setState(state: number | CameraStateName | readonly CameraStateName[]): CommandResult;
  };
  replay: {
    /** Plays at `speed` times (a divisor with slowMotion); 0 pauses. */
    setSpeed(speed: number, options?: { slowMotion?: boolean }): CommandResult;
    play(): CommandResult;
    pause(): CommandResult;
    /** Jumps to a frame counted from the start (default), the current frame or the end. */
    setPosition(frame: number, from?: ReplayPositionFrom): CommandResult;
    search(mode: ReplaySearchMode): CommandResult;
    searchSessionTime(sessionNumber: number, milliseconds: number): CommandResult;
    eraseTape(): CommandResult;
  };
  textures: {
    reloadAll(): CommandResult;
    reloadCar(carIdx: number): CommandResult;
  };
  chat: {
    macro(number: number): CommandResult;
    begin(): CommandResult;
    reply(): CommandResult;
    cancel(): CommandResult;
  };
  pit: {
    clearAll(): CommandResult;
    windscreen(): CommandResult;
    /** Asks for fuel, whole litres to add; 0 (the default) keeps the amount set. */
    fuel(litres?: number): CommandResult;
    /** Asks for the named tyres (all four when left out), one command each, lf, rf, lr, rr; stops at the first not sent. */
    tyres(tyres?: PitTyres): CommandResult;
    clearTyres(): CommandResult;
    fastRepair(): CommandResult;
    clearWindscreen(): CommandResult;
    clearFastRepair(): CommandResult;
    clearFuel(): CommandResult;
    compound(index: number): CommandResult;
  };
  /** Telemetry written to disk by the simulator. */
  telemetry: {
    start(): CommandResult;
    stop(): CommandResult;
    /** Starts a new file. */
    restart(): CommandResult;
  };
  forceFeedback: {
    /** Newton-metres from 0 up to 32768, sent times 65536 rounded toward zero. */
    setMaxForce(newtonMetres: number): CommandResult;
  };
  video: {
    screenshot(): CommandResult;
    start(): CommandResult;
    stop(): CommandResult;
    toggle(): CommandResult;
    showTimer(): CommandResult;
    hideTimer(): CommandResult;
  };
}

export const commands: Commands;

/**
 * The same helpers over another copy of the native module (`binding`, as
 * createWatcher takes it), or over a broadcast of your own, such as one
 * that records what a dashboard would send. `commands` is these over the
 * package's own module, loaded on the first command sent.
 */
export function createCommands(options: { binding: Binding } | { broadcast: typeof broadcast }): Commands;
