'use strict';
// The analysis page's side of the server (irsdk-ibt view), under
// /analysis: the page and its script, the laps of the files (GET
// /analysis/files), two laps compared (GET /analysis/compare?a=ID&lapA=N&
// b=ID&lapB=N) and a file dropped onto the page (POST /analysis/files?
// name=NAME, the file's bytes as the body).
//
// A dropped file is read by the same readers as one on the command line,
// on the server: the page then needs no second copy of them, and a file
// of hundreds of megabytes is streamed to disk rather than held by the
// browser. What the page's data says about a session is as private as
// its telemetry, so every data request keeps the WebSocket's rules: the
// token where the server has one, and pages only of the server's own
// origins (programs, which send no Origin, are let through). A POST is
// bounded in size and one at a time, and the files go to a folder of the
// server's own that goes when it closes.

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pipeline } = require('node:stream/promises');
const { Transform } = require('node:stream');

const { TelemetryFileError } = require('../file-error');
const { PAGE_POLICY } = require('../serve/static-files');

const PREFIX = '/analysis';
// Beside the overlays, in a folder of its own: it is no overlay (no live
// telemetry, no manifest entry).
const PAGES = path.join(__dirname, '..', 'serve', 'pages', 'analysis');
// A telemetry file of a long stint is some hundreds of megabytes.
const DEFAULT_MAX_UPLOAD_BYTES = 512 << 20;
const MAX_NAME_LENGTH = 200;

const PAGE = `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Lap analysis</title>
<link rel="stylesheet" href="/vendor/uPlot.min.css">
<link rel="stylesheet" href="${PREFIX}/analysis.css">
<script type="module" src="${PREFIX}/analysis.js"></script>
</head>
<body class="analysis"></body>
</html>
`;

const STATIC = {
  [`${PREFIX}/analysis.js`]: { file: path.join(PAGES, 'analysis.js'), type: 'text/javascript; charset=utf-8' },
  [`${PREFIX}/analysis.css`]: { file: path.join(PAGES, 'analysis.css'), type: 'text/css; charset=utf-8' },
};

function bearerToken(header) {
  const match = /^Bearer\s+(\S+)$/i.exec(header ?? '');
  return match ? match[1] : undefined;
}

// A name to show for a dropped file: its last part, without control
// characters, not too long.
function shownName(text) {
  const base = String(text ?? '').split(/[\\/]/).pop().replace(/\p{Cc}/gu, '').slice(0, MAX_NAME_LENGTH);
  return base === '' ? 'dropped file' : base;
}

// Counts the body's bytes and stops it past `max`.
function sizeLimit(max) {
  let seen = 0;
  return new Transform({
    transform(chunk, encoding, done) {
      seen += chunk.length;
      if (seen > max) done(Object.assign(new Error(`over the limit of ${max} bytes`), { status: 413 }));
      else done(null, chunk);
    },
  });
}

// Options: library (createLapLibrary), maxUploadBytes.
function createAnalysisRoutes({ library, maxUploadBytes = DEFAULT_MAX_UPLOAD_BYTES }) {
  const uploads = fs.mkdtempSync(path.join(os.tmpdir(), 'irsdk-view-'));
  let uploading = false;
  let uploaded = 0;

  function send(response, headers, status, body, type = 'application/json; charset=utf-8') {
    const text = typeof body === 'string' ? body : JSON.stringify(body);
    response.writeHead(status, { ...headers, 'Content-Type': type, 'Content-Length': Buffer.byteLength(text) }).end(text);
  }
  const refuse = (response, headers, status, message) => send(response, headers, status, { error: message });

  // The rules of the WebSocket endpoint, for data.
  function allowed(request, url, access) {
    if (!access.originAllowed(request.headers.origin)) return { status: 403, message: 'pages of this origin may not use this server' };
    const token = url.searchParams.get('token') ?? bearerToken(request.headers.authorization);
    if (!access.tokenAllowed(token)) return { status: 401, message: 'a valid token is needed' };
    return null;
  }

  async function upload(request, response, url, given) {
    // A body refused unread goes with the connection.
    const headers = { ...given, Connection: 'close' };
    const declared = Number(request.headers['content-length']);
    if (!Number.isInteger(declared) || declared <= 0) return refuse(response, headers, 411, 'a file with its length is needed');
    if (declared > maxUploadBytes) return refuse(response, headers, 413, `files of up to ${maxUploadBytes} bytes only`);
    if (uploading) return refuse(response, headers, 503, 'another file is being read; send this one after it');
    if (library.full) return refuse(response, headers, 507, 'the page holds as many files as it can');
    const name = shownName(url.searchParams.get('name'));
    // The name's extension says the format, as on the command line.
    const file = path.join(uploads, `${++uploaded}${/\.ibt$/i.test(name) ? '.ibt' : '.recording'}`);
    uploading = true;
    try {
      await pipeline(request, sizeLimit(maxUploadBytes), fs.createWriteStream(file, { flags: 'wx', mode: 0o600 }));
      const summary = await library.add(file, name);
      return send(response, given, 200, summary);
    } catch (error) {
      fs.rmSync(file, { force: true });
      if (error.status) return refuse(response, headers, error.status, error.message);
      if (error instanceof TelemetryFileError || error instanceof RangeError) {
        return refuse(response, headers, 422, error.message.replaceAll(file, name));
      }
      if (!response.headersSent) refuse(response, headers, 500, 'the file could not be read');
      return undefined;
    } finally {
      uploading = false;
    }
  }

  function compare(response, url, headers) {
    const number = (key) => (/^-?\d+$/.test(url.searchParams.get(key) ?? '') ? Number(url.searchParams.get(key)) : NaN);
    const result = library.compare({ a: number('a'), lapA: number('lapA'), b: number('b'), lapB: number('lapB') });
    if (result === null) return refuse(response, headers, 404, 'no such file or lap');
    return send(response, headers, 200, result);
  }

  function handle(request, response, { url, headers, access }) {
    const { pathname } = url;
    const method = request.method;
    if (pathname === PREFIX || Object.hasOwn(STATIC, pathname)) {
      if (method !== 'GET' && method !== 'HEAD') return refuse(response, { ...headers, Allow: 'GET, HEAD' }, 405, 'method not allowed');
      if (pathname === PREFIX) return send(response, { ...headers, 'Content-Security-Policy': PAGE_POLICY }, 200, PAGE, 'text/html; charset=utf-8');
      const { file, type } = STATIC[pathname];
      return send(response, headers, 200, fs.readFileSync(file, 'utf8'), type);
    }
    const routes = { [`${PREFIX}/files`]: ['GET', 'POST'], [`${PREFIX}/compare`]: ['GET'] };
    if (!Object.hasOwn(routes, pathname)) return refuse(response, headers, 404, 'not found');
    if (!routes[pathname].includes(method)) return refuse(response, { ...headers, Allow: routes[pathname].join(', ') }, 405, 'method not allowed');
    const refusal = allowed(request, url, access);
    if (refusal) return refuse(response, method === 'POST' ? { ...headers, Connection: 'close' } : headers, refusal.status, refusal.message);
    if (method === 'POST') return upload(request, response, url, headers);
    if (pathname === `${PREFIX}/files`) return send(response, headers, 200, library.files());
    return compare(response, url, headers);
  }

  return {
    prefix: PREFIX,
    handle,
    close: () => fs.rmSync(uploads, { recursive: true, force: true }),
  };
}

module.exports = { createAnalysisRoutes, DEFAULT_MAX_UPLOAD_BYTES };
