'use strict';
// The race model and what feeds it: createRaceModel, the variables it
// reads, and the session flag table its flags events name.
const { createRaceModel } = require('./model');
const { RACE_VARIABLES } = require('./variables');
const { SESSION_FLAGS, flagNames } = require('../session-flags');

module.exports = { createRaceModel, RACE_VARIABLES, SESSION_FLAGS, flagNames };
