'use strict';
// Reads the session text and the catalogue in a loop while the writer
// rewrites them, for argv[2] milliseconds, and prints what it saw as JSON:
// reads made, strings with characters the writer never wrote (the first few
// of them), and whether both versions were seen whole.
const irsdk = require('../..');
const { SESSION_CHARACTERS, foreign } = require('./text-rewrite-block');

const milliseconds = Number(process.argv[2] ?? 2000);
const seen = { reads: 0, foreign: 0, examples: [], versionA: 0, versionB: 0, mixed: 0 };

function check(where, text, characters) {
  const bad = typeof text === 'string' ? foreign(text) : ['not a string'];
  const wrongLength = typeof text === 'string' && text.length !== characters;
  if (bad.length || wrongLength) {
    seen.foreign++;
    if (seen.examples.length < 5) seen.examples.push({ where, length: text.length, codePoints: bad.slice(0, 5) });
    return;
  }
  if (/^(éÁ)*é?$/.test(text)) seen.versionA++;
  else if (/^(āĩ)*ā?$/.test(text)) seen.versionB++;
  else seen.mixed++;
}

const end = Date.now() + milliseconds;
while (Date.now() < end) {
  check('session', irsdk.getSessionInfo(), SESSION_CHARACTERS);
  const [rewritten, steady] = irsdk.getAllVariables();
  check('name', rewritten.name, 15);
  check('description', rewritten.description, 31);
  check('unit', rewritten.unit, 15);
  if (steady.name !== 'Steady' || steady.description !== 'kept' || steady.unit !== 'u') {
    seen.foreign++;
    seen.examples.push({ where: 'steady record', entry: steady });
  }
  seen.reads++;
}
irsdk.stop();
process.stdout.write(`${JSON.stringify(seen)}\n`);
