'use strict';

// People: lookups, searches, presence, the blocked list and message reports,
// and the private chat with one person.

const { httpError, reply } = require('../router');

const REPORT_REASONS = ['SPAM', 'HARASSMENT', 'INAPPROPRIATE', 'OTHER'];

function blocksOf(store, userId) {
  if (!store.blocks) store.blocks = new Map();
  if (!store.blocks.has(userId)) store.blocks.set(userId, new Map());
  return store.blocks.get(userId);
}

// A user as lookups and searches describe them to `viewerId`.
function publicUser(store, user, viewerId) {
  const record = {
    id: user.id,
    firstName: user.firstName || '',
    lastName: user.lastName || null,
    username: user.username || null,
    jobTitle: user.jobTitle || null,
    avatarUrl: user.avatarUrl || null,
    phoneNumber: user.phone || null,
    isOnline: Boolean(user.isOnline),
    lastSeenAt: user.lastSeenAt || null,
    banned: Boolean(user.banned),
    status: user.accountStatus || 'active',
  };
  if (viewerId) record.blockedByMe = blocksOf(store, viewerId).has(user.id);
  return record;
}

function digitsOf(text) {
  return String(text || '').replace(/[^0-9]/g, '');
}

function nationalDigits(phone) {
  const text = String(phone || '');
  return text.startsWith('+855') ? `0${digitsOf(text.slice(4))}` : digitsOf(text);
}

// Name words or phone digits, as the real search matches them.
function matches(user, query) {
  const q = String(query || '').trim().toLowerCase();
  if (!q) return false;
  const name = `${user.firstName || ''} ${user.lastName || ''} ${user.username || ''}`.toLowerCase();
  if (q.split(/\s+/).every((term) => name.includes(term))) return true;
  const digits = digitsOf(q);
  return digits.length >= 2 && (nationalDigits(user.phone).includes(digits) || digitsOf(user.phone).includes(digits));
}

function found(ctx) {
  const viewerId = ctx.requireUser();
  const q = ctx.query.q;
  return [...ctx.store.users.values()]
    .filter((u) => u.accountStatus !== 'deleted' && matches(u, q))
    .sort((a, b) => a.id.localeCompare(b.id))
    .map((u) => publicUser(ctx.store, u, viewerId));
}

function limitOf(ctx) {
  const limit = Number.parseInt(ctx.query.limit, 10);
  return Number.isInteger(limit) && limit > 0 ? Math.min(limit, 100) : 50;
}

// GET /api/v1/mobile/users/search?q&limit
function search(ctx) {
  return { data: found(ctx).slice(0, limitOf(ctx)) };
}

// GET /api/v1/mobile/search?q&tab=people&limit&cursor: the cursor is the offset.
function pagedSearch(ctx) {
  if (ctx.query.tab !== 'people') throw httpError(400, 'VALIDATION_ERROR', 'unsupported tab');
  const all = found(ctx);
  const offset = Number.parseInt(ctx.query.cursor || '0', 10) || 0;
  const limit = limitOf(ctx);
  const next = offset + limit < all.length ? String(offset + limit) : null;
  return { data: all.slice(offset, offset + limit), nextCursor: next };
}

// GET /api/v1/mobile/users/:id
function lookUp(ctx) {
  const viewerId = ctx.requireUser();
  const user = ctx.store.user(ctx.params.id);
  if (!user || user.accountStatus === 'deleted') throw httpError(404, 'NOT_FOUND', 'User not found');
  return publicUser(ctx.store, user, viewerId);
}

// GET /api/v1/mobile/users?ids=a,b,c: the users of up to 200 ids, in the order
// asked; unknown and deleted users are left out.
const MAX_LOOKUPS = 200;
function lookUpMany(ctx) {
  const viewerId = ctx.requireUser();
  const ids = String(ctx.query.ids || '').split(',').filter((id) => id);
  if (ids.length === 0) throw httpError(400, 'VALIDATION_ERROR', 'ids is required');
  if (ids.length > MAX_LOOKUPS) throw httpError(400, 'VALIDATION_ERROR', `at most ${MAX_LOOKUPS} ids`);
  const data = [];
  for (const id of new Set(ids)) {
    const user = ctx.store.user(id);
    if (user && user.accountStatus !== 'deleted') data.push(publicUser(ctx.store, user, viewerId));
  }
  return { data };
}

// GET /api/v1/mobile/users/blocked
function blocked(ctx) {
  const viewerId = ctx.requireUser();
  const data = [...blocksOf(ctx.store, viewerId).entries()].map(([id, blockedAt]) => {
    const user = ctx.store.user(id) || {};
    return {
      id,
      blockedAt,
      firstName: user.firstName || '',
      lastName: user.lastName || null,
      username: user.username || null,
      avatarThumbUrl: user.avatarUrl || null,
    };
  });
  return { data };
}

// POST /api/v1/mobile/users/:id/block
function block(ctx) {
  const viewerId = ctx.requireUser();
  const target = ctx.params.id;
  if (target === viewerId) throw httpError(400, 'VALIDATION_ERROR', 'You cannot block yourself');
  if (!ctx.store.user(target)) throw httpError(404, 'NOT_FOUND', 'User not found');
  const blocks = blocksOf(ctx.store, viewerId);
  if (!blocks.has(target)) blocks.set(target, ctx.store.now().toISOString());
  return reply(201, { success: true });
}

// DELETE /api/v1/mobile/users/:id/block
function unblock(ctx) {
  const viewerId = ctx.requireUser();
  if (!ctx.store.user(ctx.params.id)) throw httpError(404, 'NOT_FOUND', 'User not found');
  blocksOf(ctx.store, viewerId).delete(ctx.params.id);
  return undefined;
}

// POST /api/v1/mobile/chats/:chatId/messages/:messageId/report {reason, details?}
function report(ctx) {
  const viewerId = ctx.requireUser();
  const chat = ctx.store.chat(ctx.params.chatId);
  if (!chat || !ctx.store.memberIds(chat.id).includes(viewerId)) throw httpError(404, 'NOT_FOUND', 'Chat not found');
  const message = ctx.store.messagesOf(chat.id).find((m) => m.id === ctx.params.messageId && !m.deleted);
  if (!message) throw httpError(404, 'NOT_FOUND', 'Message not found');
  const b = ctx.body || {};
  if (!REPORT_REASONS.includes(b.reason)) throw httpError(400, 'VALIDATION_ERROR', 'reason must be a known reason');
  if (b.details !== undefined && (typeof b.details !== 'string' || [...b.details].length > 1000)) {
    throw httpError(400, 'VALIDATION_ERROR', 'details must be at most 1000 characters');
  }
  if (message.senderId === viewerId) throw httpError(400, 'VALIDATION_ERROR', 'You cannot report your own message');
  if (!ctx.store.reports) ctx.store.reports = [];
  ctx.store.reports.push({ chatId: chat.id, messageId: message.id, reporterId: viewerId, reason: b.reason, details: b.details });
  return reply(201, { success: true });
}

function memberRecord(store, member) {
  const user = store.user(member.userId) || {};
  return {
    id: member.userId,
    name: user.name || '',
    username: user.username || null,
    jobTitle: user.jobTitle || null,
    avatar: user.avatarUrl || null,
    role: member.role,
    joinedAt: member.joinedAt,
    isOnline: Boolean(user.isOnline),
    lastSeenAt: user.lastSeenAt || null,
    banned: Boolean(user.banned),
  };
}

// POST /api/v1/mobile/chats/private {userId}: the direct chat with that user,
// made when there is none.
function privateChat(ctx) {
  const viewerId = ctx.requireUser();
  const peerId = (ctx.body || {}).userId;
  if (typeof peerId !== 'string' || !peerId) throw httpError(400, 'VALIDATION_ERROR', 'userId is required');
  if (peerId === viewerId) throw httpError(400, 'VALIDATION_ERROR', 'You cannot chat with yourself');
  const peer = ctx.store.user(peerId);
  if (!peer || peer.accountStatus === 'deleted') throw httpError(404, 'NOT_FOUND', 'User not found');
  if (peer.accountStatus === 'deactivated') throw httpError(403, 'FORBIDDEN', 'This user is deactivated');
  let chat = [...ctx.store.chats.values()].find(
    (c) => c.type === 'PRIVATE' && c.members.length === 2 && c.members.some((m) => m.userId === viewerId) &&
      c.members.some((m) => m.userId === peerId),
  );
  const now = ctx.store.now().toISOString();
  if (!chat) {
    const member = (userId) => ({
      userId, role: 'MEMBER', joinedAt: now, lastReadSeq: 0, muted: false, mutedUntil: null, pinned: false, archived: false,
    });
    chat = {
      id: `chat-${viewerId}-${peerId}`.replace(/[^A-Za-z0-9-]/g, '-'),
      type: 'PRIVATE',
      title: null,
      description: null,
      photo: null,
      createdAt: now,
      createdBy: viewerId,
      onlyAdminsCanAddMembers: true,
      onlyAdminsCanPin: false,
      pins: [],
      pinsUpdatedAt: null,
      members: [member(viewerId), member(peerId)],
    };
    ctx.store.chats.set(chat.id, chat);
    ctx.store.messages.set(chat.id, []);
    require('./chats').announceAdded(ctx, chat);
  }
  const mine = chat.members.find((m) => m.userId === viewerId);
  return {
    id: chat.id,
    type: chat.type,
    title: null,
    description: null,
    photo: null,
    createdAt: chat.createdAt,
    myRole: mine ? mine.role : 'MEMBER',
    membersCount: chat.members.length,
    onlyAdminsCanAddMembers: chat.onlyAdminsCanAddMembers,
    onlyAdminsCanPin: chat.onlyAdminsCanPin,
    pinnedCount: chat.pins.length,
    pinsUpdatedAt: chat.pinsUpdatedAt,
    members: chat.members.map((m) => memberRecord(ctx.store, m)),
  };
}

// Control: POST /control/people {users: [{id, firstName, lastName?, phone?, jobTitle?}]} adds people.
function addPeople(ctx) {
  const users = (ctx.body || {}).users;
  if (!Array.isArray(users)) throw httpError(400, 'INVALID_BODY', '"users" must be a list');
  for (const u of users) {
    if (!u || typeof u.id !== 'string' || !u.id) throw httpError(400, 'INVALID_BODY', 'every user needs an "id"');
    ctx.store.users.set(u.id, {
      id: u.id,
      firstName: u.firstName || '',
      lastName: u.lastName || '',
      name: `${u.firstName || ''} ${u.lastName || ''}`.trim(),
      username: u.username || null,
      phone: u.phone || null,
      jobTitle: u.jobTitle || null,
      avatarUrl: null,
      accountStatus: u.accountStatus || 'active',
      isOnline: Boolean(u.isOnline),
      lastSeenAt: u.lastSeenAt || null,
    });
  }
  return { ok: true, added: users.length };
}

// Control: POST /control/chats/direct-many {userId, count, prefix?, unread?, pinned?}: adds
// `count` people "<prefix>-<n>" (prefix "peer") and a direct chat of each with the user,
// newest first by number, so a test can sign in to a long chat list. With `unread`
// (0..5), each chat holds that many messages from its peer that the user has not read,
// sent when the chat was made; `pinned` lists the numbers of chats the user pinned.
function seedDirectChats(ctx) {
  const b = ctx.body || {};
  const owner = ctx.store.user(b.userId);
  if (!owner) throw httpError(404, 'NOT_FOUND', 'no such user');
  const count = Number.parseInt(b.count, 10);
  if (!Number.isInteger(count) || count < 1 || count > 20000) throw httpError(400, 'INVALID_BODY', '"count" must be 1..20000');
  const prefix = typeof b.prefix === 'string' && b.prefix ? b.prefix : 'peer';
  const unread = b.unread === undefined ? 0 : b.unread;
  if (!Number.isInteger(unread) || unread < 0 || unread > 5) throw httpError(400, 'INVALID_BODY', '"unread" must be 0..5');
  const pinned = new Set(b.pinned === undefined ? [] : b.pinned);
  if (![...pinned].every((n) => Number.isInteger(n) && n >= 0 && n < count)) {
    throw httpError(400, 'INVALID_BODY', '"pinned" must list chat numbers below count');
  }
  const base = ctx.store.now().getTime();
  for (let n = 0; n < count; ++n) {
    const id = `${prefix}-${n}`;
    ctx.store.users.set(id, {
      id, firstName: 'Peer', lastName: String(n), name: `Peer ${n}`, username: null, phone: null, jobTitle: null,
      avatarUrl: null, accountStatus: 'active', isOnline: n % 7 === 0, lastSeenAt: null,
    });
    const at = new Date(base - n * 1000).toISOString();
    const member = (userId) => ({
      userId, role: 'MEMBER', joinedAt: at, lastReadSeq: 0, muted: false, mutedUntil: null,
      pinned: userId === owner.id && pinned.has(n), archived: false,
    });
    const chatId = `chat-${prefix}-${n}`;
    ctx.store.chats.set(chatId, {
      id: chatId, type: 'PRIVATE', title: null, description: null, photo: null, createdAt: at, createdBy: owner.id,
      onlyAdminsCanAddMembers: true, onlyAdminsCanPin: false, pins: [], pinsUpdatedAt: null,
      members: [member(owner.id), member(id)],
    });
    const messages = [];
    for (let seq = 1; seq <= unread; ++seq) {
      messages.push({
        id: `msg-${chatId}-${seq}`, chatId, seq, type: 'TEXT', text: `Hello from peer ${n} (${seq})`, media: [],
        senderId: id, replyToId: null, mentions: [], editedAt: null, deleted: false, deletedAt: null,
        createdAt: at, updatedAt: at,
      });
    }
    ctx.store.messages.set(chatId, messages);
  }
  return { ok: true, added: count };
}

// Control: POST /control/presence {userId, isOnline, lastSeenAt?, emit?}: changes what
// lookups answer and, unless emit is false, tells every socket with a "presence" event.
function setPresence(ctx, realtime) {
  const b = ctx.body || {};
  const user = ctx.store.user(b.userId);
  if (!user) throw httpError(404, 'NOT_FOUND', 'no such user');
  if (typeof b.isOnline !== 'boolean') throw httpError(400, 'INVALID_BODY', '"isOnline" must be true or false');
  user.isOnline = b.isOnline;
  user.lastSeenAt = b.isOnline ? null : (b.lastSeenAt || ctx.store.now().toISOString());
  const payload = { userId: user.id, isOnline: user.isOnline, lastSeenAt: user.lastSeenAt };
  const delivered = b.emit === false ? 0 : realtime.toAll('presence', payload);
  return { ok: true, delivered };
}

// Control: GET /control/reports
function reports(ctx) {
  return ctx.store.reports || [];
}

module.exports = {
  search, pagedSearch, lookUp, lookUpMany, blocked, block, unblock, report, privateChat, addPeople, seedDirectChats, setPresence, reports,
};
