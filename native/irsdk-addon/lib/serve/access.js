'use strict';
// Who may connect: tokens made at random and compared in constant time,
// which hosts count as this machine only, and the origins whose pages may
// open a WebSocket to us.

const crypto = require('node:crypto');
const net = require('node:net');

const { browserHosts } = require('./addresses');

const createToken = () => crypto.randomBytes(24).toString('base64url');

// Both sides are hashed first, so that the comparison takes the same time
// whatever the length or the content of what was given.
function tokenMatches(given, expected) {
  if (typeof given !== 'string' || typeof expected !== 'string') return false;
  const digest = (text) => crypto.createHash('sha256').update(text, 'utf8').digest();
  return crypto.timingSafeEqual(digest(given), digest(expected));
}

function isLoopbackHost(host) {
  if (host === 'localhost') return true;
  if (net.isIPv4(host)) return host.startsWith('127.');
  return host === '::1' || host === '[::1]';
}

// The names this server answers to: this machine's own and, for a
// wildcard address, every address of its interfaces a browser can open.
const serverHosts = (host) => new Set(['127.0.0.1', 'localhost', '[::1]', ...browserHosts(host).map((entry) => entry.host)]);

// The origin of a URL the user gave, as a browser sends it.
function normalizeOrigin(text) {
  let url;
  try {
    url = new URL(text);
  } catch {
    throw new TypeError(`not an origin: ${text}`);
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') throw new TypeError(`not a web origin: ${text}`);
  return url.origin;
}

// A checker of requests for a server at `host`:`port`. Pages of its own
// origins and of `extraOrigins` may open WebSockets; clients that send no
// Origin are programs, not pages, and are let through. On loopback, the
// Host header must name this machine, which keeps out pages on a foreign
// name that resolves to 127.0.0.1.
function createAccess({ host, port, accessToken = null, extraOrigins = [] }) {
  // Browsers leave the port out of Host and Origin when it is HTTP's own.
  const hosts = [...serverHosts(host)].flatMap((name) => (port === 80 ? [`${name}:80`, name] : [`${name}:${port}`]));
  const origins = new Set([...hosts.map((name) => `http://${name}`), ...extraOrigins.map(normalizeOrigin)]);
  const knownHosts = new Set(hosts);
  const loopbackOnly = isLoopbackHost(host);
  return {
    accessToken,
    hostAllowed: (header) => !loopbackOnly || knownHosts.has(String(header ?? '').toLowerCase()),
    originAllowed: (origin) => origin === undefined || origins.has(origin),
    tokenAllowed: (given) => accessToken === null || tokenMatches(given, accessToken),
  };
}

module.exports = { createToken, tokenMatches, isLoopbackHost, normalizeOrigin, createAccess };
