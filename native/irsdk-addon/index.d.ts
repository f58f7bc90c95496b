// Types of the native module's functions and the JavaScript helpers, by
// area in lib/types/. Every function is synchronous; one that reads the
// block never throws for an absent simulator: the absence is part of its
// result.

export type { TelemetryVariables } from './lib/telemetry-variables';
export * from './lib/types/connection';
export * from './lib/types/frame';
export * from './lib/types/commands';
export * from './lib/types/session-info';
export * from './lib/types/watcher';
export * from './lib/types/telemetry-file';
export * from './lib/types/laps';
export * from './lib/race';
