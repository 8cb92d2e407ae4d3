'use strict';

// One-to-one calls in direct chats: start, accept, decline, end, read one and read
// the person's active call, with the realtime events both parties hear. A call
// that starts or is accepted hands its party the LiveKit room's address and a
// token signed for that person; the media then goes through the stand-in.

const crypto = require('node:crypto');
const { httpError, reply } = require('../router');
const { requireClientHeaders } = require('../client_headers');
const { signRoomToken } = require('../livekit/tokens');
const messages = require('./messages');

// A ringing call nobody answers ends as missed after this (longer than the app's
// own ring time-out, so the app's decides in a normal run).
const DEFAULT_RING_TIMEOUT_MS = 45000;

function state(store) {
  if (!store.calls) {
    store.calls = {
      list: new Map(), // id -> call
      timers: new Map(), // id -> ring time-out
      ringTimeoutMs: DEFAULT_RING_TIMEOUT_MS,
      unavailable: false,
    };
  }
  return store.calls;
}

function reset(store) {
  if (store.calls) for (const timer of store.calls.timers.values()) clearTimeout(timer);
  store.calls = null;
}

function isLive(call) {
  return call.status === 'RINGING' || call.status === 'ACCEPTED';
}

function liveCallOf(store, userId) {
  for (const call of state(store).list.values()) {
    if (isLive(call) && (call.callerId === userId || call.calleeId === userId)) return call;
  }
  return null;
}

function roomOf(call) {
  return `call-${call.id}`;
}

function blocked(store, a, b) {
  const blocks = store.blocks || new Map();
  return Boolean((blocks.get(a) && blocks.get(a).has(b)) || (blocks.get(b) && blocks.get(b).has(a)));
}

function available(user) {
  return Boolean(user) && !user.deleted && !user.banned && (user.accountStatus || 'active') === 'active';
}

// Both parties hear every change of a call, all their devices included.
function announce(store, realtime, event, call) {
  const payload = { call: { ...call } };
  realtime.toUser(call.callerId, event, payload);
  if (call.calleeId !== call.callerId) realtime.toUser(call.calleeId, event, payload);
}

async function joinAnswer(store, call, userId) {
  const livekit = store.livekit;
  if (!livekit) throw httpError(503, 'CALLS_UNAVAILABLE', 'The media server is not running');
  livekit.prepare();
  const user = store.user(userId);
  const token = await signRoomToken(livekit.credentials, {
    room: roomOf(call),
    identity: userId,
    name: user ? user.name : userId,
  });
  return { call: { ...call }, livekitUrl: livekit.url(), token };
}

function end(store, realtime, call, outcome) {
  const calls = state(store);
  clearTimeout(calls.timers.get(call.id));
  calls.timers.delete(call.id);
  call.status = 'ENDED';
  call.outcome = outcome;
  call.endedAt = store.now().toISOString();
  announce(store, realtime, outcome === 'DECLINED' ? 'call.declined' : 'call.ended', call);
  logInChat(store, realtime, call);
}

// The chat keeps a line for every call: a system message from the caller whose
// event the app shows as the call's log entry.
function logInChat(store, realtime, call) {
  const seconds = call.acceptedAt ? Math.max(0, Math.round((Date.parse(call.endedAt) - Date.parse(call.acceptedAt)) / 1000)) : null;
  messages.newMessage({ store, realtime }, call.chatId, call.callerId, {
    type: 'SYSTEM',
    text: null,
    systemEvent: {
      kind: 'CALL_ENDED',
      callId: call.id,
      callerId: call.callerId,
      calleeId: call.calleeId,
      callKind: call.kind,
      outcome: call.outcome,
      ...(call.outcome === 'COMPLETED' ? { durationSec: seconds } : {}),
    },
  });
}

// The call, when the user is one of its parties; 404 otherwise, as for a call
// that does not exist.
function partyCall(ctx, userId) {
  const call = state(ctx.store).list.get(ctx.params.callId);
  if (!call || (call.callerId !== userId && call.calleeId !== userId)) throw httpError(404, 'NOT_FOUND', 'Call not found');
  return call;
}

// Starts a call from `callerId` in the direct chat `chatId`; the checks a real
// backend makes, in the order a caller meets them.
async function startCall(store, realtime, { callerId, chatId, kind }) {
  const calls = state(store);
  const chat = store.chat(chatId);
  if (!chat || !chat.members.some((m) => m.userId === callerId)) throw httpError(404, 'NOT_FOUND', 'Chat not found');
  if (chat.type !== 'PRIVATE') throw httpError(400, 'NOT_PRIVATE_CHAT', 'Calls are only possible in direct chats');
  if (calls.unavailable || !store.livekit) throw httpError(503, 'CALLS_UNAVAILABLE', 'Calls are not available');
  const peer = chat.members.find((m) => m.userId !== callerId);
  const callee = peer ? store.user(peer.userId) : null;
  if (!available(callee) || blocked(store, callerId, callee.id)) {
    throw httpError(403, 'PEER_UNAVAILABLE', 'This person cannot be called');
  }
  if (liveCallOf(store, callerId)) throw httpError(409, 'ALREADY_IN_CALL', 'You are already in a call');
  if (liveCallOf(store, callee.id)) throw httpError(409, 'PEER_BUSY', 'This person is in another call');
  const call = {
    id: `call-${crypto.randomBytes(6).toString('hex')}`,
    chatId: chat.id,
    callerId,
    calleeId: callee.id,
    kind: String(kind || '').toUpperCase() === 'VIDEO' ? 'VIDEO' : 'VOICE',
    status: 'RINGING',
    outcome: null,
    createdAt: store.now().toISOString(),
    acceptedAt: null,
    endedAt: null,
  };
  calls.list.set(call.id, call);
  calls.timers.set(call.id, setTimeout(() => {
    if (call.status === 'RINGING') end(store, realtime, call, 'MISSED');
  }, calls.ringTimeoutMs));
  calls.timers.get(call.id).unref();
  const answer = await joinAnswer(store, call, callerId);
  realtime.toUser(call.calleeId, 'call.incoming', { call: { ...call } });
  return answer;
}

async function acceptCall(store, realtime, call, userId) {
  if (call.calleeId !== userId || call.status !== 'RINGING') {
    throw httpError(409, 'CALL_STATE_CHANGED', 'The call is no longer ringing');
  }
  const calls = state(store);
  clearTimeout(calls.timers.get(call.id));
  calls.timers.delete(call.id);
  call.status = 'ACCEPTED';
  call.acceptedAt = store.now().toISOString();
  const answer = await joinAnswer(store, call, userId);
  announce(store, realtime, 'call.accepted', call);
  return answer;
}

function declineCall(store, realtime, call, userId) {
  if (call.calleeId !== userId || call.status !== 'RINGING') {
    throw httpError(409, 'CALL_STATE_CHANGED', 'The call is no longer ringing');
  }
  end(store, realtime, call, 'DECLINED');
}

// Ending: the caller gives up on a ringing call (cancelled), the callee gives up
// on one it could not take (failed), either party hangs up an accepted one.
function endCall(store, realtime, call, userId) {
  if (!isLive(call)) throw httpError(409, 'CALL_STATE_CHANGED', 'The call has already ended');
  let outcome = 'COMPLETED';
  if (call.status === 'RINGING') outcome = userId === call.callerId ? 'CANCELLED' : 'FAILED';
  end(store, realtime, call, outcome);
}

// --- REST ----------------------------------------------------------------------

// POST /api/v1/mobile/chats/:chatId/calls {kind}
async function start(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const body = ctx.body && typeof ctx.body === 'object' ? ctx.body : {};
  const answer = await startCall(ctx.store, ctx.realtime, { callerId: userId, chatId: ctx.params.chatId, kind: body.kind });
  return reply(201, answer);
}

// POST /api/v1/mobile/calls/:callId/accept
async function accept(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  return acceptCall(ctx.store, ctx.realtime, partyCall(ctx, userId), userId);
}

// POST /api/v1/mobile/calls/:callId/decline
function decline(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const call = partyCall(ctx, userId);
  declineCall(ctx.store, ctx.realtime, call, userId);
  return { call: { ...call } };
}

// POST /api/v1/mobile/calls/:callId/end
function endRoute(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const call = partyCall(ctx, userId);
  endCall(ctx.store, ctx.realtime, call, userId);
  return { call: { ...call } };
}

// GET /api/v1/mobile/calls/:callId
function get(ctx) {
  requireClientHeaders(ctx);
  return { ...partyCall(ctx, ctx.requireUser()) };
}

// GET /api/v1/mobile/calls/active
function active(ctx) {
  requireClientHeaders(ctx);
  const call = liveCallOf(ctx.store, ctx.requireUser());
  return { call: call ? { ...call } : null };
}

// --- control: a scripted other party ---------------------------------------

function controlCall(store, callId, userId) {
  const calls = state(store);
  let call = callId ? calls.list.get(callId) : null;
  if (!callId && userId) call = liveCallOf(store, userId);
  if (!call) throw httpError(404, 'NOT_FOUND', 'no such call');
  return call;
}

const control = {
  list: (store) => [...state(store).list.values()].map((c) => ({ ...c, room: roomOf(c) })),
  start: (store, realtime, b) => startCall(store, realtime, b),
  accept: (store, realtime, b) => {
    const call = controlCall(store, b.callId, b.userId);
    return acceptCall(store, realtime, call, b.userId || call.calleeId);
  },
  decline: (store, realtime, b) => {
    const call = controlCall(store, b.callId, b.userId);
    declineCall(store, realtime, call, b.userId || call.calleeId);
    return { call: { ...call } };
  },
  end: (store, realtime, b) => {
    const call = controlCall(store, b.callId, b.userId);
    endCall(store, realtime, call, b.userId || call.callerId);
    return { call: { ...call } };
  },
  // A token for a party of the call that already has one (the app's side of a
  // test reads its own from the REST answer).
  join: (store, b) => {
    const call = controlCall(store, b.callId, b.userId);
    const userId = b.userId || call.calleeId;
    if (userId !== call.callerId && userId !== call.calleeId) throw httpError(400, 'INVALID_BODY', 'not a party of the call');
    return joinAnswer(store, call, userId);
  },
  settings: (store, b) => {
    const calls = state(store);
    if (b.ringTimeoutMs !== undefined) calls.ringTimeoutMs = b.ringTimeoutMs;
    if (b.enabled !== undefined) calls.unavailable = !b.enabled;
    return { ok: true, ringTimeoutMs: calls.ringTimeoutMs, enabled: !calls.unavailable };
  },
};

module.exports = { start, accept, decline, end: endRoute, get, active, control, reset, roomOf };
