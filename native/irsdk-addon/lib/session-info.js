'use strict';
// Reads the simulator's session text into plain objects. The text looks
// like YAML but its values are written unquoted (team names with `#`,
// values starting with `-`, `*`, `&`, `!`, `%` or `@`, a `:` inside a value,
// control characters), which strict YAML parsers reject or misread. So the
// nesting follows YAML's block style, while every value is taken literally:
//
//   key: value   the value is the text after ": " to the end of the line,
//                trailing blanks removed; `#` never starts a comment
//   "text"       a value in double quotes is the text inside them, as is
//   -12.5        a plain decimal number (no leading zero unless it is the
//                only digit before the point) becomes a number
//   anything else stays a string: 007, 1.0 m, 1e5, 12. and the empty value
//
// A `key:` with nothing after it opens a nested map or list when deeper
// lines (or `- ` items at the key's own indentation) follow, and is the
// empty string otherwise. The top level is a map of sections. Any text
// that cannot be read throws a SyntaxError whose `line` names the line
// (counted from 1).

const NUMBER = /^-?(?:0|[1-9][0-9]*)(?:\.[0-9]+)?$/;
// Real texts are a handful of levels deep; the limit keeps a hostile text
// from exhausting the stack.
const MAX_DEPTH = 1000;

function syntaxError(line, reason) {
  const error = new SyntaxError(`session info line ${line}: ${reason}`);
  error.line = line;
  return error;
}

function scalar(value) {
  if (value.length >= 2 && value[0] === '"' && value[value.length - 1] === '"') {
    return value.slice(1, -1);
  }
  return NUMBER.test(value) ? Number(value) : value;
}

const isItem = (content) => content === '-' || content.startsWith('- ');

// Splits a `key: value` or `key:` line; null when the line is neither.
function splitEntry(content) {
  const colon = content.indexOf(': ');
  if (colon >= 0) return { key: trimEndOf(content.slice(0, colon), isBlank), value: content.slice(colon + 2) };
  if (content.endsWith(':')) return { key: trimEndOf(content.slice(0, -1), isBlank), value: '' };
  return null;
}

// Trailing-character trims done by hand: a regular expression anchored at
// the end backtracks quadratically over a long run that stops short of it.
function trimEndOf(text, isTrimmed) {
  let end = text.length;
  while (end > 0 && isTrimmed(text.charCodeAt(end - 1))) end--;
  return end === text.length ? text : text.slice(0, end);
}
const isBlank = (code) => code === 32 || code === 9 || code === 13;
const isNul = (code) => code === 0;

// `__proto__` is set as an own data property, so that it is an ordinary
// entry rather than a change of the object's prototype.
function define(object, key, value) {
  if (key === '__proto__') {
    Object.defineProperty(object, key, { value, enumerable: true, writable: true, configurable: true });
  } else {
    object[key] = value;
  }
}

// Non-blank lines with their indentation, the document markers removed.
function contentLines(text) {
  const lines = [];
  const raw = trimEndOf(text, isNul).split('\n');
  let ended = 0;
  for (let i = 0; i < raw.length; i++) {
    const number = i + 1;
    const line = trimEndOf(raw[i], isBlank);
    if (line === '') continue;
    if (ended) throw syntaxError(number, `text after the end of the document (line ${ended})`);
    if (line === '---') {
      if (lines.length > 0) throw syntaxError(number, 'a second document');
      continue;
    }
    if (line === '...') {
      ended = number;
      continue;
    }
    let indent = 0;
    while (line.charCodeAt(indent) === 32) indent++;
    if (line[indent] === '\t') throw syntaxError(number, 'a tab in the indentation');
    lines.push({ number, indent, content: line.slice(indent) });
  }
  return lines;
}

function parseSessionInfo(text) {
  if (typeof text !== 'string') throw new TypeError('parseSessionInfo expects a string');
  const lines = contentLines(text);
  let at = 0;

  // The block of lines at exactly `indent` that starts at `at`.
  function block(indent, depth) {
    if (depth > MAX_DEPTH) throw syntaxError(lines[at].number, `nested deeper than ${MAX_DEPTH} levels`);
    return isItem(lines[at].content) ? list(indent, false, depth) : map(indent, depth);
  }

  // The value of a `key:` or `-` with nothing after it.
  function nested(indent, allowCompactList, depth) {
    const next = lines[at];
    if (next === undefined) return '';
    if (next.indent > indent) return block(next.indent, depth + 1);
    if (allowCompactList && next.indent === indent && isItem(next.content)) {
      return list(indent, true, depth + 1);
    }
    return '';
  }

  function map(indent, depth) {
    const object = {};
    while (at < lines.length) {
      const line = lines[at];
      if (line.indent < indent) break;
      if (line.indent > indent) throw syntaxError(line.number, 'unexpected indentation');
      if (isItem(line.content)) throw syntaxError(line.number, 'a list item where a key was expected');
      const entry = splitEntry(line.content);
      if (entry === null) throw syntaxError(line.number, 'expected "key: value" or "key:"');
      if (entry.key === '') throw syntaxError(line.number, 'an empty key');
      if (Object.prototype.hasOwnProperty.call(object, entry.key)) {
        throw syntaxError(line.number, `duplicate key ${JSON.stringify(entry.key.slice(0, 60))}`);
      }
      at++;
      define(object, entry.key, entry.value === '' ? nested(indent, true, depth) : scalar(entry.value));
    }
    return object;
  }

  // A compact list sits at its parent key's own indentation and ends at
  // the first line there that is no item.
  function list(indent, compact, depth) {
    const items = [];
    while (at < lines.length) {
      const line = lines[at];
      if (line.indent < indent) break;
      if (line.indent > indent) throw syntaxError(line.number, 'unexpected indentation');
      if (!isItem(line.content)) {
        if (compact) break;
        throw syntaxError(line.number, 'expected a list item "- "');
      }
      const after = line.content.slice(1);
      let skip = 0;
      while (after.charCodeAt(skip) === 32) skip++;
      const rest = after.slice(skip);
      if (rest === '') {
        at++;
        items.push(nested(indent, false, depth));
      } else if (isItem(rest) || (rest[0] !== '"' && splitEntry(rest) !== null)) {
        // The item's content starts a block of its own at its column, which
        // the item's further lines continue.
        const column = indent + 1 + skip;
        lines[at] = { number: line.number, indent: column, content: rest };
        items.push(block(column, depth + 1));
      } else {
        at++;
        items.push(scalar(rest));
      }
    }
    return items;
  }

  if (lines.length === 0) return {};
  const root = block(lines[0].indent, 0);
  if (at < lines.length) throw syntaxError(lines[at].number, 'unexpected indentation');
  // A session text is a map of sections; a list there is no session text.
  if (Array.isArray(root)) throw syntaxError(lines[0].number, 'a list where the sections were expected');
  return root;
}

module.exports = { parseSessionInfo };
