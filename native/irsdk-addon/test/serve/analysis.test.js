'use strict';
// irsdk-ibt view in a real headless Chromium: two laps of a stand-in
// recording (made without a clock), the delta trace against the lap-time
// difference, the sector table against the lap model's compare, a file
// dropped onto the page adding its laps, no console errors; and the
// server's rules for the page's data (its origin, its token, the size of
// a dropped file). A screenshot goes to test/serve/output/ (and to docs/
// with IRSDK_SCREENSHOTS_TO_DOCS=1).

/* global document, window, DataTransfer, DragEvent, requestAnimationFrame -- the functions given to page.evaluate run in the page */

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const { startCommand, waitFor } = require('../js/processes');
const { writeStandInFile, scratch } = require('../js/fixtures/stand-in-laps');
const { readLaps, findLap, compareLaps } = require('../../lib/laps');
const { createLapLibrary, TRACES } = require('../../lib/analysis/lap-library');
const { createAnalysisRoutes } = require('../../lib/analysis/view-routes');
const { startServe } = require('../../lib/serve');
const { launchBrowser } = require('./browser');

const OUTPUT = path.join(__dirname, 'output');
const DOCS = path.join(__dirname, '..', '..', 'docs');

// irsdk-ibt view on a free port; resolves once it prints its address.
async function startView(files) {
  const command = startCommand('irsdk-ibt', ['view', '--port', '0', ...files], { timeout: 120000 });
  const url = await waitFor(() => /on (http:\/\/\S+)$/m.exec(command.output().stdout)?.[1], { timeout: 30000, what: `irsdk-ibt view to start (${JSON.stringify(command.output())})` });
  return { ...command, url };
}

// A sector time as the page and irsdk-ibt compare show it.
const sectorText = (t) => (t === null ? '–' : t.toFixed(3));
const signed = (v) => (v === null ? '–' : `${v < 0 ? '−' : '+'}${Math.abs(v).toFixed(3)}`);

test('the analysis page compares two laps of a recording and takes a dropped file', async (t) => {
  const dir = scratch(t, 'irsdk view ');
  const { file: recording } = await writeStandInFile(path.join(dir, 'race one.ndjson.gz'), { playerIdx: 3, seconds: 280 });
  const { file: dropped } = await writeStandInFile(path.join(dir, 'second.ibt'), { playerIdx: 0, seconds: 200 });
  const view = await startView([recording]);
  t.after(() => view.stop());
  const browser = await launchBrowser({ viewport: { width: 1600, height: 1200 } });
  t.after(() => browser.close());
  const page = await browser.context.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(view.url);
  await page.waitForFunction(() => document.body.dataset.ready, null, { timeout: 20000 });

  const file = await readLaps(recording, { vars: TRACES });
  const [lapA, lapB] = [2, 3].map((n) => findLap(file, n));
  assert.ok(lapA.whole && lapB.whole, 'two whole laps');
  await page.selectOption('select[name=a]', '1:2');
  await page.selectOption('select[name=b]', '1:3');
  await page.waitForFunction(() => document.body.dataset.ready === '1:2 1:3', null, { timeout: 20000 });

  await t.test('the delta trace ends at the lap-time difference', async () => {
    const shown = await page.evaluate(() => ({
      last: window.lapAnalysis.charts[0].data[1].at(-1),
      lapA: window.lapAnalysis.comparison.lapTimeA,
      lapB: window.lapAnalysis.comparison.lapTimeB,
      difference: document.querySelector('output[data-value="difference"]').textContent,
      charts: window.lapAnalysis.charts.length,
    }));
    assert.equal(shown.lapA, lapA.time);
    assert.equal(shown.lapB, lapB.time);
    assert.ok(Math.abs(shown.last - (lapB.time - lapA.time)) < 1e-9, `${shown.last} against ${lapB.time - lapA.time}`);
    assert.equal(shown.difference, signed(lapB.time - lapA.time));
    assert.equal(shown.charts, 1 + TRACES.length, 'the delta and five traces');
  });

  await t.test('the sector table is the lap model\'s compare', async () => {
    const { sectors } = compareLaps(file, lapA, file, lapB, { vars: TRACES });
    const rows = await page.evaluate(() => [...document.querySelectorAll('.sectors tbody tr')].map((tr) => [...tr.children].map((td) => td.textContent)));
    const expected = sectors.map((s) => [`S${s.num + 1}`, sectorText(s.timeA), sectorText(s.timeB), signed(s.delta)]);
    assert.ok(expected.length >= 2, 'the track has sectors');
    assert.deepEqual(rows.slice(0, -1), expected);
    assert.equal(rows.at(-1)[3], signed(lapB.time - lapA.time));
  });

  await t.test('zoom on one chart zooms them all, and the map is drawn', async () => {
    // uPlot applies a new scale at its next commit.
    const scales = await page.evaluate(async () => {
      const [first, ...rest] = window.lapAnalysis.charts;
      first.setScale('x', { min: 1000, max: 2000 });
      await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
      return rest.map((chart) => [chart.scales.x.min, chart.scales.x.max]);
    });
    for (const scale of scales) assert.deepEqual(scale, [1000, 2000]);
    const painted = await page.evaluate(() => {
      const canvas = document.querySelector('aside canvas');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) count += 1;
      return count;
    });
    assert.ok(painted > 5000, `the map has ${painted} painted pixels`);
    assert.match(await page.textContent('.map-note'), /^Map of lap A from Speed and Yaw, integrated/);
    await page.evaluate(() => window.lapAnalysis.charts[0].setScale('x', { min: 0, max: window.lapAnalysis.comparison.lapLength }));
  });

  await t.test('a dropped file adds its laps', async () => {
    const bytes = fs.readFileSync(dropped).toString('base64');
    await page.evaluate(({ name, bytes: base64 }) => {
      const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([data], name));
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, { name: path.basename(dropped), bytes });
    await page.waitForFunction(() => document.body.dataset.files === '2', null, { timeout: 20000 });
    const { laps } = await readLaps(dropped);
    const options = await page.evaluate(() => [...document.querySelectorAll('select[name=b] optgroup')].map((g) => ({ label: g.label, laps: g.children.length })));
    assert.equal(options.length, 2);
    assert.match(options[1].label, /^second\.ibt/);
    assert.equal(options[1].laps, laps.filter((lap) => lap.complete).length);
    await page.selectOption('select[name=b]', `2:${laps.find((lap) => lap.whole).lap}`);
    await page.waitForFunction(() => document.body.dataset.ready?.startsWith('1:2 2:'), null, { timeout: 20000 });
  });

  await page.selectOption('select[name=b]', '1:3');
  await page.waitForFunction(() => document.body.dataset.ready === '1:2 1:3', null, { timeout: 20000 });
  fs.mkdirSync(OUTPUT, { recursive: true });
  const shot = path.join(OUTPUT, 'analysis.png');
  await page.screenshot({ path: shot, fullPage: true });
  if (process.env.IRSDK_SCREENSHOTS_TO_DOCS === '1') fs.copyFileSync(shot, path.join(DOCS, 'analysis.png'));
  assert.deepEqual(errors, [], 'no console errors');
});

test('the page\'s data keeps the server\'s rules', async (t) => {
  const dir = scratch(t);
  const { file } = await writeStandInFile(path.join(dir, 'one.ibt'), { seconds: 200 });
  const library = createLapLibrary();
  await library.add(file, 'one.ibt');
  const routes = createAnalysisRoutes({ library, maxUploadBytes: 64 << 10 });
  // On every address: the server makes a token for itself.
  const serve = await startServe({ host: '0.0.0.0', port: 0, routes });
  t.after(async () => { await serve.close(); routes.close(); });
  const base = `http://127.0.0.1:${serve.port}`;
  const token = `token=${serve.accessToken}`;
  const own = { Origin: base };
  const body = fs.readFileSync(file).subarray(0, 1000);
  const cases = [
    { what: 'the page needs no token', path: '/analysis', status: 200 },
    { what: 'data needs the token', path: '/analysis/files', status: 401 },
    { what: 'a wrong token', path: '/analysis/files?token=nope', status: 401 },
    { what: 'the token', path: `/analysis/files?${token}`, status: 200 },
    { what: 'the token as a bearer', path: '/analysis/files', headers: { Authorization: `Bearer ${serve.accessToken}` }, status: 200 },
    { what: 'a page of another origin', path: `/analysis/files?${token}`, headers: { Origin: 'http://elsewhere.example' }, status: 403 },
    { what: 'a drop from another origin', method: 'POST', path: `/analysis/files?name=x.ibt&${token}`, headers: { Origin: 'http://elsewhere.example' }, body, status: 403 },
    { what: 'a drop without the token', method: 'POST', path: '/analysis/files?name=x.ibt', headers: own, body, status: 401 },
    { what: 'a drop over the size limit', method: 'POST', path: `/analysis/files?name=x.ibt&${token}`, headers: own, body: Buffer.alloc(65 << 10), status: 413 },
    { what: 'a drop that is no telemetry file', method: 'POST', path: `/analysis/files?name=x.ibt&${token}`, headers: own, body, status: 422 },
    { what: 'a lap that is not there', path: `/analysis/compare?a=1&lapA=99&b=1&lapB=1&${token}`, status: 404 },
    { what: 'another method', method: 'DELETE', path: `/analysis/files?${token}`, status: 405 },
    { what: 'another path', path: `/analysis/etc/passwd?${token}`, status: 404 },
  ];
  for (const { what, method = 'GET', path: where, headers = {}, body: sent, status } of cases) {
    const response = await fetch(`${base}${where}`, { method, headers, body: sent });
    const text = await response.text();
    assert.equal(response.status, status, `${what}: ${text}`);
  }
  // Nothing refused was kept, and what the drop said names no file of the server's.
  const listed = await (await fetch(`${base}/analysis/files?${token}`)).json();
  assert.deepEqual(listed.map((f) => f.name), ['one.ibt']);
  const refused = await (await fetch(`${base}/analysis/files?name=x.ibt&${token}`, { method: 'POST', headers: own, body })).json();
  assert.match(refused.error, /^x\.ibt/);
  const compared = await (await fetch(`${base}/analysis/compare?a=1&lapA=1&b=1&lapB=2&${token}`)).json();
  assert.equal(compared.delta.at(-1), compared.lapTimeB - compared.lapTimeA);
});
