'use strict';

// The control interface that tests drive: plain HTTP on its own loopback port,
// JSON in and out. It scripts what the server does next and reads back what the
// server saw.

const crypto = require('node:crypto');
const { Router, httpError } = require('./router');
const { gradientPng } = require('./generated_png');
const accessRequests = require('./handlers/access_requests');
const chats = require('./handlers/chats');
const hostile = require('./handlers/hostile');
const people = require('./handlers/people');
const messages = require('./handlers/messages');
const groups = require('./handlers/groups');
const notifications = require('./handlers/notifications');
const stickers = require('./handlers/stickers');
const calls = require('./handlers/calls');
const media = require('./handlers/media');

// User fields a test may change: account state and sign-in limits.
const USER_FIELDS = ['banned', 'banExpires', 'mustChangePassword', 'maxDevices', 'accountStatus', 'password', 'lastActiveOwner'];

function isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function body(ctx) {
  if (ctx.body === undefined) return {};
  if (!isObject(ctx.body)) throw httpError(400, 'INVALID_BODY', 'expected a JSON object');
  return ctx.body;
}

function optionalString(b, key) {
  const v = b[key];
  if (v === undefined || v === null) return undefined;
  if (typeof v !== 'string') throw httpError(400, 'INVALID_BODY', `"${key}" must be a string`);
  return v;
}

function requiredString(b, key) {
  const v = optionalString(b, key);
  if (!v) throw httpError(400, 'INVALID_BODY', `"${key}" is required`);
  return v;
}

function nonNegativeInt(b, key, fallback) {
  const v = b[key];
  if (v === undefined || v === null) return fallback;
  if (!Number.isInteger(v) || v < 0) throw httpError(400, 'INVALID_BODY', `"${key}" must be a whole number >= 0`);
  return v;
}

function parseScript(b) {
  const method = requiredString(b, 'method').toUpperCase();
  const path = requiredString(b, 'path');
  if (!path.startsWith('/')) throw httpError(400, 'INVALID_BODY', '"path" must start with "/"');
  const status = nonNegativeInt(b, 'status', undefined);
  if (status !== undefined && (status < 100 || status > 599)) {
    throw httpError(400, 'INVALID_BODY', '"status" must be an HTTP status');
  }
  const headers = b.headers === undefined || b.headers === null ? {} : b.headers;
  if (!isObject(headers) || Object.values(headers).some((v) => typeof v !== 'string')) {
    throw httpError(400, 'INVALID_BODY', '"headers" must map names to strings');
  }
  const rawBody = optionalString(b, 'rawBody');
  const times = nonNegativeInt(b, 'times', 1);
  if (times < 1) throw httpError(400, 'INVALID_BODY', '"times" must be at least 1');
  return {
    method,
    path,
    status,
    body: b.body,
    rawBody,
    headers,
    delayMs: nonNegativeInt(b, 'delayMs', 0),
    // Held until POST /control/scripts/release: a test decides when the answer comes.
    hold: b.hold === true,
    drop: b.drop === true,
    stream: hostile.parseStream(b.stream, httpError),
    times,
  };
}

// What each message type's media are when the caller leaves them out.
const SENT_MEDIA = {
  IMAGE: { kind: 'IMAGE', fileName: 'photo.png', mimeType: 'image/png', width: 1280, height: 960 },
  VIDEO: { kind: 'VIDEO', fileName: 'clip.mp4', mimeType: 'video/mp4', width: 1280, height: 720, durationSec: 12 },
  FILE: { kind: 'FILE', fileName: 'notes.pdf', mimeType: 'application/pdf' },
  VOICE: {
    kind: 'AUDIO',
    fileName: 'voice.m4a',
    mimeType: 'audio/mp4',
    durationSec: 7,
    waveform: Array.from({ length: 64 }, (_, i) => Math.round(16 + 14 * Math.sin(i / 3) * Math.cos(i / 11))),
  },
};

// A message sent as `senderId` through the same handlers the app's requests
// reach: its media are announced, stored (the given bytes, a generated picture
// for photos, else filler) and attached, and every member hears it.
function sendAs(ctx, store, realtime, storage, b) {
  const chatId = requiredString(b, 'chatId');
  const senderId = requiredString(b, 'senderId');
  const type = optionalString(b, 'type') || 'TEXT';
  if (!['TEXT', ...Object.keys(SENT_MEDIA)].includes(type)) {
    throw httpError(400, 'INVALID_BODY', '"type" must be TEXT, IMAGE, VIDEO, FILE or VOICE');
  }
  if (b.media !== undefined && !Array.isArray(b.media)) throw httpError(400, 'INVALID_BODY', '"media" must be a list');
  const as = {
    ...ctx,
    store,
    storage,
    realtime,
    params: { chatId },
    userId: () => senderId,
    requireUser: () => senderId,
  };
  const mediaIds = [];
  if (type !== 'TEXT') {
    const wanted = b.media && b.media.length > 0 ? b.media : [{}];
    for (const given of wanted) {
      if (!isObject(given)) throw httpError(400, 'INVALID_BODY', 'each of "media" must be an object');
      const item = { ...SENT_MEDIA[type], ...given };
      let bytes;
      if (typeof item.base64 === 'string') {
        bytes = Buffer.from(item.base64, 'base64');
      } else if (item.kind === 'IMAGE') {
        bytes = gradientPng(Math.min(item.width || 640, 2048), Math.min(item.height || 480, 2048));
        item.mimeType = 'image/png';
      } else {
        bytes = Buffer.alloc(4096, 0x20);
      }
      delete item.base64;
      const announced = media.create({ ...as, body: { ...item, sizeBytes: bytes.length } });
      const mediaId = announced.body.mediaId;
      storage.store(`${mediaId}/file`, bytes);
      mediaIds.push(mediaId);
    }
  }
  return messages.send({
    ...as,
    body: {
      type,
      text: optionalString(b, 'text'),
      replyToId: optionalString(b, 'replyToId'),
      mediaIds: type === 'TEXT' ? undefined : mediaIds,
      clientMessageId: crypto.randomUUID(),
    },
  });
}

function filterRequests(list, query) {
  return list.filter(
    (r) => (!query.method || r.method === query.method.toUpperCase()) && (!query.path || r.path === query.path),
  );
}

function createControlRouter(store, realtime, livekit, storage) {
  const router = new Router();

  router.add('POST', '/control/reset', (ctx) => {
    const seed = optionalString(body(ctx), 'seed');
    if (seed !== undefined && seed !== 'demo' && seed !== 'empty') {
      throw httpError(400, 'INVALID_BODY', '"seed" must be "demo" or "empty"');
    }
    store.reset(seed);
    notifications.reset(store);
    // Sockets of the previous test would otherwise hear the next test's events.
    realtime.drop(true);
    realtime.silence(false);
    calls.reset(store);
    if (livekit) livekit.reset();
    if (storage) storage.reset();
    return { ok: true, seed: store.seedName };
  });

  router.add('POST', '/control/notifications/org-hides-previews', (ctx) =>
    notifications.setOrgHidesPreviews(store, body(ctx).value === true));
  router.add('GET', '/control/notifications/push-registrations', () => notifications.registrations(store));

  router.add('POST', '/control/script', (ctx) => {
    const entry = parseScript(body(ctx));
    store.addScript(entry);
    return { ok: true };
  });

  router.add('GET', '/control/scripts', () => store.pendingScripts());
  router.add('POST', '/control/scripts/release', () => ({ ok: true, released: store.releaseHeld() }));

  router.add('POST', '/control/emit', (ctx) => {
    const b = body(ctx);
    const event = requiredString(b, 'event');
    const userId = optionalString(b, 'userId');
    let payload = b.payload === undefined ? null : b.payload;
    // {field, bytes}: the named field of the payload becomes that many "x", so a
    // test sends a frame of any size without posting it.
    if (b.pad !== undefined) {
      if (!isObject(b.pad) || typeof b.pad.field !== 'string' || !Number.isInteger(b.pad.bytes) || b.pad.bytes < 0 ||
          b.pad.bytes > 256 * 1024 * 1024 || !isObject(payload)) {
        throw httpError(400, 'INVALID_BODY', '"pad" needs a field of an object payload and bytes up to 256 MiB');
      }
      payload = { ...payload, [b.pad.field]: 'x'.repeat(b.pad.bytes) };
    }
    const delivered = userId ? realtime.toUser(userId, event, payload) : realtime.toAll(event, payload);
    return { ok: true, delivered };
  });

  router.add('POST', '/control/sockets/drop', (ctx) => {
    const close = body(ctx).close !== false;
    return { ok: true, dropped: realtime.drop(close) };
  });

  router.add('POST', '/control/sockets/frame-header', (ctx) => {
    const b = body(ctx);
    const userId = requiredString(b, 'userId');
    if (!Number.isInteger(b.bytes) || b.bytes < 0) throw httpError(400, 'INVALID_BODY', '"bytes" must be a count');
    return { ok: true, reached: realtime.announceFrame(userId, b.bytes) };
  });

  router.add('POST', '/control/sockets/refuse', (ctx) => {
    const b = body(ctx);
    if (typeof b.refuse !== 'boolean') throw httpError(400, 'INVALID_BODY', '"refuse" must be true or false');
    store.socketRefusal = b.refuse ? { message: optionalString(b, 'message') || 'refused', data: b.data } : null;
    return { ok: true };
  });

  router.add('POST', '/control/sockets/silence', (ctx) => {
    const b = body(ctx);
    if (typeof b.silent !== 'boolean') throw httpError(400, 'INVALID_BODY', '"silent" must be true or false');
    realtime.silence(b.silent);
    return { ok: true };
  });

  router.add('POST', '/control/sessions', (ctx) => {
    const userId = requiredString(body(ctx), 'userId');
    return { token: store.createSession(userId), userId };
  });

  router.add('POST', '/control/sessions/revoke', (ctx) => {
    const b = body(ctx);
    const token = optionalString(b, 'token');
    const userId = optionalString(b, 'userId');
    if (!token && !userId) throw httpError(400, 'INVALID_BODY', '"token" or "userId" is required');
    const revoked = store.revokeSessions({ token, userId });
    realtime.endRevoked();
    return { ok: true, revoked };
  });

  router.add('POST', '/control/users/update', (ctx) => {
    const b = body(ctx);
    const user = store.user(requiredString(b, 'userId'));
    if (!user) throw httpError(404, 'NOT_FOUND', 'no such user');
    const fields = isObject(b.fields) ? b.fields : {};
    for (const key of Object.keys(fields)) {
      if (!USER_FIELDS.includes(key)) throw httpError(400, 'INVALID_BODY', `"${key}" cannot be changed`);
      user[key] = fields[key];
    }
    return { ok: true };
  });

  router.add('GET', '/control/access-requests', () => store.accessRequests.map(accessRequests.record));
  router.add('POST', '/control/access-requests/decide', (ctx) => {
    const b = body(ctx);
    const decision = requiredString(b, 'status');
    if (decision !== 'approved' && decision !== 'rejected') {
      throw httpError(400, 'INVALID_BODY', '"status" must be "approved" or "rejected"');
    }
    return accessRequests.decide(store, requiredString(b, 'phoneNumber'), decision, optionalString(b, 'reason'));
  });
  router.add('POST', '/control/access-requests/enabled', (ctx) => {
    const b = body(ctx);
    if (typeof b.enabled !== 'boolean') throw httpError(400, 'INVALID_BODY', '"enabled" must be true or false');
    store.accessRequestsDisabled = !b.enabled;
    return { ok: true };
  });

  router.add('POST', '/control/chats/remove', (ctx) => {
    const chatId = requiredString(body(ctx), 'chatId');
    if (!chats.removeChat(store, realtime, chatId)) throw httpError(404, 'NOT_FOUND', 'no such chat');
    return { ok: true };
  });

  router.add('POST', '/control/chats/update', (ctx) => {
    const b = body(ctx);
    const fields = isObject(b.fields) ? b.fields : {};
    if (!chats.updateChat(store, realtime, requiredString(b, 'chatId'), fields)) {
      throw httpError(404, 'NOT_FOUND', 'no such chat');
    }
    return { ok: true };
  });
  router.add('POST', '/control/groups/members', (ctx) => {
    const b = body(ctx);
    if (!groups.addGeneratedMembers(store, requiredString(b, 'chatId'), nonNegativeInt(b, 'count', 0), optionalString(b, 'role'))) {
      throw httpError(404, 'NOT_FOUND', 'no such group');
    }
    return { ok: true };
  });
  router.add('POST', '/control/groups/role', (ctx) => {
    const b = body(ctx);
    if (!groups.setRoleQuietly(store, requiredString(b, 'chatId'), requiredString(b, 'userId'), requiredString(b, 'role'))) {
      throw httpError(404, 'NOT_FOUND', 'no such member');
    }
    return { ok: true };
  });
  router.add('POST', '/control/people', (ctx) => people.addPeople({ ...ctx, store }));
  router.add('POST', '/control/chats/direct-many', (ctx) => people.seedDirectChats({ ...ctx, store }));
  router.add('POST', '/control/latency', (ctx) => {
    const b = body(ctx);
    const ms = nonNegativeInt(b, 'ms', 0);
    store.latency = ms > 0 ? { ms, path: optionalString(b, 'path') || '/' } : null;
    return { ok: true };
  });
  router.add('POST', '/control/chats/page-size', (ctx) => {
    const size = nonNegativeInt(body(ctx), 'size', 0);
    store.chatPageSize = size > 0 ? size : null;
    return { ok: true, size: store.chatPageSize };
  });
  router.add('POST', '/control/presence', (ctx) => people.setPresence({ ...ctx, store }, realtime));
  router.add('GET', '/control/reports', (ctx) => people.reports({ ...ctx, store }));
  router.add('POST', '/control/messages', (ctx) => {
    const b = body(ctx);
    return messages.seedMessages(store, {
      chatId: requiredString(b, 'chatId'),
      count: nonNegativeInt(b, 'count', 0),
      senderId: optionalString(b, 'senderId'),
      deleted: b.deleted,
      type: optionalString(b, 'type'),
      text: optionalString(b, 'text'),
    });
  });
  router.add('POST', '/control/messages/send', (ctx) => sendAs(ctx, store, realtime, storage, body(ctx)));
  router.add('GET', '/control/messages/sent', (ctx) => messages.sentClientIds(store, ctx.query.chatId));
  router.add('GET', '/control/stickers/served', () => ({ served: stickers.servedImages(store) }));

  router.add('GET', '/control/storage', () => storage.summary());
  router.add('POST', '/control/storage/expire', () => {
    storage.expireAll();
    return { ok: true };
  });
  router.add('POST', '/control/storage/lifetime', (ctx) => {
    const ms = nonNegativeInt(body(ctx), 'ms', undefined);
    if (ms === undefined) throw httpError(400, 'INVALID_BODY', '"ms" is required');
    storage.lifetimeMs = ms;
    return { ok: true };
  });
  router.add('POST', '/control/storage/throttle', (ctx) => {
    const rate = nonNegativeInt(body(ctx), 'bytesPerSecond', 0);
    storage.throttle = rate > 0 ? { bytesPerSecond: rate } : null;
    return { ok: true };
  });
  router.add('POST', '/control/storage/stall', (ctx) => {
    const b = body(ctx);
    if (b.method === undefined || b.method === null) {
      storage.stall = null;
      return { ok: true };
    }
    const method = requiredString(b, 'method').toUpperCase();
    if (method !== 'PUT' && method !== 'GET') throw httpError(400, 'INVALID_BODY', '"method" must be PUT or GET');
    storage.stall = { method, afterBytes: nonNegativeInt(b, 'afterBytes', 0) };
    return { ok: true };
  });
  router.add('POST', '/control/storage/script', (ctx) => {
    const b = body(ctx);
    const method = requiredString(b, 'method').toUpperCase();
    const status = nonNegativeInt(b, 'status', undefined);
    if (status !== undefined && (status < 100 || status > 599)) {
      throw httpError(400, 'INVALID_BODY', '"status" must be an HTTP status');
    }
    const headers = b.headers === undefined || b.headers === null ? {} : b.headers;
    if (!isObject(headers) || Object.values(headers).some((v) => typeof v !== 'string')) {
      throw httpError(400, 'INVALID_BODY', '"headers" must map names to strings');
    }
    const times = nonNegativeInt(b, 'times', 1);
    if (times < 1) throw httpError(400, 'INVALID_BODY', '"times" must be at least 1');
    storage.addScript({
      method,
      status,
      body: b.body,
      rawBody: optionalString(b, 'rawBody'),
      headers,
      delayMs: nonNegativeInt(b, 'delayMs', 0),
      drop: b.drop === true,
      times,
    });
    return { ok: true };
  });
  router.add('GET', '/control/media', () => media.items(store));

  if (livekit) addLivekitRoutes(router, livekit);
  addCallRoutes(router, store, realtime);

  router.add('GET', '/control/requests', (ctx) => filterRequests(store.requests, ctx.query));
  router.add('POST', '/control/requests/clear', () => {
    store.requests = [];
    return { ok: true };
  });
  router.add('GET', '/control/sockets', () => realtime.sockets());
  router.add('GET', '/control/handshakes', () => store.handshakes);
  router.add('GET', '/control/client-events', () => store.clientEvents);

  return router;
}

// Calls as the other party sees them: a test plays the callee (or a caller)
// without a second app, and reads what the backend holds.
function addCallRoutes(router, store, realtime) {
  const who = (b) => ({ callId: optionalString(b, 'callId'), userId: optionalString(b, 'userId') });
  router.add('GET', '/control/calls', () => calls.control.list(store));
  router.add('POST', '/control/calls/start', (ctx) => {
    const b = body(ctx);
    return calls.control.start(store, realtime, {
      callerId: requiredString(b, 'callerId'),
      chatId: requiredString(b, 'chatId'),
      kind: optionalString(b, 'kind'),
    });
  });
  router.add('POST', '/control/calls/accept', (ctx) => calls.control.accept(store, realtime, who(body(ctx))));
  router.add('POST', '/control/calls/decline', (ctx) => calls.control.decline(store, realtime, who(body(ctx))));
  router.add('POST', '/control/calls/end', (ctx) => calls.control.end(store, realtime, who(body(ctx))));
  router.add('POST', '/control/calls/join', (ctx) => calls.control.join(store, who(body(ctx))));
  router.add('POST', '/control/calls/settings', (ctx) => {
    const b = body(ctx);
    if (b.enabled !== undefined && typeof b.enabled !== 'boolean') throw httpError(400, 'INVALID_BODY', '"enabled" must be true or false');
    return calls.control.settings(store, { ringTimeoutMs: nonNegativeInt(b, 'ringTimeoutMs', undefined), enabled: b.enabled });
  });
}

// The LiveKit stand-in: its state, tokens of its own, and the faults a test
// needs (a dropped signalling socket, a refused connect, a room closed).
function addLivekitRoutes(router, livekit) {
  const { signRoomToken } = require('./livekit/tokens');
  router.add('GET', '/control/livekit', () => ({ ...livekit.snapshot(), connections: livekit.connections }));

  router.add('POST', '/control/livekit/token', async (ctx) => {
    const b = body(ctx);
    const ttl = nonNegativeInt(b, 'ttlSeconds', undefined);
    const token = await signRoomToken(livekit.credentials, {
      room: requiredString(b, 'room'),
      identity: requiredString(b, 'identity'),
      name: optionalString(b, 'name'),
      ttlSeconds: ttl,
    });
    livekit.prepare();
    return { token, url: livekit.url() };
  });

  router.add('POST', '/control/livekit/drop', (ctx) => {
    const b = body(ctx);
    return { ok: true, dropped: livekit.dropSignalling({ room: optionalString(b, 'room'), identity: optionalString(b, 'identity') }) };
  });

  router.add('POST', '/control/livekit/rooms/close', (ctx) => ({ ok: true, removed: livekit.closeRoom(requiredString(body(ctx), 'room')) }));

  router.add('POST', '/control/livekit/settings', (ctx) => {
    const b = body(ctx);
    if (b.departureMs !== undefined) livekit.departureMs = nonNegativeInt(b, 'departureMs', livekit.departureMs);
    if (b.refuse !== undefined) {
      const status = b.refuse === false || b.refuse === null ? null : nonNegativeInt(b, 'refuse', 503);
      if (status !== null && (status < 400 || status > 599)) throw httpError(400, 'INVALID_BODY', '"refuse" must be false or an HTTP error status');
      livekit.refusal = status === null ? null : { status };
    }
    return { ok: true, departureMs: livekit.departureMs, refuse: livekit.refusal ? livekit.refusal.status : false };
  });
}

module.exports = { createControlRouter, parseScript };
