'use strict';

// Sign-in by phone number and password, the session check and sign-out, shaped
// like the real backend's auth routes: sign-in answers {token, user} with the
// token also in "set-auth-token"; get-session answers null for an unknown token.

const { httpError, reply, errorBody } = require('../router');

// Wrong passwords in a row before a phone number is locked out, and for how long.
const MAX_FAILURES = 5;
const LOCK_MS = 5 * 60 * 1000;
// Sessions a user may hold at once unless the user record says otherwise.
const DEFAULT_MAX_DEVICES = 5;

function userByPhone(store, phone) {
  for (const user of store.users.values()) {
    if (user.phone === phone) return user;
  }
  return null;
}

// The user as the auth routes show it; never the password.
function userRecord(user) {
  return {
    id: user.id,
    name: user.name,
    phoneNumber: user.phone,
    banned: Boolean(user.banned),
    banExpires: user.banExpires || null,
    mustChangePassword: Boolean(user.mustChangePassword),
  };
}

function sessionRecord(session) {
  return {
    id: session.id,
    token: session.token,
    expiresAt: session.expiresAt,
    userId: session.userId,
    deviceId: session.deviceId || null,
    createdAt: session.createdAt,
  };
}

function bearerToken(ctx) {
  const match = /^Bearer\s+(.+)$/i.exec(String(ctx.headers.authorization || '').trim());
  return match ? match[1] : null;
}

function lockedFor(store, phone) {
  const entry = store.signInFailures.get(phone);
  if (!entry || !entry.lockedUntil) return 0;
  const left = entry.lockedUntil - store.now().getTime();
  return left > 0 ? left : 0;
}

// The lock-out answer: 429 with the wait in "retry-after" and in the body.
function lockedReply(ms) {
  const seconds = Math.max(1, Math.ceil(ms / 1000));
  return reply(429, errorBody(429, 'SIGN_IN_LOCKED', 'Too many failed sign-in attempts', { retryAfter: seconds }), {
    'retry-after': String(seconds),
  });
}

// Counts a wrong password; true when it was the last one allowed and the number is now locked.
function countFailure(store, phone) {
  const entry = store.signInFailures.get(phone) || { count: 0, lockedUntil: 0 };
  entry.count += 1;
  const locks = entry.count >= MAX_FAILURES;
  if (locks) {
    entry.count = 0;
    entry.lockedUntil = store.now().getTime() + LOCK_MS;
  }
  store.signInFailures.set(phone, entry);
  return locks;
}

// POST /api/auth/sign-in/phone-number {phoneNumber, password, rememberMe}
function signIn(ctx) {
  const { store } = ctx;
  const b = ctx.body || {};
  if (typeof b.phoneNumber !== 'string' || b.phoneNumber.length === 0) {
    throw httpError(400, 'VALIDATION_ERROR', 'phoneNumber should not be empty');
  }
  if (typeof b.password !== 'string' || b.password.length === 0) {
    throw httpError(400, 'VALIDATION_ERROR', 'password should not be empty');
  }
  const phone = b.phoneNumber;
  const locked = lockedFor(store, phone);
  if (locked > 0) return lockedReply(locked);
  const user = userByPhone(store, phone);
  if (!user || user.password !== b.password) {
    if (countFailure(store, phone)) return lockedReply(LOCK_MS);
    throw httpError(401, 'INVALID_PHONE_NUMBER_OR_PASSWORD', 'Invalid phone number or password');
  }
  store.signInFailures.delete(phone);
  if (user.accountStatus === 'deactivated') {
    throw httpError(403, 'ACCOUNT_DEACTIVATED', 'This account is deactivated');
  }
  if (user.banned) throw httpError(403, 'BANNED_USER', 'You have been banned from this application');
  const maxDevices = Number.isInteger(user.maxDevices) ? user.maxDevices : DEFAULT_MAX_DEVICES;
  if (store.sessionsOf(user.id).length >= maxDevices) {
    throw httpError(403, 'DEVICE_LIMIT', `You can be signed in on at most ${maxDevices} devices`, {
      limit: maxDevices,
    });
  }
  const token = store.createSession(user.id, {
    deviceId: ctx.headers['x-device-id'] || null,
    userAgent: ctx.headers['user-agent'] || null,
  });
  return reply(200, { token, user: userRecord(user) }, { 'set-auth-token': token });
}

// GET /api/auth/get-session: {session, user} for a live token, else null.
function getSession(ctx) {
  const session = ctx.store.sessionFor(bearerToken(ctx));
  const user = session ? ctx.store.user(session.userId) : null;
  if (!session || !user) return null;
  return { session: sessionRecord(session), user: userRecord(user) };
}

// POST /api/auth/sign-out: ends the bearer's session, if any.
function signOut(ctx) {
  const token = bearerToken(ctx);
  if (token) ctx.store.revokeSessions({ token });
  return { success: true };
}

module.exports = { signIn, getSession, signOut, userRecord, userByPhone };
