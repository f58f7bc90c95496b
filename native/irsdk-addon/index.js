'use strict';
// The package's entry: the six functions of the native module, unchanged.
const { loadBinary } = require('./lib/load-binary');

module.exports = loadBinary('irsdk.node');
