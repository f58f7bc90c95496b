// The overlays' one way in: the frame, session, status and race messages
// of the server that served the page (its /telemetry endpoint), or of an
// MQTT broker that a relay publishes to, and the options every page takes
// from its URL. The page's own URL says which:
//   ?token=T                        the server's access token, when it has one
//   ?broker=wss://host:8884&topic=team/car42[&username=U&password=P]
//   ?scale=1.5&units=imperial&theme=light&hideWhenDisconnected=1
// Both reconnect on their own; `onStatus` hears connected: false while the
// link is down, so a page dims (or hides) instead of showing old values as
// live.

const params = new URLSearchParams(location.search);

const THEMES = ['dark', 'light'];
const UNITS = ['metric', 'imperial'];

// A URL option: its value if `accept` takes it, else the default.
function option(name, fallback, accept) {
  const value = params.get(name);
  return value !== null && accept(value) ? value : fallback;
}

const isScale = (text) => Number(text) >= 0.25 && Number(text) <= 4;
const yes = (text) => ['1', 'true', 'yes', ''].includes(text);

// The options every page takes, read once.
export const options = Object.freeze({
  scale: Number(option('scale', '1', isScale)),
  // null: the simulator's DisplayUnits decides.
  units: option('units', null, (text) => UNITS.includes(text)),
  theme: option('theme', 'dark', (text) => THEMES.includes(text)),
  hideWhenDisconnected: params.has('hideWhenDisconnected') && yes(params.get('hideWhenDisconnected')),
});

// A whole-number URL option from 1 to `max`, or `fallback`.
export const countOption = (name, fallback, max) =>
  Number(option(name, String(fallback), (text) => Number.isInteger(Number(text)) && Number(text) >= 1 && Number(text) <= max));

// A comma list URL option of names `known` takes, in the order given;
// `fallback` when it names none of them.
export function listOption(name, fallback, known) {
  const chosen = (params.get(name) ?? '').split(',').map((item) => item.trim()).filter((item) => known.includes(item));
  return chosen.length > 0 ? [...new Set(chosen)] : fallback;
}

export const textOption = option;

// The page's one panel, made from `html` and styled by the options.
export function mountPanel(html) {
  document.body.innerHTML = `<div class="panel">${html}</div>`;
  document.body.classList.add(`theme-${options.theme}`);
  if (options.hideWhenDisconnected) document.body.classList.add('hide-offline');
  const panel = document.body.firstElementChild;
  if (options.scale !== 1) panel.style.setProperty('--scale', String(options.scale));
  return panel;
}

// 'metric' or 'imperial': the page's option, else the simulator's
// DisplayUnits (1 metric, 0 imperial), else metric.
export function unitsFor(displayUnits) {
  if (options.units !== null) return options.units;
  return displayUnits === 0 || displayUnits === 'imperial' ? 'imperial' : 'metric';
}

// vars: the frame variables the page reads ([] for none); hz: their rate;
// race: whether the page reads the server's race state.
export function connect({ vars, hz, race = false, onFrame = () => {}, onSession = () => {}, onStatus = () => {}, onRace = () => {} }) {
  const handle = (message) => {
    if (message.type === 'frame') onFrame(message);
    else if (message.type === 'session') onSession(message);
    else if (message.type === 'status') onStatus(message);
    else if (message.type === 'race' && race) onRace(message);
  };
  const broker = params.get('broker');
  if (broker) return connectBroker(broker, handle, onStatus);
  return connectServer({ vars, hz, race }, handle, onStatus);
}

function connectServer({ vars, hz, race }, handle, onStatus) {
  const url = new URL('/telemetry', location.href);
  url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
  if (vars.length > 0) {
    url.searchParams.set('vars', vars.join(','));
    if (hz) url.searchParams.set('hz', String(hz));
  }
  if (race) url.searchParams.set('race', vars.length > 0 ? '1' : 'only');
  if (params.has('token')) url.searchParams.set('token', params.get('token'));
  let delay = 500;
  const open = () => {
    const socket = new WebSocket(url);
    socket.onopen = () => { delay = 500; };
    socket.onmessage = (event) => handle(JSON.parse(event.data));
    socket.onclose = () => {
      onStatus({ type: 'status', connected: false });
      setTimeout(open, delay);
      delay = Math.min(delay * 2, 5000);
    };
  };
  open();
}

async function connectBroker(broker, handle, onStatus) {
  const topic = params.get('topic');
  if (!topic) throw new Error('broker mode needs ?topic=, the relay\'s topic prefix');
  const { default: mqtt } = await import('/vendor/mqtt.esm.js');
  const client = mqtt.connect(broker, {
    username: params.get('username') ?? undefined,
    password: params.get('password') ?? undefined,
    reconnectPeriod: 2000,
    // Plain timers: the library's default runs them in a worker made from
    // a blob, which the pages' content policy does not allow.
    timerVariant: 'native',
  });
  client.on('connect', () => client.subscribe(`${topic}/+`));
  client.on('offline', () => onStatus({ type: 'status', connected: false }));
  client.on('message', (_topic, payload) => {
    try {
      handle(JSON.parse(new TextDecoder().decode(payload)));
    } catch {
      // Not one of the relay's messages.
    }
  });
}

// Connects a panel that draws one thing, the race state (race: true) or
// each frame's values, with render(state or values), and shows the page's
// connection state as it goes.
export function connectPanel({ vars, hz, race = false, render, onSession }) {
  const shown = (tick) => showState(document.body, { tick });
  connect({
    vars,
    hz,
    race,
    onSession,
    ...(race
      ? { onRace: (state) => { render(state); shown(state.tick); } }
      : { onFrame: ({ tick, values }) => { render(values); shown(tick); } }),
    onStatus: ({ connected }) => showState(document.body, { connected }),
  });
}

// Session helpers the overlays share.
export const driverList = (info) => info?.DriverInfo?.Drivers ?? [];

// Marks the page with the tick it shows and whether it is live, for the
// eye (dimmed or hidden when not) and for tests.
export function showState(root, { tick, connected }) {
  if (tick !== undefined) root.dataset.tick = String(tick);
  if (connected !== undefined) root.classList.toggle('offline', !connected);
}
