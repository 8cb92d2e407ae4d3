'use strict';

// This device's notification settings and push token, kept per session token.
// Tests read back what a device registered through the control interface.

const { httpError } = require('../router');

const DEFAULTS = { preview: false, senderName: true, sound: true, orgHidesPreviews: false };
const KEYS = ['preview', 'senderName', 'sound'];

function state(store) {
  if (!store.notificationState) store.notificationState = { settings: new Map(), pushTokens: new Map(), orgHidesPreviews: false };
  return store.notificationState;
}

function reset(store) {
  store.notificationState = undefined;
}

function currentToken(ctx) {
  const match = /^Bearer\s+(.+)$/i.exec(String(ctx.headers.authorization || '').trim());
  return match ? match[1] : null;
}

function settingsOf(ctx) {
  ctx.requireUser();
  const s = state(ctx.store);
  const token = currentToken(ctx);
  const stored = s.settings.get(token) || {};
  return { ...DEFAULTS, ...stored, orgHidesPreviews: s.orgHidesPreviews };
}

// GET /api/v1/mobile/devices/current/notification-settings
function getSettings(ctx) {
  return settingsOf(ctx);
}

// PATCH /api/v1/mobile/devices/current/notification-settings
function updateSettings(ctx) {
  const current = settingsOf(ctx);
  const b = ctx.body;
  if (b === null || typeof b !== 'object' || Array.isArray(b)) throw httpError(400, 'INVALID_BODY', 'expected a JSON object');
  const next = {};
  for (const key of KEYS) {
    if (b[key] === undefined) continue;
    if (typeof b[key] !== 'boolean') throw httpError(400, 'INVALID_BODY', `"${key}" must be a boolean`);
    next[key] = b[key];
  }
  const token = currentToken(ctx);
  const s = state(ctx.store);
  s.settings.set(token, { ...(s.settings.get(token) || {}), ...next });
  return { ...current, ...next };
}

// PUT /api/v1/mobile/devices/current/push-token
function putPushToken(ctx) {
  ctx.requireUser();
  const b = ctx.body;
  if (b === null || typeof b !== 'object' || Array.isArray(b)) throw httpError(400, 'INVALID_BODY', 'expected a JSON object');
  if (typeof b.token !== 'string' || !b.token.trim()) throw httpError(400, 'INVALID_BODY', '"token" is required');
  if (b.voipToken !== undefined && b.voipToken !== null && typeof b.voipToken !== 'string') {
    throw httpError(400, 'INVALID_BODY', '"voipToken" must be a string or null');
  }
  state(ctx.store).pushTokens.set(currentToken(ctx), { token: b.token.trim(), voipToken: b.voipToken ?? null });
  return undefined;
}

// DELETE /api/v1/mobile/devices/current/push-token
function deletePushToken(ctx) {
  ctx.requireUser();
  state(ctx.store).pushTokens.delete(currentToken(ctx));
  return undefined;
}

// Control: the organisation's preview rule, and how many devices registered a token.
function setOrgHidesPreviews(store, value) {
  state(store).orgHidesPreviews = !!value;
  return { orgHidesPreviews: state(store).orgHidesPreviews };
}

function registrations(store) {
  // Tokens are secrets even here: only the count goes out.
  return { count: state(store).pushTokens.size };
}

module.exports = { getSettings, updateSettings, putPushToken, deletePushToken, reset, setOrgHidesPreviews, registrations };
