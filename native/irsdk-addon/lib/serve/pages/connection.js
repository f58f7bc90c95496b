// The overlays' one way in: the frame, session and status messages of the
// server that served the page (its /telemetry endpoint), or of an MQTT
// broker that a relay publishes to. The page's own URL says which:
//   ?token=T                        the server's access token, when it has one
//   ?broker=wss://host:8884&topic=team/car42[&username=U&password=P]
// Both reconnect on their own; `onStatus` hears connected: false while the
// link is down, so a page dims instead of showing old values as live.

const params = new URLSearchParams(location.search);

export function connect({ vars, hz, onFrame, onSession = () => {}, onStatus = () => {} }) {
  const handle = (message) => {
    if (message.type === 'frame') onFrame(message);
    else if (message.type === 'session') onSession(message);
    else if (message.type === 'status') onStatus(message);
  };
  const broker = params.get('broker');
  if (broker) return connectBroker(broker, handle, onStatus);
  return connectServer({ vars, hz }, handle, onStatus);
}

function connectServer({ vars, hz }, handle, onStatus) {
  const url = new URL('/telemetry', location.href);
  url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
  url.searchParams.set('vars', vars.join(','));
  if (hz) url.searchParams.set('hz', String(hz));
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

// Session helpers the overlays share.
export const driverList = (info) => info?.DriverInfo?.Drivers ?? [];
export const playerCarIdx = (info, values) => values.PlayerCarIdx ?? info?.DriverInfo?.DriverCarIdx;

// Marks the page with the tick it shows and whether it is live, for the
// eye (dimmed when not) and for tests.
export function showState(root, { tick, connected }) {
  if (tick !== undefined) root.dataset.tick = String(tick);
  if (connected !== undefined) root.classList.toggle('offline', !connected);
}
