'use strict';

// Builds the listeners of the dev backend: the API (REST and Socket.IO, over
// HTTPS when given a certificate) on loopback, the storage server on its own
// origin (127.0.0.1, HTTPS with the same certificate), the LiveKit stand-in,
// and the control port, plain HTTP on 127.0.0.1 only.

const http = require('node:http');
const https = require('node:https');
const net = require('node:net');

const { Router, readBody, sendError, sendJson, httpError } = require('./router');
const { Store } = require('./store');
const { Realtime } = require('./realtime');
const { createControlRouter } = require('./control');
const { Storage } = require('./storage');
const stickers = require('./handlers/stickers');

// The stand-in's packages come with scripts/install-deps; a checkout whose
// node_modules predates them still serves everything else.
function loadLiveKit() {
  try {
    return require('./livekit').LiveKitStandIn;
  } catch (e) {
    if (e.code !== 'MODULE_NOT_FOUND') throw e;
    process.stderr.write(`devserver: no LiveKit stand-in (${e.message.split('\n')[0]}); run scripts/install-deps\n`);
    return null;
  }
}
const routes = require('./routes');
const hostile = require('./handlers/hostile');

const LOGGED_TEXT_LIMIT = 64 * 1024;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// What the request log keeps of a body: the JSON value, short text, or its size.
function loggableBody(parsed, headers) {
  if (parsed.json !== undefined) return parsed.json;
  if (parsed.raw.length === 0) return null;
  const type = String(headers['content-type'] || '').toLowerCase();
  const textual = type.startsWith('text/') || type.includes('json');
  if (textual && parsed.raw.length <= LOGGED_TEXT_LIMIT) return parsed.raw.toString('utf8');
  return { bytes: parsed.raw.length, contentType: type || null };
}

function listen(server, port, host) {
  return new Promise((resolve, reject) => {
    const onError = (e) => reject(e);
    server.once('error', onError);
    server.listen(port, host, () => {
      server.off('error', onError);
      resolve(server.address().port);
    });
  });
}

function hasScriptedAnswer(script) {
  return script.status !== undefined || script.body !== undefined || script.rawBody !== undefined ||
    script.stream !== undefined;
}

// Plays a scripted answer. Returns false when the script only delays and the
// real handler is to answer after it.
async function playScript(script, req, res, store) {
  if (script.hold) await store.held();
  if (script.delayMs > 0) await sleep(script.delayMs);
  if (res.destroyed || req.socket.destroyed) return true;
  if (script.drop) {
    req.socket.destroy();
    return true;
  }
  if (!hasScriptedAnswer(script)) return false;
  const status = script.status === undefined ? 200 : script.status;
  if (script.stream !== undefined) {
    await hostile.playStream(script.stream, status, script.headers, req, res);
  } else if (script.rawBody !== undefined) {
    const hasType = Object.keys(script.headers).some((k) => k.toLowerCase() === 'content-type');
    res.writeHead(status, {
      ...(hasType ? {} : { 'content-type': 'text/plain; charset=utf-8' }),
      'content-length': Buffer.byteLength(script.rawBody),
      ...script.headers,
    });
    res.end(script.rawBody);
  } else {
    sendJson(res, status, script.body, script.headers);
  }
  return true;
}

// An async handler's failure answers 500 instead of ending the process.
function guarded(handler) {
  return (req, res) => {
    handler(req, res).catch((e) => {
      process.stderr.write(`devserver: ${req.method} ${req.url} failed: ${e && e.stack ? e.stack : e}\n`);
      if (!res.headersSent) sendError(res, 500, 'INTERNAL', 'internal error');
      else res.destroy();
    });
  };
}

function createApp(options) {
  const verbose = Boolean(options.verbose);
  const log = verbose ? (line) => process.stderr.write(`devserver: ${line}\n`) : () => {};
  const store = new Store({ seed: options.seed || 'demo' });
  const storage = new Storage({ cert: options.cert, key: options.key, log });
  storage.generators.set(stickers.IMAGE_PREFIX, stickers.imageServer(store));

  const api = new Router();
  for (const [method, pattern, handler] of routes) api.add(method, pattern, handler);

  function baseContext(req, res, url, parsed) {
    return {
      req,
      res,
      method: req.method.toUpperCase(),
      path: url.pathname,
      query: Object.fromEntries(url.searchParams),
      headers: req.headers,
      body: parsed.json,
      rawBody: parsed.raw,
      invalidJson: parsed.invalidJson,
      params: {},
      store,
      storage,
    };
  }

  function traced(req, res, url) {
    if (!verbose) return;
    const started = Date.now();
    res.on('close', () => {
      const status = res.headersSent ? res.statusCode : 'dropped';
      log(`${req.method} ${url.pathname}${url.search} -> ${status} (${Date.now() - started} ms)`);
    });
  }

  // The request's context with its body read, or null after dropping a
  // connection whose body could not be read.
  async function contextOf(req, res) {
    const url = new URL(req.url, 'http://localhost');
    traced(req, res, url);
    let parsed;
    try {
      parsed = await readBody(req);
    } catch (e) {
      req.socket.destroy();
      return null;
    }
    return baseContext(req, res, url, parsed);
  }

  async function handleApi(req, res) {
    const ctx = await contextOf(req, res);
    if (!ctx) return;
    store.logRequest({
      method: ctx.method,
      path: ctx.path,
      query: ctx.query,
      headers: { ...req.headers },
      body: loggableBody({ json: ctx.body, raw: ctx.rawBody }, req.headers),
      at: store.now().toISOString(),
    });
    // A slow link: every answer under the path waits (/control/latency).
    if (store.latency && ctx.path.startsWith(store.latency.path)) {
      await new Promise((resolve) => setTimeout(resolve, store.latency.ms));
    }
    const script = store.takeScript(ctx.method, ctx.path);
    if (script && (await playScript(script, req, res, store))) return;
    ctx.realtime = realtime;
    ctx.userId = () => store.userForAuthorization(req.headers.authorization);
    ctx.requireUser = () => {
      const userId = ctx.userId();
      if (!userId) throw httpError(401, 'UNAUTHORIZED', 'Unauthorized');
      return userId;
    };
    await api.dispatch(ctx, res);
  }

  const apiServer = options.cert
    ? https.createServer({ cert: options.cert, key: options.key }, guarded(handleApi))
    : http.createServer(guarded(handleApi));
  const realtime = new Realtime(apiServer, store, {
    log,
    pingInterval: options.pingInterval,
    pingTimeout: options.pingTimeout,
  });

  // The calls' media server: its own port, wss with the same certificate.
  const LiveKitStandIn = loadLiveKit();
  const livekit = LiveKitStandIn && new LiveKitStandIn({
    apiKey: options.livekitKey,
    apiSecret: options.livekitSecret,
    cert: options.cert,
    key: options.key,
    log,
  });
  store.livekit = livekit;

  const control = createControlRouter(store, realtime, livekit, storage);
  const controlServer = http.createServer(guarded(async (req, res) => {
    const ctx = await contextOf(req, res);
    if (ctx) await control.dispatch(ctx, res);
  }));

  // "localhost" may resolve to ::1 first; connections there are handed to the
  // same server, so both address families reach one state.
  let ipv6Forwarder = null;

  return {
    store,
    realtime,
    livekit,
    storage,

    async listen(port, controlPort, livekitPort, storagePort) {
      const apiPort = await listen(apiServer, port, '127.0.0.1');
      const forwarder = net.createServer((socket) => apiServer.emit('connection', socket));
      try {
        await listen(forwarder, apiPort, '::1');
        ipv6Forwarder = forwarder;
      } catch (e) {
        // No IPv6 loopback, or the port is taken there: IPv4 alone serves.
      }
      const boundControlPort = await listen(controlServer, controlPort, '127.0.0.1');
      const boundLivekitPort = livekit ? await livekit.listen(livekitPort) : null;
      const boundStoragePort = await storage.listen(storagePort || 0);
      return {
        port: apiPort,
        controlPort: boundControlPort,
        livekitPort: boundLivekitPort,
        storagePort: boundStoragePort,
      };
    },

    async close() {
      if (ipv6Forwarder) ipv6Forwarder.close();
      controlServer.close();
      controlServer.closeAllConnections();
      storage.close();
      const closingLivekit = livekit ? livekit.close() : Promise.resolve();
      const closing = realtime.close();
      apiServer.closeAllConnections();
      await closing;
      await closingLivekit;
    },
  };
}

module.exports = { createApp };
