'use strict';

// The storage server: its own listener and origin (https://127.0.0.1:<port>
// with a certificate, else http), never the API's. It takes pre-signed PUTs of
// the objects the media API announced and answers pre-signed GETs, each
// address signed for its method and valid until its expiry. It never takes a
// session: a request with an "authorization" header is refused.

const crypto = require('node:crypto');
const http = require('node:http');
const https = require('node:https');

const LOG_LIMIT = 1000;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function storageError(res, status, code, message) {
  if (res.headersSent || res.destroyed) return;
  const text = JSON.stringify({ statusCode: status, code, error: http.STATUS_CODES[status] || 'Error', message });
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', 'content-length': Buffer.byteLength(text) });
  res.end(text);
}

class Storage {
  constructor(options) {
    this.cert = options.cert || null;
    this.key = options.key || null;
    this.log = options.log || (() => {});
    this.signingKey = crypto.randomBytes(32);
    this.port = null;
    // Serves objects that are made on demand (sticker images): prefix to a
    // function of the rest of the path giving { bytes, contentType } or null.
    this.generators = new Map();
    this.reset();
    const handler = (req, res) => {
      this.handle(req, res).catch((e) => {
        process.stderr.write(`devserver: storage ${req.method} failed: ${e && e.stack ? e.stack : e}\n`);
        if (!res.headersSent) storageError(res, 500, 'INTERNAL', 'internal error');
        else res.destroy();
      });
    };
    this.server = this.cert
      ? https.createServer({ cert: this.cert, key: this.key }, handler)
      : http.createServer(handler);
  }

  // Objects, expectations, scripts and the log go; issued addresses stop working.
  reset() {
    this.objects = new Map();
    this.expected = new Map();
    this.scripts = [];
    this.requests = [];
    // A slow link: { bytesPerSecond } for bodies in both directions, or null.
    this.throttle = null;
    // A link that stops: { method, afterBytes }: a request of that method moves
    // that many body bytes, then none (its socket stays open), or null.
    this.stall = null;
    this.epoch = (this.epoch || 0) + 1;
    this.lifetimeMs = 10 * 60 * 1000;
  }

  origin() {
    return `${this.cert ? 'https' : 'http'}://127.0.0.1:${this.port}`;
  }

  listen(port) {
    return new Promise((resolve, reject) => {
      const onError = (e) => reject(e);
      this.server.once('error', onError);
      this.server.listen(port, '127.0.0.1', () => {
        this.server.off('error', onError);
        this.port = this.server.address().port;
        resolve(this.port);
      });
    });
  }

  close() {
    this.server.close();
    this.server.closeAllConnections();
  }

  signatureOf(method, path, expires, epoch) {
    return crypto.createHmac('sha256', this.signingKey).update(`${method}\n${path}\n${expires}\n${epoch}`).digest('hex');
  }

  // A signed address of `path` ("/o/<key>") for one method, valid for the lifetime.
  sign(method, path, lifetimeMs) {
    const expires = Date.now() + (lifetimeMs === undefined ? this.lifetimeMs : lifetimeMs);
    const sig = this.signatureOf(method, path, expires, this.epoch);
    return {
      url: `${this.origin()}${path}?expires=${expires}&e=${this.epoch}&sig=${sig}`,
      expiresAt: new Date(expires).toISOString(),
    };
  }

  // Announces an upload: the object under `key` must arrive with exactly these
  // headers and this many bytes. `onStored` runs once it has.
  expect(key, { sizeBytes, contentType, onStored }) {
    this.expected.set(key, { sizeBytes, contentType, onStored });
  }

  has(key) {
    return this.objects.has(key);
  }

  // Stores an announced object as an upload of exactly its bytes would.
  store(key, bytes) {
    const expected = this.expected.get(key);
    if (!expected) throw new Error(`no upload was announced for ${key}`);
    this.objects.set(key, { bytes, contentType: expected.contentType || 'application/octet-stream' });
    this.expected.delete(key);
    if (expected.onStored) expected.onStored();
  }

  objectPath(key) {
    return `/o/${key}`;
  }

  // Every later address stops working: the next request with an older one gets 403.
  expireAll() {
    this.epoch += 1;
  }

  // How long to wait before moving more bytes, having moved `moved` bytes
  // since `startedAt` under the throttle (0 when there is none).
  throttleWait(moved, startedAt) {
    if (!this.throttle) return 0;
    const due = startedAt + (moved * 1000) / this.throttle.bytesPerSecond;
    return Math.max(0, due - Date.now());
  }

  stallsAfter(method) {
    return this.stall && this.stall.method === method ? this.stall.afterBytes : null;
  }

  addScript(entry) {
    this.scripts.push({ ...entry, remaining: entry.times || 1 });
  }

  takeScript(method) {
    const index = this.scripts.findIndex((s) => s.method === method);
    if (index < 0) return null;
    const entry = this.scripts[index];
    entry.remaining -= 1;
    if (entry.remaining <= 0) this.scripts.splice(index, 1);
    return entry;
  }

  record(entry) {
    this.requests.push(entry);
    if (this.requests.length > LOG_LIMIT) this.requests.splice(0, this.requests.length - LOG_LIMIT);
  }

  summary() {
    return {
      origin: this.origin(),
      port: this.port,
      objects: [...this.objects.entries()].map(([key, o]) => ({ key, size: o.bytes.length, contentType: o.contentType })),
      requests: this.requests,
    };
  }

  async handle(req, res) {
    const url = new URL(req.url, 'http://storage');
    const path = url.pathname;
    const method = req.method.toUpperCase();
    const entry = {
      method,
      path,
      headers: { ...req.headers },
      status: null,
      receivedBytes: 0,
      at: new Date().toISOString(),
    };
    this.record(entry);
    res.on('finish', () => {
      entry.status = res.statusCode;
    });
    res.on('close', () => {
      if (entry.status === null) entry.status = res.headersSent ? res.statusCode : 'dropped';
    });
    const script = this.takeScript(method);
    if (script) {
      if (script.delayMs > 0) {
        req.pause();
        await sleep(script.delayMs);
        if (res.destroyed || req.socket.destroyed) return;
        req.resume();
      }
      if (script.drop) {
        req.socket.destroy();
        return;
      }
      if (script.status !== undefined) {
        req.resume();
        const text = script.rawBody !== undefined ? script.rawBody : JSON.stringify(script.body || {});
        res.writeHead(script.status, {
          'content-type': script.rawBody !== undefined ? 'text/plain' : 'application/json',
          'content-length': Buffer.byteLength(text),
          ...(script.headers || {}),
        });
        res.end(text);
        return;
      }
    }
    const expires = Number.parseInt(url.searchParams.get('expires'), 10);
    const epoch = Number.parseInt(url.searchParams.get('e'), 10);
    const sig = String(url.searchParams.get('sig') || '');
    const expected = this.signatureOf(method, path, url.searchParams.get('expires'), url.searchParams.get('e'));
    const valid = sig.length === expected.length && crypto.timingSafeEqual(Buffer.from(sig), Buffer.from(expected));
    if (!valid || !Number.isFinite(expires) || expires < Date.now() || epoch !== this.epoch) {
      req.resume();
      storageError(res, 403, 'FORBIDDEN', 'signature is not valid');
      return;
    }
    if (req.headers.authorization) {
      req.resume();
      storageError(res, 400, 'VALIDATION_ERROR', 'storage takes no session');
      return;
    }
    if (method === 'PUT') {
      await this.put(req, res, path, entry);
    } else if (method === 'GET') {
      this.get(req, res, path, entry);
    } else {
      req.resume();
      storageError(res, 405, 'METHOD_NOT_ALLOWED', 'only PUT and GET');
    }
  }

  async put(req, res, path, entry) {
    const key = path.startsWith('/o/') ? path.slice(3) : null;
    const expected = key ? this.expected.get(key) : null;
    if (!expected) {
      req.resume();
      storageError(res, 404, 'NOT_FOUND', 'no upload was announced for this object');
      return;
    }
    if (req.headers['transfer-encoding']) {
      req.resume();
      storageError(res, 411, 'LENGTH_REQUIRED', 'a declared content-length is required');
      return;
    }
    const declared = Number(req.headers['content-length']);
    if (!Number.isInteger(declared) || declared !== expected.sizeBytes) {
      req.resume();
      storageError(res, 400, 'VALIDATION_ERROR', 'content-length is not the announced size');
      return;
    }
    if (expected.contentType && req.headers['content-type'] !== expected.contentType) {
      req.resume();
      storageError(res, 400, 'VALIDATION_ERROR', 'content-type is not the announced one');
      return;
    }
    const bytes = Buffer.allocUnsafe(declared);
    let received = 0;
    let over = false;
    const startedAt = Date.now();
    const stallAt = this.stallsAfter('PUT');
    const done = await new Promise((resolve) => {
      req.on('data', (chunk) => {
        if (received + chunk.length > declared) {
          over = true;
          return;
        }
        chunk.copy(bytes, received);
        received += chunk.length;
        entry.receivedBytes = received;
        if (stallAt !== null && received >= stallAt) {
          // Reads nothing more: the sender's buffers fill and it stops moving.
          req.pause();
          return;
        }
        const wait = this.throttleWait(received, startedAt);
        if (wait > 0) {
          req.pause();
          setTimeout(() => {
            if (!req.destroyed) req.resume();
          }, wait);
        }
      });
      req.on('end', () => resolve(true));
      req.on('error', () => resolve(false));
      req.on('close', () => resolve(false));
    });
    if (!done || res.destroyed) return;
    if (over || received !== declared) {
      storageError(res, 400, 'VALIDATION_ERROR', 'the body is not the announced size');
      return;
    }
    this.objects.set(key, { bytes, contentType: expected.contentType || 'application/octet-stream' });
    this.expected.delete(key);
    if (expected.onStored) expected.onStored();
    const etag = crypto.createHash('md5').update(bytes).digest('hex');
    res.writeHead(200, { etag: `"${etag}"`, 'content-length': 0 });
    res.end();
  }

  get(req, res, path, entry) {
    req.resume();
    let object = null;
    if (path.startsWith('/o/')) {
      object = this.objects.get(path.slice(3)) || null;
    } else {
      for (const [prefix, make] of this.generators) {
        if (path.startsWith(prefix)) {
          object = make(path.slice(prefix.length));
          break;
        }
      }
    }
    if (!object) {
      storageError(res, 404, 'NOT_FOUND', 'no such object');
      return;
    }
    const total = object.bytes.length;
    const range = byteRange(req.headers.range, total);
    if (range === 'unsatisfiable') {
      res.writeHead(416, { 'content-range': `bytes */${total}`, 'accept-ranges': 'bytes', 'content-length': 0 });
      res.end();
      return;
    }
    if (range) {
      // Players read a video's index at its end, then seek back: storage serves byte ranges.
      const part = object.bytes.subarray(range.start, range.end + 1);
      res.writeHead(206, {
        'content-type': object.contentType,
        'content-length': part.length,
        'content-range': `bytes ${range.start}-${range.end}/${total}`,
        'accept-ranges': 'bytes',
      });
      res.end(part);
      entry.sentBytes = part.length;
      return;
    }
    res.writeHead(200, { 'content-type': object.contentType, 'content-length': total, 'accept-ranges': 'bytes' });
    const stallAt = this.stallsAfter('GET');
    if (!this.throttle && stallAt === null) {
      res.end(object.bytes);
      entry.sentBytes = total;
      return;
    }
    this.sendSlowly(res, object.bytes, stallAt, entry);
  }

  // Writes a body in small pieces at the throttle's rate, stopping for good
  // after `stallAt` bytes when that is set.
  sendSlowly(res, bytes, stallAt, entry) {
    const startedAt = Date.now();
    const piece = 16 * 1024;
    let sent = 0;
    const next = () => {
      if (res.destroyed) return;
      if (sent >= bytes.length) {
        res.end();
        return;
      }
      const limit = stallAt !== null ? Math.min(bytes.length, stallAt) : bytes.length;
      if (sent >= limit) return;
      const end = Math.min(limit, sent + piece);
      res.write(bytes.subarray(sent, end));
      sent = end;
      entry.sentBytes = sent;
      setTimeout(next, this.throttleWait(sent, startedAt));
    };
    next();
  }
}

// One range of a "Range: bytes=..." header as { start, end } (inclusive), null
// for no header or one this server answers whole (several ranges, another
// unit, a malformed value), or 'unsatisfiable'.
function byteRange(header, total) {
  const match = /^bytes=(\d*)-(\d*)$/.exec(String(header || '').trim());
  if (!match || (match[1] === '' && match[2] === '')) return null;
  let start;
  let end;
  if (match[1] === '') {
    const suffix = Number(match[2]);
    if (suffix === 0) return 'unsatisfiable';
    start = Math.max(0, total - suffix);
    end = total - 1;
  } else {
    start = Number(match[1]);
    end = match[2] === '' ? total - 1 : Math.min(Number(match[2]), total - 1);
    if (end < start && match[2] !== '') return null;
  }
  if (start >= total) return 'unsatisfiable';
  return { start, end };
}

module.exports = { Storage };
