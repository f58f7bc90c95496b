'use strict';
// Simulator commands over the network, for servers started with
// --allow-commands: a message { type: 'command', id, token, name, args }
// runs the named helper of the commands object only when the token is the
// one the server printed and the name is on the list below.
//
// Left off the list: chat, which speaks for the driver to the whole field,
// and the force-feedback limit, which moves the wheel in the driver's hands.

const { tokenMatches } = require('./access');
const { errorMessage, resultMessage } = require('./messages');

const ALLOWED = [
  'camera.switchToPosition', 'camera.switchToCar', 'camera.setState',
  'replay.setSpeed', 'replay.play', 'replay.pause', 'replay.setPosition', 'replay.search',
  'replay.searchSessionTime', 'replay.eraseTape',
  'textures.reloadAll', 'textures.reloadCar',
  'pit.clearAll', 'pit.windscreen', 'pit.fuel', 'pit.tyres', 'pit.clearTyres', 'pit.fastRepair',
  'pit.clearWindscreen', 'pit.clearFastRepair', 'pit.clearFuel', 'pit.compound',
  'telemetry.start', 'telemetry.stop', 'telemetry.restart',
  'video.screenshot', 'video.start', 'video.stop', 'video.toggle', 'video.showTimer', 'video.hideTimer',
];

// `commands` is the object of lib/commands.js (or one of the same shape);
// `token` the command token.
function createCommandGate({ commands, token, allowed = ALLOWED }) {
  const helpers = new Map();
  for (const name of allowed) {
    const [group, helper] = name.split('.');
    const fn = commands[group]?.[helper];
    if (typeof fn !== 'function') throw new Error(`no command ${name}`);
    helpers.set(name, fn);
  }
  return {
    names: [...helpers.keys()],
    // The reply to send for a well-formed command message.
    async run({ id, token: given, name, args }) {
      if (!tokenMatches(given, token)) return errorMessage('command refused: the command token is missing or wrong', id);
      const helper = helpers.get(name);
      if (helper === undefined) return errorMessage(`no command "${name}" is open to clients`, id);
      try {
        return resultMessage(id, await helper(...args));
      } catch (error) {
        // A helper rejects a bad argument before anything is sent.
        if (error instanceof TypeError || error instanceof RangeError) return resultMessage(id, { success: false, message: error.message });
        return resultMessage(id, { success: false, message: 'the command failed' });
      }
    },
  };
}

module.exports = { createCommandGate };
