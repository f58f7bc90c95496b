'use strict';
// The JSON text messages of the telemetry endpoint and the relay: the
// frames, session and status messages we send, and the one kind of message
// a client may send us (a command), checked field by field.

const MAX_NAME = 64;
const MAX_ARGS = 8;
const MAX_TEXT = 256;

// A frame message around values already turned into JSON, so that clients
// with the same selection share one stringify per frame. `skipped` counts
// the frames this client missed to back-pressure since its last one.
function frameMessage(tick, valuesJson, skipped = 0) {
  const missed = skipped > 0 ? `,"skipped":${skipped}` : '';
  return `{"type":"frame","tick":${tick}${missed},"values":${valuesJson}}`;
}

const statusMessage = (connected) => JSON.stringify({ type: 'status', connected });

function errorMessage(message, id) {
  return JSON.stringify(id === undefined ? { type: 'error', message } : { type: 'error', id, message });
}

function resultMessage(id, { success, message }) {
  const result = { type: 'result', success: success === true };
  if (id !== undefined) result.id = id;
  if (typeof message === 'string') result.message = message;
  return JSON.stringify(result);
}

const isShortText = (value, max) => typeof value === 'string' && value.length <= max;
const isPrimitive = (value) => value === null || typeof value === 'boolean' ||
  (typeof value === 'number' && Number.isFinite(value)) || isShortText(value, MAX_TEXT);
// Arguments are primitives or flat objects of them ({ lf: 180, rf: 180 }).
const isArgument = (value) => isPrimitive(value) ||
  (typeof value === 'object' && !Array.isArray(value) && Object.keys(value).length <= MAX_ARGS &&
    Object.values(value).every(isPrimitive));

// { message } for a well-formed command, { error, id? } for anything else.
function parseClientMessage(data, isBinary) {
  if (isBinary) return { error: 'binary messages are not accepted; send JSON text' };
  let message;
  try {
    message = JSON.parse(data.toString('utf8'));
  } catch {
    return { error: 'the message is not JSON' };
  }
  if (message === null || typeof message !== 'object' || Array.isArray(message)) {
    return { error: 'a message must be a JSON object' };
  }
  const { type, id, token, name, args = [] } = message;
  const goodId = id === undefined || isShortText(id, MAX_NAME) || Number.isSafeInteger(id);
  const replyId = goodId ? id : undefined;
  if (type !== 'command') return { error: 'unknown message type; the only one accepted is "command"', id: replyId };
  if (!goodId) return { error: 'id must be a short string or a whole number' };
  if (!isShortText(name, MAX_NAME) || name === '') return { error: 'name must name a command', id };
  if (token !== undefined && !isShortText(token, MAX_TEXT)) return { error: 'token must be a string', id };
  if (!Array.isArray(args) || args.length > MAX_ARGS || !args.every(isArgument)) {
    return { error: `args must be an array of at most ${MAX_ARGS} numbers, strings, booleans, nulls or flat objects of them`, id };
  }
  return { message: { type, id, token, name, args } };
}

module.exports = { frameMessage, statusMessage, errorMessage, resultMessage, parseClientMessage };
