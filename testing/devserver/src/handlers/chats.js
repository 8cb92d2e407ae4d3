'use strict';

// The chat list, one chat's detail, per-user chat settings, reading and direct
// chats, with the realtime events they cause.

const { httpError } = require('../router');
const { requireClientHeaders } = require('../client_headers');

const PAGE_LIMIT = 100;
const FOREVER = '9999-12-31T00:00:00.000Z';
const DETAIL_MEMBERS = 200;

function memberOf(chat, userId) {
  return chat.members.find((m) => m.userId === userId) || null;
}

// The chat, when the user is one of its members; else 404 as the real backend answers.
function requireChat(ctx, userId) {
  const chat = ctx.store.chat(ctx.params.id);
  if (!chat || !memberOf(chat, userId)) throw httpError(404, 'NOT_FOUND', 'Chat not found');
  return chat;
}

function lastOf(store, chatId) {
  const list = store.messagesOf(chatId);
  return list.length ? list[list.length - 1] : null;
}

function lastSeqOf(store, chatId) {
  const last = lastOf(store, chatId);
  return last ? last.seq : 0;
}

function isMutedNow(member) {
  return Boolean(member.muted) && (!member.mutedUntil || Date.parse(member.mutedUntil) > Date.now());
}

// A message's status as its sender sees it: read once every other member has read it.
function statusOf(chat, message) {
  const others = chat.members.filter((m) => m.userId !== message.senderId);
  return others.length > 0 && others.every((m) => m.lastReadSeq >= message.seq) ? 'read' : 'sent';
}

function peerOf(store, chat, userId) {
  const member = chat.members.find((m) => m.userId !== userId);
  const user = member ? store.user(member.userId) : null;
  if (!user) return null;
  return {
    id: user.id,
    name: user.name,
    username: user.username,
    avatar: user.avatarUrl,
    isOnline: Boolean(user.isOnline),
    lastSeenAt: user.lastSeenAt,
  };
}

function unreadOf(store, chat, member) {
  return store.messagesOf(chat.id).filter((m) => m.seq > member.lastReadSeq && m.senderId !== member.userId).length;
}

function listItem(store, chat, userId) {
  const member = memberOf(chat, userId);
  const last = lastOf(store, chat.id);
  const sender = last ? store.user(last.senderId) : null;
  return {
    id: chat.id,
    type: chat.type,
    title: chat.type === 'GROUP' ? chat.title : null,
    photo: chat.photo,
    peer: chat.type === 'PRIVATE' ? peerOf(store, chat, userId) : null,
    lastMessage: last
      ? {
          id: last.id,
          seq: last.seq,
          type: last.type,
          text: last.deleted ? null : last.text,
          senderId: last.senderId,
          senderName: sender ? sender.name : null,
          createdAt: last.createdAt,
          deleted: Boolean(last.deleted),
          status: statusOf(chat, last),
        }
      : null,
    unreadCount: unreadOf(store, chat, member),
    unreadMentionCount: 0,
    role: chat.type === 'GROUP' ? member.role : null,
    pinsUpdatedAt: chat.pinsUpdatedAt,
    muted: isMutedNow(member),
    mutedUntil: isMutedNow(member) ? member.mutedUntil : null,
    pinned: Boolean(member.pinned),
    archived: Boolean(member.archived),
  };
}

function activityOf(store, chat) {
  const last = lastOf(store, chat.id);
  return Date.parse(last ? last.createdAt : chat.createdAt);
}

function detail(store, chat, userId) {
  const member = memberOf(chat, userId);
  return {
    id: chat.id,
    type: chat.type,
    title: chat.title,
    description: chat.description,
    photo: chat.photo,
    createdAt: chat.createdAt,
    myRole: member ? member.role : null,
    membersCount: chat.members.length,
    onlyAdminsCanAddMembers: chat.onlyAdminsCanAddMembers,
    onlyAdminsCanPin: chat.onlyAdminsCanPin,
    pinnedCount: chat.pins.length,
    pinsUpdatedAt: chat.pinsUpdatedAt,
    // The detail carries the first 200 members; the rest come page by page.
    members: membersOf(store, chat).slice(0, DETAIL_MEMBERS),
  };
}

// Every member of a chat as the wire shows them.
function membersOf(store, chat) {
  return chat.members.map((m) => {
    const user = store.user(m.userId) || {};
    return {
      id: m.userId,
      name: user.name || '',
      username: user.username || null,
      jobTitle: user.jobTitle || null,
      avatar: user.avatarUrl || null,
      role: m.role,
      joinedAt: m.joinedAt,
      isOnline: Boolean(user.isOnline),
      lastSeenAt: user.lastSeenAt || null,
      banned: false,
    };
  });
}

function settingsOf(member) {
  return {
    muted: isMutedNow(member),
    mutedUntil: isMutedNow(member) ? member.mutedUntil : null,
    pinned: Boolean(member.pinned),
    archived: Boolean(member.archived),
  };
}

// GET /api/v1/mobile/chats?limit&cursor: the user's chats, latest activity first;
// the cursor is the offset of the next page.
function list(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  // A backend may answer pages of its own size whatever the client asked (/control/chats/page-size).
  const limit = ctx.store.chatPageSize || Math.min(Math.max(parseInt(ctx.query.limit, 10) || PAGE_LIMIT, 1), PAGE_LIMIT);
  const offset = Math.max(parseInt(ctx.query.cursor, 10) || 0, 0);
  const chats = ctx.store
    .chatsOf(userId)
    .sort((a, b) => activityOf(ctx.store, b) - activityOf(ctx.store, a) || a.id.localeCompare(b.id));
  const page = chats.slice(offset, offset + limit);
  const next = offset + limit < chats.length ? String(offset + limit) : null;
  return { data: page.map((c) => listItem(ctx.store, c, userId)), nextCursor: next };
}

// GET /api/v1/mobile/chats/:id
function get(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  return detail(ctx.store, requireChat(ctx, userId), userId);
}

// PATCH /api/v1/mobile/chats/:id/settings {mutedUntil?, muteForever?, pinned?}
function updateSettings(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireChat(ctx, userId);
  const member = memberOf(chat, userId);
  const b = ctx.body || {};
  if (b.pinned !== undefined) {
    if (typeof b.pinned !== 'boolean') throw httpError(400, 'VALIDATION_ERROR', 'pinned must be a boolean value');
    member.pinned = b.pinned;
  }
  if (b.muteForever !== undefined) {
    if (typeof b.muteForever !== 'boolean') throw httpError(400, 'VALIDATION_ERROR', 'muteForever must be a boolean value');
    member.muted = b.muteForever;
    member.mutedUntil = b.muteForever ? FOREVER : null;
  }
  if (b.mutedUntil !== undefined && b.mutedUntil !== null) {
    const until = typeof b.mutedUntil === 'string' ? Date.parse(b.mutedUntil) : NaN;
    if (Number.isNaN(until)) throw httpError(400, 'VALIDATION_ERROR', 'mutedUntil must be a valid ISO 8601 date string');
    if (until <= Date.now()) throw httpError(400, 'VALIDATION_ERROR', 'mutedUntil must be in the future');
    member.muted = true;
    member.mutedUntil = new Date(until).toISOString();
  }
  const settings = settingsOf(member);
  ctx.realtime.toUser(userId, 'chat.settings', { chatId: chat.id, settings });
  return settings;
}

// POST /api/v1/mobile/chats/:id/read {seq}
function read(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireChat(ctx, userId);
  const b = ctx.body || {};
  if (!Number.isInteger(b.seq) || b.seq < 0) throw httpError(400, 'VALIDATION_ERROR', 'seq must be a whole number');
  const member = memberOf(chat, userId);
  member.lastReadSeq = Math.max(member.lastReadSeq, Math.min(b.seq, lastSeqOf(ctx.store, chat.id)));
  const payload = { chatId: chat.id, userId, seq: member.lastReadSeq, unreadCount: unreadOf(ctx.store, chat, member) };
  for (const id of ctx.store.memberIds(chat.id)) ctx.realtime.toUser(id, 'chat.read', payload);
  return { success: true };
}

// Tells every member of a new chat about it with "chat.added".
function announceAdded(ctx, chat) {
  for (const userId of ctx.store.memberIds(chat.id)) ctx.realtime.toUser(userId, 'chat.added', { chat: detail(ctx.store, chat, userId) });
}

// Removes a chat for everyone (a control call): its members hear "chat.removed".
function removeChat(store, realtime, chatId) {
  const chat = store.chat(chatId);
  if (!chat) return false;
  const members = store.memberIds(chatId);
  store.chats.delete(chatId);
  store.messages.delete(chatId);
  for (const userId of members) realtime.toUser(userId, 'chat.removed', { chatId });
  return true;
}

// Changes a group's title or switches (a control call): its members hear "chat.updated".
function updateChat(store, realtime, chatId, fields) {
  const chat = store.chat(chatId);
  if (!chat) return false;
  for (const key of ['title', 'description', 'onlyAdminsCanAddMembers', 'onlyAdminsCanPin']) {
    if (fields[key] !== undefined) chat[key] = fields[key];
  }
  for (const userId of store.memberIds(chatId)) realtime.toUser(userId, 'chat.updated', { chat: detail(store, chat, userId) });
  return true;
}

module.exports = { list, get, updateSettings, read, announceAdded, removeChat, updateChat, detailFor: detail, membersOf };
