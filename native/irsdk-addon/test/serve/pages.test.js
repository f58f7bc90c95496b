'use strict';
// The overlays in a real headless Chromium (Debian's chromium driven by
// playwright-core), against a two-class stand-in race through irsdk-serve,
// and through a mosquitto broker in broker mode. Each page must show what
// the stand-in published, or the server's race state said, for the tick
// the page says it shows, and change as the race goes on; the standings'
// gaps and order are checked against the simulator's own CarIdxF2Time and
// CarIdxPosition. A screenshot of each goes to test/serve/output/ (and to
// docs/ with IRSDK_SCREENSHOTS_TO_DOCS=1), its scene checked transparent
// around the panel.

/* global document, window, Image, DOMPoint, getComputedStyle -- the functions given to page.evaluate run in the page */

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const mqtt = require('mqtt');

const { OVERLAYS, OVERLAY_VARS } = require('../../lib/serve/overlays');
const { lookup, SHARED } = require('../../lib/serve/static-files');
const { catalogue } = require('../../lib/sim/catalogue');
const { flagNames, SESSION_FLAGS } = require('../../lib/session-flags');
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

// The pixels of a PNG with any alpha inside `box` (the panel, and its
// shadow around it) and outside it, counted by the browser's own decoder.
async function opaquePixels(browser, png, box) {
  const page = await browser.context.newPage();
  try {
    await page.setContent('<canvas></canvas>');
    return await page.evaluate(async ({ data, box: { x, y, width, height } }) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.querySelector('canvas');
      Object.assign(canvas, { width: image.width, height: image.height });
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const counts = { width: image.width, height: image.height, inside: 0, outside: 0 };
      const margin = 24;
      for (let i = 0; i < pixels.length; i += 4) {
        if (pixels[i + 3] === 0) continue;
        const px = (i / 4) % image.width;
        const py = Math.floor(i / 4 / image.width);
        const within = px >= x - margin && px < x + width + margin && py >= y - margin && py < y + height + margin;
        counts[within ? 'inside' : 'outside'] += 1;
      }
      return counts;
    }, { data: png.toString('base64'), box });
  } finally {
    await page.close();
  }
}

// The page's scene at 1920x1080 on a transparent background: nothing
// drawn but the panel. The panel's own picture is kept (and goes to docs/).
async function screenshot(browser, page, name) {
  fs.mkdirSync(OUTPUT, { recursive: true });
  const scene = await page.screenshot({ omitBackground: true, path: path.join(OUTPUT, `scene-${name}.png`) });
  const box = await page.locator('.panel').boundingBox();
  const counts = await opaquePixels(browser, scene, box);
  assert.deepEqual([counts.width, counts.height], [1920, 1080], `${name}: the scene is 1920x1080`);
  assert.equal(counts.outside, 0, `${name}: the background is transparent`);
  assert.ok(counts.inside > 1000, `${name}: the panel is drawn (${counts.inside} pixels)`);
  const file = path.join(OUTPUT, `overlay-${name}.png`);
  await page.locator('.panel').screenshot({ path: file, omitBackground: true });
  if (process.env.IRSDK_SCREENSHOTS_TO_DOCS === '1') fs.copyFileSync(file, path.join(DOCS, `overlay-${name}.png`));
  return file;
}

// What the page shows, read in one go with the tick it says it shows.
const readPage = (page, read) => page.evaluate(`(() => ({ tick: Number(document.body.dataset.tick), shown: (${read})() }))()`);

// The stand-in's frame of `tick` and the server's race state of it (null
// when the server made none at that tick), as the reference client got them.
async function stateAt(reference, tick) {
  const frame = await reference.next((m) => m.type === 'frame' && m.tick === tick, { what: `the stand-in's frame ${tick}` });
  const race = reference.received.find((m) => m.type === 'race' && m.tick === tick) ?? null;
  return { values: frame.values, race };
}

// Reads the page `times` times, a while apart, each with the stand-in's
// frame of that tick and the race state; checks each with `check` and
// returns the readings.
async function sample(page, reference, read, check, { times = 4, every = 600 } = {}) {
  const readings = [];
  for (let i = 0; i < times; i++) {
    await delay(every);
    const { tick, shown } = await readPage(page, read);
    const { values, race } = await stateAt(reference, tick);
    check(shown, values, tick, race);
    readings.push(shown);
  }
  const distinct = new Set(readings.map((shown) => JSON.stringify(shown)));
  assert.ok(distinct.size > 1, `the page changed over time: ${[...distinct].join(' ')}`);
  return readings;
}

const percent = (value) => `${Math.round(value * 100)}%`;
const gearName = (gear) => (gear < 0 ? 'R' : gear === 0 ? 'N' : String(gear));

// The rows of a timing page: each row's car and its cells by their class.
const readTable = () => [...document.querySelectorAll('tbody tr')].map((row) => ({
  idx: Number(row.dataset.carIdx),
  player: row.classList.contains('player'),
  cells: Object.fromEntries([...row.children].map((cell) => [cell.className, cell.textContent])),
}));

// Keeps, in the page, what it showed at each tick it showed: the page's
// own reading `read` each time its data-tick changes.
async function recordTicks(page, read) {
  await page.evaluate(`(() => {
    const read = ${read};
    window.shownAt = [];
    new MutationObserver(() => window.shownAt.push({ tick: Number(document.body.dataset.tick), shown: read() }))
      .observe(document.body, { attributes: true, attributeFilter: ['data-tick'] });
  })()`);
}

// The variables the reference client reads besides those of the pages.
const REFERENCE_VARS = ['CarIdxF2Time', 'CarIdxPosition', 'CarIdxOnPitRoad', 'SessionFlags', 'FuelLevel', 'CarLeftRight'];
// CarLeftRight as cars [left, right].
const SIDES = { 1: [0, 0], 2: [1, 0], 3: [0, 1], 4: [1, 1], 5: [2, 0], 6: [0, 2] };
// The flags the stand-in flies, the most pressing first: the one shown.
const FLAG_ORDER = ['checkered', 'cautionWaving', 'caution', 'yellowWaving', 'yellow', 'white', 'green'];

test.describe('the overlays against a two-class stand-in race', () => {
  let sim;
  let serve;
  let browser;
  let reference;
  let session;
  let drivers;
  let player;
  let early;
  test.before(async () => {
    sim = startSim({ cars: 16, args: ['--classes', '2'] });
    serve = await startServe();
    browser = await launchBrowser();
    // Every variable at every frame and the race state, to look up what
    // each page shows.
    reference = openClient(`${serve.wsUrl}/telemetry?race=1&vars=${[...new Set([...OVERLAY_VARS, ...REFERENCE_VARS])].join(',')}`);
    session = (await reference.next((m) => m.type === 'session')).info;
    drivers = new Map(session.DriverInfo.Drivers.map((driver) => [driver.CarIdx, driver]));
    player = session.DriverInfo.DriverCarIdx;
    // The flags and the spotter from the grid on: the start lights and
    // the cars beside the player there.
    early = {
      flags: await openPage(browser, `${serve.url}/overlay/flags`),
      radar: await openPage(browser, `${serve.url}/overlay/radar`),
    };
    await recordTicks(early.flags.page, `() => ({
      flag: document.querySelector('[data-var="flag"]').dataset.flag,
      words: document.querySelector('[data-var="flag"]').textContent,
      start: document.querySelector('.lights').hidden ? null : document.querySelector('.lights').dataset.start,
    })`);
    await recordTicks(early.radar.page, `() => ({
      left: Number(document.querySelector('.field').dataset.left),
      right: Number(document.querySelector('.field').dataset.right),
      words: document.querySelector('[data-var="spotter"]').textContent,
    })`);
    // Off the grid, so that pedals and speeds move.
    await reference.next((m) => m.type === 'frame' && m.values.Speed > 5, { timeout: 20000, what: 'the race to start' });
  });
  test.after(async () => {
    reference.close();
    await browser.close();
    await serve.stop();
    await sim.stop();
  });

  test('the race has two classes', () => {
    const classes = new Set(session.DriverInfo.Drivers.filter((d) => !d.CarIsPaceCar).map((d) => d.CarClassShortName));
    assert.equal(classes.size, 2, [...classes].join(','));
  });

  test('tachometer: gear, speed, engine speed and shift lights of the tick shown; mph on request', async (t) => {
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
      assert.equal(shown.unit, 'km/h', 'the simulator\'s DisplayUnits: metric');
      assert.equal(shown.rpm, String(Math.round(values.RPM)), `tick ${tick}`);
      // The lights fill between the car's first light and its shift point.
      if (values.RPM <= first) assert.equal(shown.lit, 0, `tick ${tick}`);
      else if (values.RPM >= shift) assert.ok(shown.lit === 8 && shown.shift, `tick ${tick}`);
      else assert.ok(shown.lit <= 8 && !shown.shift, `tick ${tick}`);
    });
    t.diagnostic(await screenshot(browser, page, 'tachometer'));
    const imperial = await openPage(browser, `${serve.url}/overlay/tachometer?units=imperial`);
    await sample(imperial.page, reference, read, (shown, values, tick) => {
      assert.equal(shown.unit, 'mph');
      assert.equal(shown.speed, String(Math.round(values.Speed * 2.23694)), `tick ${tick}`);
    }, { times: 2, every: 1500 });
    await imperial.page.close();
    assert.deepEqual([...errors, ...imperial.errors], []);
  });

  test('standings: race order by CarIdxPosition, gaps and intervals from CarIdxF2Time, classes, pit marks', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/standings`);
    const gapPattern = /^\+(\d+\.\d|\d+ L)$/;
    await sample(page, reference, readTable, (rows, values, tick, race) => {
      assert.ok(race, `tick ${tick} is one of the server's race states`);
      const order = [...drivers.keys()].filter((idx) => values.CarIdxPosition[idx] > 0)
        .sort((a, b) => values.CarIdxPosition[a] - values.CarIdxPosition[b]);
      assert.deepEqual(rows.map((row) => row.idx), order.slice(0, 12), `tick ${tick}: race order, twelve rows`);
      const f2 = values.CarIdxF2Time;
      const leader = order[0];
      rows.forEach(({ idx, cells }, i) => {
        const driver = drivers.get(idx);
        const model = race.standings.find((row) => row.carIdx === idx);
        assert.deepEqual(Object.keys(cells), ['position', 'number', 'name', 'class', 'gap', 'interval', 'pit']);
        assert.equal(cells.position, String(values.CarIdxPosition[idx]));
        assert.equal(cells.number, `#${driver.CarNumber}`);
        assert.equal(cells.name, driver.UserName);
        assert.equal(cells.class, driver.CarClassShortName);
        assert.equal(cells.pit, values.CarIdxOnPitRoad[idx] ? 'PIT' : '', `tick ${tick} car ${idx}`);
        if (i === 0) {
          assert.equal(cells.gap, 'Leader');
          assert.equal(cells.interval, '');
          return;
        }
        for (const [cell, ahead, gap] of [[cells.gap, leader, model.gap], [cells.interval, order[i - 1], model.interval]]) {
          assert.match(cell, gapPattern, `tick ${tick} car ${idx}`);
          if (gap.laps >= 1) assert.equal(cell, `+${gap.laps} L`, `tick ${tick} car ${idx}`);
          else assert.ok(Math.abs(Number(cell) - Math.max(0, f2[idx] - f2[ahead])) <= 0.051, `tick ${tick} car ${idx}: ${cell} against ${f2[idx] - f2[ahead]}`);
        }
      });
    }, { times: 5, every: 1000 });
    t.diagnostic(await screenshot(browser, page, 'standings'));
    // The rows and columns the URL asks for, in its order; the relative's
    // old address for the standings comes here.
    const chosen = await openPage(browser, `${serve.url}/overlay/standings?rows=5&columns=name,gap,bogus,position`);
    const rows = await chosen.page.evaluate(readTable);
    assert.equal(rows.length, 5);
    for (const row of rows) assert.deepEqual(Object.keys(row.cells), ['name', 'gap', 'position']);
    const old = await openPage(browser, `${serve.url}/overlay/relative?view=standings&rows=3`);
    assert.equal(new URL(old.page.url()).pathname, '/overlay/standings');
    assert.equal((await old.page.evaluate(readTable)).length, 3);
    await chosen.page.close();
    await old.page.close();
    assert.deepEqual([...errors, ...chosen.errors, ...old.errors], []);
  });

  test('relative: the cars around the player from the race model, ahead at the top, never -0.0', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/relative`);
    await sample(page, reference, readTable, (rows, values, tick, race) => {
      assert.ok(race, `tick ${tick} is one of the server's race states`);
      const at = race.relative.findIndex((row) => row.player);
      const expected = race.relative.slice(Math.max(0, at - 3), at + 4);
      assert.deepEqual(rows.map((row) => row.idx), expected.map((row) => row.carIdx), `tick ${tick}`);
      assert.equal(rows.filter((row) => row.player).map((row) => row.idx)[0], player);
      for (const [i, { idx, cells }] of rows.entries()) {
        const { seconds } = expected[i];
        assert.deepEqual(Object.keys(cells), ['position', 'number', 'name', 'class', 'pit', 'gap']);
        assert.equal(cells.name, drivers.get(idx).UserName);
        if (idx === player) assert.equal(cells.gap, '');
        else {
          assert.match(cells.gap, /^([+-]\d+\.\d|0\.0)$/, `tick ${tick} car ${idx}`);
          assert.ok(Math.abs(Number(cells.gap) - seconds) <= 0.051, `tick ${tick} car ${idx}: ${cells.gap} against ${seconds}`);
        }
      }
    }, { times: 5, every: 1000 });
    t.diagnostic(await screenshot(browser, page, 'relative'));
    assert.deepEqual(errors, []);
  });

  test('fuel: the stint of the race model, estimated before the first whole lap, in litres or gallons', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/fuel`);
    const read = () => Object.fromEntries([...document.querySelectorAll('[data-var]')].map((el) => [el.dataset.var, el.textContent]));
    await sample(page, reference, read, (shown, values, tick, race) => {
      const { stint } = race;
      assert.equal(shown.level, stint.fuelLevel.toFixed(1), `tick ${tick}`);
      assert.ok(Math.abs(stint.fuelLevel - values.FuelLevel) < 1e-6);
      assert.equal(shown.unit, 'l');
      // Not blank for the first lap: the estimate, marked.
      assert.ok(stint.fuelPerLap !== null, `tick ${tick}: a use per lap`);
      assert.equal(shown.average, `${stint.estimated ? '~' : ''}${stint.fuelPerLap.toFixed(2)} l`, `tick ${tick}`);
      assert.equal(shown.lapsLeft, stint.lapsOfFuel.toFixed(1), `tick ${tick}`);
    }, { times: 3, every: 1500 });
    t.diagnostic(await screenshot(browser, page, 'fuel'));
    const gallons = await openPage(browser, `${serve.url}/overlay/fuel?units=imperial`);
    await sample(gallons.page, reference, read, (shown, values, tick, race) => {
      assert.equal(shown.unit, 'gal');
      assert.equal(shown.level, (race.stint.fuelLevel / 3.785411784).toFixed(1), `tick ${tick}`);
    }, { times: 2, every: 1500 });
    await gallons.page.close();
    assert.deepEqual([...errors, ...gallons.errors], []);
  });

  test('flags: the flag flown and the start lights, from the grid to the green', async (t) => {
    const { page, errors } = early.flags;
    const shown = await page.evaluate(() => window.shownAt);
    assert.ok(shown.length >= 3, `${shown.length} states shown`);
    for (const { tick, shown: { flag, start } } of shown) {
      const { values } = await stateAt(reference, tick);
      const bits = values.SessionFlags >>> 0;
      const flying = flagNames(bits);
      assert.equal(flag, FLAG_ORDER.find((name) => flying.includes(name)) ?? '', `tick ${tick}: ${flying}`);
      const lights = (bits & SESSION_FLAGS.startGo) ? 'go' : (bits & SESSION_FLAGS.startSet) ? 'set' : (bits & SESSION_FLAGS.startReady) ? 'ready' : null;
      assert.equal(start, lights, `tick ${tick}: ${flying}`);
    }
    const seen = new Set(shown.map(({ shown: { start } }) => start));
    assert.ok(seen.has('ready') && seen.has('go') && seen.has(null), `the lights at ready, at go and then hidden: ${[...seen]}`);
    assert.equal(shown.at(-1).shown.words, 'Green');
    t.diagnostic(await screenshot(browser, page, 'flags'));
    assert.deepEqual(errors, []);
  });

  test('spotter radar: the cars beside the player that CarLeftRight says, from the grid on', async (t) => {
    const { page, errors } = early.radar;
    const shown = await page.evaluate(() => window.shownAt);
    assert.ok(shown.length >= 20, `${shown.length} frames shown`);
    for (const { tick, shown: { left, right } } of shown) {
      const { values } = await stateAt(reference, tick);
      assert.deepEqual([left, right], SIDES[values.CarLeftRight] ?? [0, 0], `tick ${tick}: CarLeftRight ${values.CarLeftRight}`);
    }
    assert.ok(shown.some(({ shown: { left, right } }) => left + right > 0), 'a car beside the player at some point');
    assert.ok(shown.some(({ shown: { words } }) => words === 'Clear'), 'clear at some point');
    t.diagnostic(await screenshot(browser, page, 'radar'));
    assert.deepEqual(errors, []);
  });

  test('input trace: the pedals and the wheel of the tick shown, drawn by uPlot', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/inputs`);
    // The pedals move once the first corner comes.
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
    t.diagnostic(await screenshot(browser, page, 'inputs'));
    assert.deepEqual(errors, []);
  });

  test('track map: learned from the player\'s first lap, every car on it at its part of the lap; a reload keeps the map and the stint', async (t) => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/map`);
    const learned = await reference.next((m) => m.type === 'race' && m.map !== null, { timeout: 150000, what: 'the map learned' });
    assert.equal(learned.map.points.length, 240);
    await page.waitForFunction(() => document.body.classList.contains('learned'));
    const read = () => {
      const outline = document.querySelector('.outline');
      return [...document.querySelectorAll('circle.car')].filter((dot) => dot.style.display !== 'none').map((dot) => ({
        idx: Number(dot.dataset.carIdx),
        part: Number(dot.dataset.part),
        player: dot.classList.contains('player'),
        onPath: outline.isPointInStroke(new DOMPoint(Number(dot.getAttribute('cx')), Number(dot.getAttribute('cy')))),
      }));
    };
    await sample(page, reference, read, (dots, values, tick) => {
      const inWorld = [...drivers.keys()].filter((idx) => values.CarIdxLapDistPct[idx] >= 0 && values.CarIdxPosition[idx] > 0);
      assert.deepEqual(dots.map((dot) => dot.idx).sort((a, b) => a - b), inWorld.sort((a, b) => a - b), `tick ${tick}: every car`);
      for (const dot of dots) {
        assert.ok(Math.abs(dot.part - values.CarIdxLapDistPct[dot.idx]) < 1e-4, `tick ${tick} car ${dot.idx}`);
        assert.ok(dot.onPath, `tick ${tick} car ${dot.idx} is on the path`);
        assert.equal(dot.player, dot.idx === player);
      }
    }, { times: 3, every: 800 });
    t.diagnostic(await screenshot(browser, page, 'map'));

    // A reload mid-race: the map and the stint's laps at once, from the
    // server, not after another lap.
    const fuel = await openPage(browser, `${serve.url}/overlay/fuel`);
    await fuel.page.waitForFunction(() => Number(document.body.dataset.laps) >= 1, null, { timeout: 30000 });
    const path = await page.locator('.path').getAttribute('d');
    for (const reloaded of [page, fuel.page]) await reloaded.reload();
    await page.waitForFunction((d) => document.querySelector('.path').getAttribute('d') === d, path, { timeout: 2000 });
    const laps = await fuel.page.evaluate(() => Number(document.body.dataset.laps));
    await fuel.page.waitForFunction(() => document.body.dataset.laps !== undefined, null, { timeout: 2000 });
    const after = await fuel.page.evaluate(() => Number(document.body.dataset.laps));
    assert.ok(after >= 1 && after >= laps, `the stint's ${after} laps kept over the reload`);
    await fuel.page.close();
    assert.deepEqual([...errors, ...fuel.errors], []);
  });

  test('delta bar: the simulator\'s delta to the chosen reference, a dash while it is not valid', async (t) => {
    // After the map test, the player has a lap: the deltas are valid.
    const cases = [['', 'LapDeltaToBestLap', 'Best lap'], ['?ref=sessionOptimal', 'LapDeltaToSessionOptimalLap', 'Session optimal']];
    for (const [query, variable, label] of cases) {
      const { page, errors } = await openPage(browser, `${serve.url}/overlay/delta${query}`);
      assert.equal(await page.locator('.label').textContent(), `Delta · ${label}`);
      const read = () => document.querySelector('[data-var="delta"]').textContent;
      const readings = await sample(page, reference, read, (shown, values, tick) => {
        if (!values[`${variable}_OK`]) return assert.equal(shown, '–', `tick ${tick}`);
        const hundredths = Math.round(values[variable] * 100);
        const expected = hundredths === 0 ? '0.00' : `${hundredths > 0 ? '+' : '-'}${(Math.abs(hundredths) / 100).toFixed(2)}`;
        return assert.equal(shown, expected, `tick ${tick}`);
      }, { times: 4, every: 700 });
      assert.ok(readings.some((text) => text !== '–'), `${variable} valid at some point: ${readings}`);
      if (query === '') t.diagnostic(await screenshot(browser, page, 'delta'));
      await page.close();
      assert.deepEqual(errors, []);
    }
  });

  test('the timing pages\' texts: gaps never "+-", laps down as "+1 L", the relative never "-0.0"', async () => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/standings`);
    const cases = {
      gapText: [
        [{ seconds: 1.46, laps: 0 }, '+1.5'],
        [{ seconds: 0.04, laps: 0 }, '+0.0'],
        // A car a hair ahead of the one it follows (the two timings' steps).
        [{ seconds: -0.2, laps: 0 }, '+0.0'],
        [{ seconds: 95.2, laps: 1 }, '+1 L'],
        [{ seconds: 300, laps: 3 }, '+3 L'],
        [null, ''],
      ],
      relativeText: [[1.46, '+1.5'], [-1.46, '-1.5'], [-0.04, '0.0'], [0.04, '0.0'], [-0, '0.0'], [-0.06, '-0.1']],
      lapText: [[86.512, '1:26.512'], [59.9996, '1:00.000'], [45.1, '45.100'], [-1, ''], [0, ''], [null, '']],
    };
    const shown = await page.evaluate(async (table) => {
      const timing = await import('/overlay/timing.js');
      return Object.fromEntries(Object.entries(table).map(([name, rows]) => [name, rows.map(([value]) => timing[name](value))]));
    }, cases);
    for (const [name, rows] of Object.entries(cases)) {
      rows.forEach(([value, text], i) => assert.equal(shown[name][i], text, `${name}(${JSON.stringify(value)})`));
    }
    await page.close();
    assert.deepEqual(errors, []);
  });

  test('scale, theme and hideWhenDisconnected from the URL', async () => {
    const { page, errors } = await openPage(browser, `${serve.url}/overlay/flags?scale=1.5&theme=light&hideWhenDisconnected=1`);
    const look = await page.evaluate(() => {
      const panel = document.querySelector('.panel');
      return { transform: getComputedStyle(panel).transform, theme: document.body.className, background: getComputedStyle(panel).backgroundColor };
    });
    assert.equal(look.transform, 'matrix(1.5, 0, 0, 1.5, 0, 0)');
    assert.match(look.theme, /\btheme-light\b/);
    assert.match(look.theme, /\bhide-offline\b/);
    assert.equal(look.background, 'rgba(246, 247, 250, 0.9)');
    // Offline, the panel is gone rather than dimmed.
    await page.evaluate(() => document.body.classList.add('offline'));
    await page.waitForFunction(() => getComputedStyle(document.querySelector('.panel')).opacity === '0');
    await page.close();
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

  test('the relative page follows a relay\'s race state through the broker', async () => {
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
      assert.ok(names.every((name) => !name.startsWith('Car ')), `names from the race state: ${names}`);
      const before = await readPage(page, () => null);
      await page.waitForFunction((tick) => Number(document.body.dataset.tick) > tick, before.tick);
      assert.deepEqual(errors, []);
    } finally {
      await viewer.endAsync();
      await serve.stop();
      await sim.stop();
    }
  });

  test('the fuel panel shows the stint it is sent: estimate, laps, fuel to add, litres or gallons', async (t) => {
    // Race states as a relay publishes them, each with the stint of one
    // moment of a race.
    const publisher = await mqtt.connectAsync(broker.url);
    const serve = await startServe();
    const stint = (fields) => ({
      carIdx: 0, lapsInStint: 0, onPitRoad: false, fuelLevel: 30, fuelUsedLastLap: null, fuelPerLap: null, estimated: false,
      lapsOfFuel: null, lapsRemaining: 10, fuelToFinish: null, fuelToAdd: null, history: [], ...fields,
    });
    const cases = [
      ['no estimate yet', 'metric', stint({}), { level: '30.0', unit: 'l', last: '–', average: '–', lapsLeft: '–', toAdd: '–' }],
      ['estimated in the first lap', 'metric', stint({ fuelLevel: 29.5, fuelPerLap: 3.1, estimated: true, lapsOfFuel: 29.5 / 3.1, fuelToAdd: 1.5 }),
        { level: '29.5', last: '–', average: '~3.10 l', lapsLeft: (29.5 / 3.1).toFixed(1), toAdd: '+1.5 l' }],
      ['whole laps', 'metric', stint({ fuelLevel: 22, fuelUsedLastLap: 2.8, fuelPerLap: 3, lapsOfFuel: 22 / 3, fuelToAdd: 8, history: [{}, {}] }),
        { last: '2.80 l', average: '3.00 l', lapsLeft: (22 / 3).toFixed(1), toAdd: '+8.0 l' }],
      ['enough to finish', 'metric', stint({ fuelLevel: 57, fuelUsedLastLap: 3, fuelPerLap: 3, lapsOfFuel: 19, fuelToAdd: 0 }), { toAdd: 'enough' }],
      ['in gallons by DisplayUnits', 'imperial', stint({ fuelLevel: 37.854, fuelUsedLastLap: 3.7854, fuelPerLap: 3.7854, lapsOfFuel: 10, fuelToAdd: 7.5708 }),
        { level: '10.0', unit: 'gal', last: '1.00 gal', average: '1.00 gal', toAdd: '+2.0 gal' }],
    ];
    try {
      const fuel = await browser.context.newPage();
      const pageErrors = [];
      fuel.on('pageerror', (error) => pageErrors.push(error.message));
      await fuel.goto(`${serve.url}/overlay/fuel?broker=${encodeURIComponent(broker.wsUrl)}&topic=team/fuel`);
      const send = (tick, units, fields) => publisher.publishAsync('team/fuel/race', JSON.stringify({ type: 'race', tick, units, stint: fields }));
      // The page subscribes once connected: publish until it hears.
      for (let heard = false; !heard;) {
        await send(0, 'metric', stint({}));
        await delay(100);
        heard = await fuel.evaluate(() => document.body.dataset.tick === '0');
      }
      for (const [i, [what, units, fields, expected]] of cases.entries()) {
        await send(i + 1, units, fields);
        await fuel.waitForFunction((tick) => Number(document.body.dataset.tick) === tick, i + 1);
        const shown = await fuel.evaluate(() => Object.fromEntries([...document.querySelectorAll('[data-var]')].map((el) => [el.dataset.var, el.textContent])));
        for (const [name, text] of Object.entries(expected)) assert.equal(shown[name], text, `${what}: ${name}`);
        if (what === 'whole laps') t.diagnostic(await screenshot(browser, fuel, 'fuel-laps'));
      }
      assert.deepEqual(pageErrors, []);
    } finally {
      await publisher.endAsync();
      await serve.stop();
    }
  });
});

test('every page is one manifest entry: its route, its module, its variables; the relay\'s default is their union', () => {
  const modules = fs.readdirSync(PAGES).filter((name) => name.endsWith('.js') && !SHARED.includes(name)).sort();
  assert.deepEqual(Object.values(OVERLAYS).map(({ file }) => file).sort(), modules, 'one entry for each page module');
  const read = [];
  for (const [name, { file, title, vars, race }] of Object.entries(OVERLAYS)) {
    const source = fs.readFileSync(path.join(PAGES, file), 'utf8');
    assert.equal(/^ {2}race: true,$/m.test(source), race, `${file}: the manifest says whether it reads the race state`);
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
