'use strict';

// A small method-and-path router for the REST side and the control port.
// Patterns are literal segments and ":name" parameters: "/api/v1/mobile/chats/:id".

const http = require('node:http');

const MAX_JSON_BODY = 10 * 1024 * 1024;

// Thrown by handlers (or built with httpError) to answer with an error body.
class HttpError extends Error {
  constructor(status, code, message, extra) {
    super(message);
    this.status = status;
    this.code = code;
    this.extra = extra || {};
  }
}

function httpError(status, code, message, extra) {
  return new HttpError(status, code, message, extra);
}

// The error body the client reads: "message", "error" and "code" at the top level.
function errorBody(status, code, message, extra) {
  return {
    statusCode: status,
    code,
    error: http.STATUS_CODES[status] || 'Error',
    message,
    ...(extra || {}),
  };
}

// A handler's explicit answer: reply(201, body) or reply(204).
const REPLY = Symbol('reply');
function reply(status, body, headers) {
  return { [REPLY]: true, status, body, headers: headers || {} };
}

function sendJson(res, status, body, headers) {
  if (res.headersSent || res.destroyed) return;
  const extra = headers || {};
  if (body === undefined || status === 204 || status === 304) {
    res.writeHead(status, extra);
    res.end();
    return;
  }
  const text = JSON.stringify(body);
  const hasType = Object.keys(extra).some((k) => k.toLowerCase() === 'content-type');
  res.writeHead(status, {
    ...(hasType ? {} : { 'content-type': 'application/json; charset=utf-8' }),
    'content-length': Buffer.byteLength(text),
    ...extra,
  });
  res.end(text);
}

function sendError(res, status, code, message, extra) {
  sendJson(res, status, errorBody(status, code, message, extra));
}

// Reads the whole request body; JSON bodies are parsed, anything else is kept as
// bytes. A JSON body that does not parse is flagged, not refused, so a scripted
// answer still applies to it.
function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      chunks.push(chunk);
    });
    req.on('error', reject);
    req.on('end', () => {
      const raw = Buffer.concat(chunks, size);
      const type = String(req.headers['content-type'] || '').toLowerCase();
      if (raw.length === 0) {
        resolve({ raw, json: undefined, invalidJson: false });
        return;
      }
      if (type.includes('json') && raw.length <= MAX_JSON_BODY) {
        try {
          resolve({ raw, json: JSON.parse(raw.toString('utf8')), invalidJson: false });
        } catch (e) {
          resolve({ raw, json: undefined, invalidJson: true });
        }
        return;
      }
      resolve({ raw, json: undefined, invalidJson: false });
    });
  });
}

function splitPath(path) {
  return path.split('/').filter((s) => s.length > 0);
}

class Router {
  constructor() {
    this.routes = [];
  }

  add(method, pattern, handler) {
    this.routes.push({ method: method.toUpperCase(), segments: splitPath(pattern), pattern, handler });
    return this;
  }

  // The route and its parameters for a method and path, or null.
  match(method, path) {
    const parts = splitPath(path);
    for (const route of this.routes) {
      if (route.method !== method || route.segments.length !== parts.length) continue;
      const params = {};
      let ok = true;
      for (let i = 0; i < parts.length; i += 1) {
        const seg = route.segments[i];
        if (seg.startsWith(':')) {
          try {
            params[seg.slice(1)] = decodeURIComponent(parts[i]);
          } catch (e) {
            ok = false;
          }
        } else if (seg !== parts[i]) {
          ok = false;
        }
        if (!ok) break;
      }
      if (ok) return { route, params };
    }
    return null;
  }

  // Runs the matching handler with ctx (which gains "params") and writes its answer.
  // A handler returns a JSON value (200), undefined (204) or reply(...).
  async dispatch(ctx, res) {
    if (ctx.invalidJson) {
      sendError(res, 400, 'INVALID_JSON', 'request body is not valid JSON');
      return;
    }
    const found = this.match(ctx.method, ctx.path);
    if (!found) {
      sendError(res, 404, 'NOT_FOUND', `Cannot ${ctx.method} ${ctx.path}`);
      return;
    }
    ctx.params = found.params;
    try {
      const result = await found.route.handler(ctx);
      if (result && result[REPLY]) {
        sendJson(res, result.status, result.body, result.headers);
      } else if (result === undefined) {
        sendJson(res, 204);
      } else {
        sendJson(res, 200, result);
      }
    } catch (e) {
      if (e instanceof HttpError) {
        sendError(res, e.status, e.code, e.message, e.extra);
      } else {
        process.stderr.write(`devserver: ${ctx.method} ${ctx.path} failed: ${e && e.stack ? e.stack : e}\n`);
        sendError(res, 500, 'INTERNAL', 'internal error');
      }
    }
  }
}

module.exports = { Router, HttpError, httpError, errorBody, reply, sendJson, sendError, readBody };
