'use strict';
// A comma-separated list as people type one, on a command line or in a
// URL (`Throttle, Brake,`): each item trimmed, empty items dropped, so that
// a space or a trailing comma does no harm. Whether an empty list is
// allowed is the caller's to say.

const commaList = (text) => text.split(',').map((item) => item.trim()).filter((item) => item !== '');

module.exports = { commaList };
