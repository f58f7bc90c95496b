'use strict';
// The files the server hands to browsers: the overlay pages (overlays.js),
// their shared modules and the two libraries they load. A fixed table of
// paths, so no request can name any other file.

const fs = require('node:fs');
const path = require('node:path');

const { OVERLAYS } = require('./overlays');

const PAGES = path.join(__dirname, 'pages');
const modulePath = (name, file) => path.join(path.dirname(require.resolve(`${name}/package.json`)), file);

const TYPES = { '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8' };

const FILES = {
  '/overlay/connection.js': path.join(PAGES, 'connection.js'),
  '/overlay/overlay.css': path.join(PAGES, 'overlay.css'),
  '/vendor/uPlot.esm.js': modulePath('uplot', 'dist/uPlot.esm.js'),
  '/vendor/uPlot.min.css': modulePath('uplot', 'dist/uPlot.min.css'),
  '/vendor/mqtt.esm.js': modulePath('mqtt', 'dist/mqtt.esm.js'),
};
for (const [name, { file }] of Object.entries(OVERLAYS)) FILES[`/overlay/${name}.js`] = path.join(PAGES, file);

// Pages may talk to this server or to any broker's WebSocket (broker mode),
// and run nothing but their own files.
const PAGE_POLICY = "default-src 'self'; connect-src 'self' ws: wss:; img-src 'self' data:; base-uri 'none'; form-action 'none'";

const escapeHtml = (text) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

function overlayPage(name) {
  const { title } = OVERLAYS[name];
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>${escapeHtml(title)}</title>
<link rel="stylesheet" href="/vendor/uPlot.min.css">
<link rel="stylesheet" href="/overlay/overlay.css">
<script type="module" src="/overlay/${name}.js"></script>
</head>
<body class="overlay ${name}"></body>
</html>
`;
}

function indexPage() {
  const links = Object.entries(OVERLAYS).map(([name, { title }]) =>
    `<li><a href="/overlay/${name}">${escapeHtml(title)}</a> <code>/overlay/${name}</code></li>`).join('\n');
  return `<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>irsdk-serve</title></head>
<body>
<h1>irsdk-serve</h1>
<p>Overlays (add one as a browser source, 1920x1080; carry <code>?token=...</code> over when the server asks for one):</p>
<ul>
${links}
</ul>
<p>Telemetry: <code>/telemetry?vars=Speed,RPM&amp;hz=30</code> (WebSocket).</p>
</body>
</html>
`;
}

const cache = new Map();
function fileBody(file) {
  let body = cache.get(file);
  if (body === undefined) {
    body = fs.readFileSync(file);
    cache.set(file, body);
  }
  return body;
}

// { type, body, html } for a path we serve, or null.
function lookup(pathname) {
  if (pathname === '/') return { type: 'text/html; charset=utf-8', body: indexPage(), html: true };
  const overlay = /^\/overlay\/([a-z]+)$/.exec(pathname);
  if (overlay && Object.hasOwn(OVERLAYS, overlay[1])) {
    return { type: 'text/html; charset=utf-8', body: overlayPage(overlay[1]), html: true };
  }
  if (!Object.hasOwn(FILES, pathname)) return null;
  return { type: TYPES[path.extname(pathname)], body: fileBody(FILES[pathname]), html: false };
}

module.exports = { lookup, PAGE_POLICY };
