'use strict';
// The code blocks of the READMEs, for the tests that run them and check
// their types. The repository's README is there in a clone; a packed copy
// of the package has only its own.
const fs = require('node:fs');
const path = require('node:path');

const { packageRoot } = require('./helpers');

const READMES = [path.join(packageRoot, '..', '..', 'README.md'), path.join(packageRoot, 'README.md')];

// Fenced blocks of a Markdown text: { lang, code, line }, `line` being the
// line of the opening fence (from 1).
function codeBlocks(markdown) {
  const blocks = [];
  let open = null;
  markdown.split(/\r?\n/).forEach((text, i) => {
    const fence = /^ {0,3}(`{3,}|~{3,})\s*([\w-]*)/.exec(text);
    if (!open) {
      if (fence) open = { marker: fence[1], lang: fence[2].toLowerCase(), line: i + 1, lines: [] };
    } else if (fence && fence[1][0] === open.marker[0] && fence[1].length >= open.marker.length && fence[2] === '') {
      blocks.push({ lang: open.lang, code: open.lines.join('\n'), line: open.line });
      open = null;
    } else {
      open.lines.push(text);
    }
  });
  return blocks;
}

// The READMEs that exist, each with its blocks in `langs`.
function readmeExamples(langs) {
  return READMES.filter((file) => fs.existsSync(file)).map((file) => ({
    file,
    name: path.relative(path.join(packageRoot, '..', '..'), file),
    blocks: codeBlocks(fs.readFileSync(file, 'utf8')).filter((block) => langs.includes(block.lang)),
  }));
}

// The source an example runs as: an example that uses `irsdk` without
// requiring the package first gets the require in front.
function exampleSource(code) {
  const requires = /\brequire\(\s*['"]irsdk-addon['"]\s*\)/.test(code);
  return requires ? `${code}\n` : `const irsdk = require('irsdk-addon');\n${code}\n`;
}

module.exports = { readmeExamples, exampleSource };
