'use strict';

// The signed-in user's devices: one per session.

const { httpError } = require('../router');

function currentToken(ctx) {
  const match = /^Bearer\s+(.+)$/i.exec(String(ctx.headers.authorization || '').trim());
  return match ? match[1] : null;
}

function platformOf(agent) {
  const text = String(agent || '').toLowerCase();
  if (text.includes('windows')) return 'windows';
  if (text.includes('linux')) return 'linux';
  if (text.includes('mac')) return 'macos';
  return null;
}

function record(session, token) {
  return {
    id: session.id,
    deviceId: session.deviceId || null,
    deviceName: session.deviceName || null,
    platform: session.platform || platformOf(session.userAgent),
    userAgent: session.userAgent || null,
    lastActiveAt: session.lastActiveAt || session.createdAt,
    createdAt: session.createdAt,
    expiresAt: session.expiresAt,
    isCurrent: session.token === token,
  };
}

// GET /api/v1/mobile/devices
function list(ctx) {
  const userId = ctx.requireUser();
  const token = currentToken(ctx);
  return { data: ctx.store.sessionsOf(userId).map((s) => record(s, token)) };
}

// DELETE /api/v1/mobile/devices/:id: ends another sign-in of the user.
function signOut(ctx) {
  const userId = ctx.requireUser();
  const session = ctx.store.sessionsOf(userId).find((s) => s.id === ctx.params.id);
  if (!session) throw httpError(404, 'NOT_FOUND', 'No such device');
  if (session.token === currentToken(ctx)) throw httpError(400, 'CURRENT_DEVICE', 'Use sign-out for this device');
  ctx.store.revokeSessions({ token: session.token });
  return { ok: true };
}

// DELETE /api/v1/mobile/devices/other: ends every sign-in of the user but this one.
function signOutOthers(ctx) {
  const userId = ctx.requireUser();
  const token = currentToken(ctx);
  let revoked = 0;
  for (const session of ctx.store.sessionsOf(userId)) {
    if (session.token !== token) revoked += ctx.store.revokeSessions({ token: session.token });
  }
  return { ok: true, revoked };
}

module.exports = { list, signOut, signOutOthers };
