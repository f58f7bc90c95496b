'use strict';
// The overlays in a real headless Chromium (Debian's chromium driven by
// playwright-core), against the stand-in through irsdk-serve, and through a
// mosquitto broker in broker mode. Each page must show what the stand-in
// publishes for the tick the page says it shows, and change as the race
// goes on. A screenshot of each goes to test/serve/output/ (and to docs/
// with IRSDK_SCREENSHOTS_TO_DOCS=1).

/* global document -- the functions given to page.evaluate run in the page */

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const mqtt = require('mqtt');

const { OVERLAYS, OVERLAY_VARS } = require('../../lib/serve/overlays');
const { lookup } = require('../../lib/serve/static-files');
const { catalogue } = require('../../lib/sim/catalogue');
const { startSim, startServe, openClient, startMosquitto, delay } = require('./helpers');
const { launchBrowser } = require('./browser');

const OUTPUT = path.join(__dirname, 'output');
const DOCS = path.join(__dirname, '..', '..', 'docs');
const PAGES = path.join(__dirname, '..', '..', 'lib', 'serve', 'pages');

// Opens `url`, failing the test on any error the page logs (a blocked
// script or connection, say).
async function openPage(browser, url) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.tick !== undefined, null, { timeout: 15000 });
  return { page, errors };
}

async function screenshot(page, name) {
  fs.mkdirSync(OUTPUT, { recursive: true });
  const file = path.join(OUTPUT, `overlay-${name}.png`);
  await page.locator('.panel').screenshot({ path: file, omitBackground: true });
  if (process.env.IRSDK_SCREENSHOTS_TO_DOCS === '1') fs.copyFileSync(file, path.join(DOCS, `overlay-${name}.png`));
  return file;
}

// What the page shows, read in one go with the tick it says it shows.
const readPage = (page, read) => page.evaluate(`(() => ({ tick: Number(document.body.dataset.tick), shown: (${read})() }))()`);

// Reads the page `times` times, a while apart, each with the stand-in's
// frame of that tick; checks each with `check` and returns the readings.
async function sample(page, reference, read, check, { times = 4, every = 600 } = {}) {
  const readings = [];
  for (let i = 0; i < times; i++) {
    await delay(every);
    const { tick, shown } = await readPage(page, read);
    const frame = await reference.next((m) => m.type === 'frame' && m.tick === tick, { what: `the stand-in's frame ${tick}` });
    check(shown, frame.values, tick);
    readings.push(shown);
  }
  const distinct = new Set(readings.map((shown) => JSON.stringify(shown)));
  assert.ok(distinct.size > 1, `the page changed over time: ${[...distinct].join(' ')}`);
  return readings;
}

const percent = (value) => `${Math.round(value * 100)}%`;
const gearName = (gear) => (gear < 0 ? 'R' : gear === 0 ? 'N' : String(gear));

test.describe('the overlays against the stand-in', () => {
  let sim;
  let serve;
  let browser;
  let reference;
  let session;
  test.before(async () => {
    sim = startSim({ cars: 16 });
    serve = await startServe();
    browser = await launchBrowser();
    // Every variable at every frame, to look up what each page shows.
    reference = openClient(`${serve.wsUrl}/telemetry?vars=${OVERLAY_VARS.join(',')}`);
    session = (await reference.next((m) => m.type === 'session')).info;
    // Off the grid, so that pedals and speeds move.
    await reference.next((m) => m.type === 'frame' && m.values.Speed > 5, { timeout: 20000, what: 'the race to start' });
  });
  test.after(async () => {
    reference.close();
    await browser.close();
    await serve.stop();
    await sim.stop();
  });

  test('tachometer: gear, speed, engine speed and shift lights of the tick shown', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/tachometer`);
    const { DriverCarSLFirstRPM: first, DriverCarSLShiftRPM: shift } = session.DriverInfo;
    const read = () => ({
      gear: document.querySelector('[data-var="gear"]').textContent,
      speed: document.querySelector('[data-var="speed"]').textContent,
      unit: document.querySelector('[data-var="unit"]').textContent,
      rpm: document.querySelector('[data-var="rpm"]').textContent,
      lit: document.querySelectorAll('.lights i.on').length,
      shift: document.body.classList.contains('shift'),
    });
    await sample(page, reference, read, (shown, values, tick) => {
      assert.equal(shown.gear, gearName(values.Gear), `tick ${tick}`);
      assert.equal(shown.speed, String(Math.round(values.Speed * 3.6)), `tick ${tick}`);
      assert.equal(shown.unit, 'km/h');
      assert.equal(shown.rpm, String(Math.round(values.RPM)), `tick ${tick}`);
      // The lights fill between the car's first light and its shift point.
      if (values.RPM <= first) assert.equal(shown.lit, 0, `tick ${tick}`);
      else if (values.RPM >= shift) assert.ok(shown.lit === 8 && shown.shift, `tick ${tick}`);
      else assert.ok(shown.lit <= 8 && !shown.shift, `tick ${tick}`);
    });
    t.diagnostic(await screenshot(page, 'tachometer'));
    assert.deepEqual(errors, []);
  });

  test('relative: the cars around the player with their names, numbers, pit marks and gaps', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/relative`);
    const drivers = new Map(session.DriverInfo.Drivers.map((driver) => [driver.CarIdx, driver]));
    const player = session.DriverInfo.DriverCarIdx;
    const lap = drivers.get(player).CarClassEstLapTime;
    const read = () => [...document.querySelectorAll('tbody tr')].map((row) => ({
      idx: Number(row.dataset.carIdx),
      cells: [...row.children].map((cell) => cell.textContent),
    }));
    // Seconds from the player to a car along the track: the estimated
    // times apart, a lap either way across the line.
    const gapTo = (values, idx) => {
      let gap = values.CarIdxEstTime[idx] - values.CarIdxEstTime[player];
      const apart = values.CarIdxLapDistPct[idx] - values.CarIdxLapDistPct[player];
      if (apart > 0.5) gap -= lap;
      if (apart < -0.5) gap += lap;
      return gap;
    };
    await sample(page, reference, read, (rows, values, tick) => {
      // Up to three cars each side, the nearest ones, ahead at the top.
      const field = [...drivers.values()].filter((d) => !d.CarIsPaceCar && values.CarIdxLapDistPct[d.CarIdx] >= 0)
        .map((d) => d.CarIdx).filter((idx) => idx !== player);
      const ahead = field.filter((idx) => gapTo(values, idx) > 0).sort((a, b) => gapTo(values, a) - gapTo(values, b)).slice(0, 3).reverse();
      const behind = field.filter((idx) => gapTo(values, idx) <= 0).sort((a, b) => gapTo(values, b) - gapTo(values, a)).slice(0, 3);
      assert.deepEqual(rows.map((row) => row.idx), [...ahead, player, ...behind], `tick ${tick}`);
      for (const { idx, cells: [position, number, name, carClass, pit, gapText] } of rows) {
        const driver = drivers.get(idx);
        assert.equal(name, driver.UserName);
        assert.equal(number, driver.CarNumber);
        assert.equal(carClass, driver.CarClassShortName);
        assert.equal(position, String(values.CarIdxPosition[idx]));
        assert.equal(pit, values.CarIdxOnPitRoad[idx] ? 'PIT' : '', `tick ${tick} car ${idx}`);
        if (idx === player) assert.equal(gapText, '');
        else assert.ok(Math.abs(Number(gapText) - gapTo(values, idx)) <= 0.051, `tick ${tick} car ${idx}: ${gapText}`);
      }
    }, { times: 6, every: 1000 });
    t.diagnostic(await screenshot(page, 'relative'));
    const standings = await openPage(browser, `${serve.url}/overlay/relative?view=standings`);
    const order = await standings.page.evaluate(() => [...document.querySelectorAll('tbody tr td.pos')].map((cell) => cell.textContent));
    assert.deepEqual(order, order.map((_, i) => String(i + 1)), 'standings in race order');
    assert.deepEqual([...errors, ...standings.errors], []);
  });

  test('fuel: the tank of the tick shown', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/fuel`);
    const read = () => ({
      level: document.querySelector('[data-var="level"]').textContent,
      bar: document.querySelector('.bar i').style.width,
    });
    await sample(page, reference, read, (shown, values, tick) => {
      assert.equal(shown.level, values.FuelLevel.toFixed(1), `tick ${tick}`);
      assert.equal(shown.bar, `${(values.FuelLevelPct * 100).toFixed(1)}%`, `tick ${tick}`);
    }, { times: 3, every: 2500 });
    t.diagnostic(await screenshot(page, 'fuel'));
    assert.deepEqual(errors, []);
  });

  test('input trace: the pedals and the wheel of the tick shown, drawn by uPlot', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/inputs`);
    // The pedals move once the first corner comes (this test runs last to
    // give the race time to get there).
    const from = reference.received.length;
    await reference.next((m) => m.type === 'frame' && m.values.Brake > 0.1, { from, timeout: 40000, what: 'the first braking' });
    const read = () => {
      const text = (name) => document.querySelector(`output[data-var="${name}"]`).textContent;
      const canvas = document.querySelector('.chart canvas');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let drawn = 0;
      let trace = 0;
      for (let i = 3; i < pixels.length; i += 4) {
        if (pixels[i] > 0) drawn += 1;
        trace = (trace * 31 + pixels[i - 1] + pixels[i - 3]) % 1000000007;
      }
      return { throttle: text('throttle'), brake: text('brake'), clutch: text('clutch'), steering: text('steering'), drawn, trace };
    };
    await sample(page, reference, read, (shown, values, tick) => {
      assert.equal(shown.throttle, percent(values.Throttle), `tick ${tick}`);
      assert.equal(shown.brake, percent(values.Brake), `tick ${tick}`);
      assert.equal(shown.clutch, percent(1 - values.Clutch), `tick ${tick}`);
      assert.equal(shown.steering, `${Math.round(values.SteeringWheelAngle * 180 / Math.PI)}°`, `tick ${tick}`);
      assert.ok(shown.drawn > 500, `the trace is drawn (${shown.drawn} pixels)`);
    }, { times: 6, every: 800 });
    t.diagnostic(await screenshot(page, 'inputs'));
    assert.deepEqual(errors, []);
  });
});

test.describe('the overlays in broker mode', () => {
  let broker;
  let browser;
  test.before(async () => {
    broker = await startMosquitto();
    browser = await launchBrowser();
  });
  test.after(async () => {
    await browser.close();
    await broker.stop();
  });

  test('the relative page follows a relay through the broker', async () => {
    const sim = startSim({ cars: 6 });
    const serve = await startServe(['--mqtt', broker.url, '--topic', 'team/car7']);
    const viewer = await mqtt.connectAsync(broker.url);
    try {
      // By default the relay sends what the overlays read (of what the
      // stand-in publishes), sorted by name as any selection.
      const relayed = new Promise((resolve) => viewer.on('message', (topic, payload) => resolve(JSON.parse(payload))));
      await viewer.subscribeAsync('team/car7/telemetry');
      const published = new Set(catalogue.map(({ name }) => name));
      assert.deepEqual(Object.keys((await relayed).values), [...OVERLAY_VARS].sort().filter((name) => published.has(name)));
      const { page, errors } = await openPage(browser, `${serve.url}/overlay/relative?broker=${encodeURIComponent(broker.wsUrl)}&topic=team/car7`);
      await page.waitForFunction(() => document.querySelectorAll('tbody tr').length >= 4);
      const names = await page.evaluate(() => [...document.querySelectorAll('td.name')].map((cell) => cell.textContent));
      assert.ok(names.every((name) => !name.startsWith('Car ')), `names from the retained session: ${names}`);
      const before = await readPage(page, () => null);
      await page.waitForFunction((tick) => Number(document.body.dataset.tick) > tick, before.tick);
      assert.deepEqual(errors, []);
    } finally {
      await viewer.endAsync();
      await serve.stop();
      await sim.stop();
    }
  });

  test('the fuel panel works out use per lap, laps left and fuel to finish', async (t) => {
    // Frames as a relay sends them: 3.2 l and then 2.8 l a lap, a stop
    // that fills the tank, and 10 laps to go.
    const publisher = await mqtt.connectAsync(broker.url);
    const serve = await startServe();
    try {
      const fuel = await browser.context.newPage();
      const pageErrors = [];
      fuel.on('pageerror', (error) => pageErrors.push(error.message));
      await fuel.goto(`${serve.url}/overlay/fuel?broker=${encodeURIComponent(broker.wsUrl)}&topic=team/fuel`);
      let tick = 0;
      const send = async (values) => {
        tick += 1;
        await publisher.publishAsync('team/fuel/telemetry', JSON.stringify({ type: 'frame', tick, values: { FuelLevelPct: values.FuelLevel / 100, SessionLapsRemainEx: 10, ...values } }));
        await fuel.waitForFunction((t) => Number(document.body.dataset.tick) === t, tick);
      };
      const text = (name) => fuel.locator(`[data-var="${name}"]`).textContent();
      // The page subscribes once connected: publish until it hears.
      for (let heard = false; !heard;) {
        await publisher.publishAsync('team/fuel/telemetry', JSON.stringify({ type: 'frame', tick: 0, values: { FuelLevel: 30, Lap: 1 } }));
        await delay(100);
        heard = await fuel.evaluate(() => document.body.dataset.tick === '0');
      }
      await send({ FuelLevel: 28, Lap: 2 });
      assert.equal(await text('last'), '–', 'no whole lap seen yet');
      await send({ FuelLevel: 24.8, Lap: 3 });
      assert.equal(await text('last'), '3.20 l');
      await send({ FuelLevel: 22, Lap: 4 });
      assert.deepEqual([await text('last'), await text('average'), await text('lapsLeft'), await text('toAdd')],
        ['2.80 l', '3.00 l', (22 / 3).toFixed(1), `+${(10 * 3 - 22).toFixed(1)} l`]);
      // A stop: fuel went in, so that lap counts for nothing.
      await send({ FuelLevel: 60, Lap: 5 });
      await send({ FuelLevel: 57, Lap: 6 });
      assert.deepEqual([await text('last'), await text('average'), await text('toAdd')], ['3.00 l', '3.00 l', 'enough']);
      t.diagnostic(await screenshot(fuel, 'fuel-laps'));
      assert.deepEqual(pageErrors, []);
    } finally {
      await publisher.endAsync();
      await serve.stop();
    }
  });
});

test('every page is one manifest entry: its route, its module, its variables; the relay\'s default is their union', () => {
  const modules = fs.readdirSync(PAGES).filter((name) => name.endsWith('.js') && name !== 'connection.js').sort();
  assert.deepEqual(Object.values(OVERLAYS).map(({ file }) => file).sort(), modules, 'one entry for each page module');
  const read = [];
  for (const [name, { file, title, vars }] of Object.entries(OVERLAYS)) {
    const source = fs.readFileSync(path.join(PAGES, file), 'utf8');
    const list = /^const VARS = \[([^\]]*)\];$/m.exec(source);
    assert.ok(list, `${file} has its VARS`);
    const names = [...list[1].matchAll(/'([A-Za-z0-9_]+)'/g)].map((match) => match[1]);
    assert.deepEqual(names, vars, `${file}: the manifest's variables are the page's`);
    read.push(...names);
    // The server routes the page and serves its module.
    const page = lookup(`/overlay/${name}`);
    assert.ok(page?.html && page.body.includes(`<script type="module" src="/overlay/${name}.js">`), `/overlay/${name}`);
    assert.ok(page.body.includes(`<title>${title}</title>`), `/overlay/${name}: ${title}`);
    assert.equal(lookup(`/overlay/${name}.js`)?.body.toString(), source, `/overlay/${name}.js`);
    assert.ok(lookup('/').body.includes(`<a href="/overlay/${name}">`), `the index links ${name}`);
  }
  assert.deepEqual([...OVERLAY_VARS].sort(), [...new Set(read)].sort());
});
