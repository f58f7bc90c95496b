#!/usr/bin/env node
'use strict';
// Writes lib/telemetry-variables.d.ts: the TypeScript type of every variable
// of the stand-in's catalogue by name, from the type and count it publishes
// it with (a count above 1 is an array). Run it after changing the
// catalogue: node tools/generate-variable-types.js

const fs = require('node:fs');
const path = require('node:path');

const { catalogue } = require('../lib/sim/catalogue');

const OUTPUT = path.join(__dirname, '..', 'lib', 'telemetry-variables.d.ts');
const COMMAND = 'node tools/generate-variable-types.js';

// The JavaScript value of one element, as getTelemetry and decodeFrame make
// it: Bool gives booleans, every other type numbers (Char the signed byte).
const ELEMENT = { bool: 'boolean', char: 'number', int: 'number', bitField: 'number', float: 'number', double: 'number' };

const IDENTIFIER = /^[A-Za-z_$][\w$]*$/;

function declaration({ name, type, count, unit, description }) {
  if (!Object.hasOwn(ELEMENT, type)) throw new Error(`${name}: no TypeScript type for ${type}`);
  const key = IDENTIFIER.test(name) ? name : JSON.stringify(name);
  // A description cannot end the comment it sits in.
  const about = `${description}${unit ? ` (${unit})` : ''}${count > 1 ? `; ${count} values` : ''}`.replaceAll('*/', '* /');
  return `  /** ${about}. */\n  ${key}: ${ELEMENT[type]}${count > 1 ? '[]' : ''};`;
}

// The file's text. Of several entries with one name the first counts, as it
// does in the block.
function variableTypes() {
  const seen = new Set();
  const entries = catalogue.filter(({ name }) => !seen.has(name) && seen.add(name));
  return [
    '// The variables of the stand-in\'s catalogue (lib/sim/catalogue.js) by name,',
    '// typed as getTelemetry, decodeFrame and the watcher give them. Made from',
    '// the catalogue, not edited by hand: after changing it, run',
    `//   ${COMMAND}`,
    '',
    '/**',
    ' * Every variable the stand-in publishes, with the type and count it has',
    ' * there. These say what a value is when the block has the variable; a',
    ' * result still lacks a name the block does not have, or one not asked for.',
    ' */',
    'export interface TelemetryVariables {',
    ...entries.map(declaration),
    '}',
    '',
  ].join('\n');
}

if (require.main === module) {
  fs.writeFileSync(OUTPUT, variableTypes());
  process.stdout.write(`wrote ${path.relative(process.cwd(), OUTPUT)}\n`);
}

module.exports = { variableTypes, OUTPUT, COMMAND };
