'use strict';
// The package's entry: the six functions of the native module, unchanged,
// and the JavaScript helpers for dashboards built on them.
const { loadBinary } = require('./lib/load-binary');
const { createWatcher } = require('./lib/watcher');
const { parseSessionInfo } = require('./lib/session-info');
const { decodeFrame, createFrameReader } = require('./lib/frame');
const { openTelemetryFile } = require('./lib/ibt/reader');

module.exports = { ...loadBinary('irsdk.node'), createWatcher, parseSessionInfo, decodeFrame, createFrameReader, openTelemetryFile };
