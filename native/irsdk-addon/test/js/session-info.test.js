'use strict';
// parseSessionInfo: the values the simulator writes unquoted, the nesting,
// and texts that cannot be read.

const test = require('node:test');
const assert = require('node:assert/strict');

const { parseSessionInfo } = require('../../lib/session-info');
const { buildSessionText } = require('./fixtures/session-text');

const valueOf = (raw) => parseSessionInfo(`---\nKey: ${raw}\n...\n`).Key;

test('values are taken literally: awkward text stays the string it is', () => {
  const strings = [
    'Team #1 Racing', '#44', 'a # b', '-Minus Racing', '- dash space', '-', '--', '*Star', '&Amp',
    '!Bang', '%Percent', '@At', 'Stavelot: Francorchamps', 'a: b: c', '12:30:00', 'http://x.y/z',
    '李小龍 レーシング', 'Дмитрий Иванов', '🏁 Emoji 🚗', 'Ünïcödé', 'bell\u0007 and \u0001',
    'tab\tinside', 'del\u007f', '\u0085next line', "O'Neil", "'single'", '[a, b]', '{a: 1}',
    '|', '>', '?', '~', 'null', 'true', 'yes', 'NaN', 'Infinity', '<< merge', '"unclosed',
    'closed only"',
  ];
  for (const text of strings) assert.equal(valueOf(text), text, JSON.stringify(text));
});

test('plain decimal numbers become numbers; number-like text stays a string', () => {
  const cases = [
    ['0', 0], ['7', 7], ['-12', -12], ['10', 10], ['0.5', 0.5], ['-0.5', -0.5], ['1.0', 1],
    ['163', 163], ['6.930000', 6.93], ['-1.0000', -1], ['123456789012', 123456789012],
    ['007', '007'], ['00.5', '00.5'], ['-007', '-007'], ['01', '01'], ['1.0 m', '1.0 m'],
    ['6.93 km', '6.93 km'], ['1e5', '1e5'], ['1E5', '1E5'], ['12.', '12.'], ['.5', '.5'],
    ['-.5', '-.5'], ['+1', '+1'], ['0x1F', '0x1F'], ['1_000', '1_000'], ['1,5', '1,5'],
    ['- 1', '- 1'], ['١٢', '١٢'], ['１２', '１２'], ['Infinity', 'Infinity'], ['1.2.3', '1.2.3'],
  ];
  for (const [text, expected] of cases) assert.equal(valueOf(text), expected, JSON.stringify(text));
});

test('double quotes give the text inside them, nothing unescaped', () => {
  const cases = [
    ['""', ''], ['"007"', '007'], ['"1.5"', '1.5'], ['"a: b # c"', 'a: b # c'],
    ['"  spaced  "', '  spaced  '], ['"a"b"', 'a"b'], ['"C:\\tmp\\n"', 'C:\\tmp\\n'], ['"\\u0041"', '\\u0041'],
  ];
  for (const [text, expected] of cases) assert.equal(valueOf(text), expected, text);
});

test('the value is the text after ": " to the end of the line, trailing blanks trimmed', () => {
  const cases = [
    ['Key: value   ', 'value'], ['Key: value\t \r', 'value'], ['Key:  two spaces', ' two spaces'],
    ['Key:   5', '  5'], ['Key : spaced key', 'spaced key'], ['Key:no-space', null],
  ];
  for (const [line, expected] of cases) {
    if (expected === null) {
      assert.throws(() => parseSessionInfo(line), { line: 1 }, line);
    } else {
      assert.equal(parseSessionInfo(line).Key, expected, JSON.stringify(line));
    }
  }
});

test('an empty value is the empty string unless deeper lines follow', () => {
  const text = [
    'A:', 'B: ', 'C:   ', 'D:', ' Inner: 1', 'E:', '- item', 'F: ""', 'Outer:', ' Last:', 'G:',
  ].join('\n');
  assert.deepEqual(parseSessionInfo(text), {
    A: '', B: '', C: '', D: { Inner: 1 }, E: ['item'], F: '', Outer: { Last: '' }, G: '',
  });
});

test('nesting by indentation, lists at their key\'s indentation or deeper', () => {
  const text = [
    '---',
    'WeekendInfo:',
    ' TrackName: spa',
    ' WeekendOptions:',
    '  NumStarters: 40',
    ' TrackID: 163',
    '',
    'SessionInfo:',
    ' Sessions:',
    ' - SessionNum: 0',
    '   ResultsPositions:',
    '   - Position: 1',
    '     CarIdx: 4',
    '   -   Position: 2',
    '       CarIdx: 9',
    '   ResultsFastestLap:',
    '     - CarIdx: 4',
    '       Lap: 3',
    ' - SessionNum: 1',
    '   ResultsPositions: ',
    'Lists:',
    '  - plain',
    '  - "quoted"',
    '  - 12',
    '  - a: b',
    '  -',
    '    Nested: map',
    '  - - 1',
    '    - 2',
    '  -',
    '...',
    '',
  ].join('\n');
  assert.deepEqual(parseSessionInfo(text), {
    WeekendInfo: { TrackName: 'spa', WeekendOptions: { NumStarters: 40 }, TrackID: 163 },
    SessionInfo: {
      Sessions: [
        {
          SessionNum: 0,
          ResultsPositions: [{ Position: 1, CarIdx: 4 }, { Position: 2, CarIdx: 9 }],
          ResultsFastestLap: [{ CarIdx: 4, Lap: 3 }],
        },
        { SessionNum: 1, ResultsPositions: '' },
      ],
    },
    Lists: ['plain', 'quoted', 12, { a: 'b' }, { Nested: 'map' }, [1, 2], ''],
  });
});

test('document markers, CRLF line ends, blank lines and the zero padding of the region', () => {
  const cases = [
    ['A: 1\nB: x\n', { A: 1, B: 'x' }],
    ['---\r\nA: 1\r\nB: x\r\n...\r\n', { A: 1, B: 'x' }],
    ['\n\n---\n\nA: 1\n   \nB: x\n...\n\n', { A: 1, B: 'x' }],
    [`---\nA: 1\nB: x\n...\n${'\0'.repeat(500)}`, { A: 1, B: 'x' }],
    ['', {}], ['---\n...\n', {}], ['\0\0\0', {}],
    ['  A: indented root\n  B: 2\n', { A: 'indented root', B: 2 }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parseSessionInfo(text), expected, JSON.stringify(text));
});

test('keys are own properties of plain objects, whatever their name', () => {
  const result = parseSessionInfo('__proto__: polluted\nconstructor: 1\nhasOwnProperty: x\nKey Name: v\n#Hash: h');
  assert.equal(Object.getPrototypeOf(result), Object.prototype);
  assert.equal(result.__proto__, 'polluted');
  assert.deepEqual(Object.keys(result), ['__proto__', 'constructor', 'hasOwnProperty', 'Key Name', '#Hash']);
  assert.equal(({}).polluted, undefined);
});

test('a text that cannot be read throws a SyntaxError naming the line', () => {
  const cases = [
    ['A:\n  B: 1\n C: 2', 3, /indentation/],
    ['A:\n    B: 1\n  C: 2', 3, /indentation/],
    ['A: 1\n  B: 2', 2, /indentation/],
    ['  A: 1\nB: 2', 2, /indentation/],
    ['A: 1\njust text', 2, /key: value/],
    ['A:\n\tB: 1', 2, /tab/],
    ['A: 1\n- item', 2, /list item/],
    ['A:\n  - x\n  B: 1', 3, /list item/],
    ['- a: 1\n   b: 2', 2, /indentation/],
    ['- a: 1\n b: 2', 2, /indentation/],
    ['A: 1\nA: 2', 2, /duplicate/],
    ['Outer:\n Drivers:\n - A: 1\n   A: 2', 4, /duplicate/],
    [': value', 1, /empty key/],
    ['A: 1\n...\nB: 2', 3, /after the end/],
    ['A: 1\n---\nB: 2', 2, /second document/],
    [`${'- '.repeat(2000)}x`, 1, /deeper/],
    ['- a\n- b\n', 1, /a list where the sections were expected/],
    ['\n---\n- A: 1\n  B: 2\n...\n', 3, /a list where/],
  ];
  for (const [text, line, reason] of cases) {
    assert.throws(() => parseSessionInfo(text), (error) => {
      assert.ok(error instanceof SyntaxError, text);
      assert.equal(error.line, line, text);
      assert.match(error.message, new RegExp(`line ${line}\\b`), text);
      assert.match(error.message, reason, text);
      return true;
    });
  }
  assert.throws(() => parseSessionInfo(undefined), TypeError);
  assert.throws(() => parseSessionInfo(Buffer.from('A: 1')), TypeError);
});

test('long runs of blanks or zero bytes inside a text are read in linear time', () => {
  // Each of these would take tens of seconds with a backtracking trim.
  const run = 300000;
  assert.equal(parseSessionInfo(`A: b${' '.repeat(run)}`).A, 'b');
  assert.throws(() => parseSessionInfo(`${' '.repeat(run)}x`), { line: 1 });
  assert.throws(() => parseSessionInfo(`${'\0'.repeat(run)}x`), { line: 1 });
  assert.equal(parseSessionInfo(`A: ${'\0'.repeat(run)}x`).A, `${'\0'.repeat(run)}x`);
});

test('a 500 KB text in the simulator\'s style reads back every driver and session', () => {
  const { text, drivers, sessions } = buildSessionText({ cars: 60, targetBytes: 500 * 1024 });
  assert.ok(text.length >= 500 * 1024);
  const info = parseSessionInfo(text);
  assert.deepEqual(info.DriverInfo.Drivers, drivers);
  assert.equal(info.SessionInfo.Sessions.length, sessions);
  for (const session of info.SessionInfo.Sessions) {
    assert.equal(session.ResultsPositions.length, 60);
    assert.equal(session.SessionLaps, 'unlimited');
  }
  assert.equal(info.WeekendInfo.TrackCity, 'Stavelot: Francorchamps');
  assert.equal(info.WeekendInfo.TelemetryOptions.TelemetryDiskFile, '');
  assert.equal(info.CarSetup.Tires.LeftFront.TreadRemaining, '100%, 100%, 100%');
});
