'use strict';
// The texts that the rewriting writer alternates, and the honest test of a
// string read while it rewrites them. Every character is two bytes of UTF-8:
// a lead byte C3 or C4 and a continuation byte 81 or A9. Version A holds only
// é (C3 A9) and Á (C3 81), both Latin-1; version B only ā (C4 81) and ĩ
// (C4 A9). A copy torn between the versions still pairs a lead byte with a
// continuation byte at every character, so it reads as some mix of these
// four characters, all of which the writer writes. A string whose length
// and kind the runtime took from one version and whose characters from the
// other does not: a one-byte string filled from B holds U+0001 and ')'.
const ALPHABET = new Set(['é', 'Á', 'ā', 'ĩ']);
const SESSION_CHARACTERS = 2048;

// The two versions of `characters` characters, ended by a zero byte.
function versions(characters) {
  const make = (pattern) => Buffer.concat([Buffer.from(pattern.repeat(characters).slice(0, characters), 'utf8'), Buffer.alloc(1)]);
  return [make('éÁ'), make('āĩ')];
}

const description = () => ({
  status: 1,
  buffers: 1,
  // The session region holds one version and its zero byte; the header's
  // length leaves the zero out.
  sessionInfo: versions(SESSION_CHARACTERS)[0].subarray(0, 2 * SESSION_CHARACTERS),
  variables: [{ name: 'Rewritten', type: 'float' }, { name: 'Steady', type: 'int', description: 'kept', unit: 'u' }],
});

// Characters of `text` that the writer never wrote, as code points.
const foreign = (text) => [...text].filter((c) => !ALPHABET.has(c)).map((c) => c.codePointAt(0));

module.exports = { SESSION_CHARACTERS, versions, description, foreign };
