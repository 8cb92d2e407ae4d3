'use strict';

// Messages of a chat: thread pages, the changes feed, sending (idempotent on the
// client message id), edits, deletes, reactions, forwards, pins, searches and
// the shared media list, with the realtime events each change emits. The state
// beyond the seeded messages lives here; chat membership is read through
// membersOf only.

const crypto = require('node:crypto');
const { httpError, reply } = require('../router');
const stickers = require('./stickers');
const mediaItems = require('./media');

const MAX_TEXT = 4096;
const MAX_PAGE = 100;
const MAX_CHANGES = 500;
const MAX_PINS = 5;
const TYPES = ['TEXT', 'IMAGE', 'FILE', 'VOICE', 'STICKER', 'VIDEO', 'LOCATION'];
const MEDIA_TYPES = ['IMAGE', 'VIDEO', 'FILE', 'VOICE'];
const MEDIA_PAGE = 50;

// Per seeded message map: the state a reset throws away with it.
const states = new WeakMap();

function stateOf(store) {
  let state = states.get(store.messages);
  if (!state) {
    state = { sent: new Map(), reactions: new Map(), forwards: new Map() };
    states.set(store.messages, state);
  }
  return state;
}

// The one accessor of chat membership.
function membersOf(store, chatId) {
  return store.memberIds(chatId);
}

function requireMember(ctx, chatId) {
  const userId = ctx.requireUser();
  if (!ctx.store.chat(chatId)) throw httpError(404, 'NOT_FOUND', 'chat not found');
  if (!membersOf(ctx.store, chatId).includes(userId)) throw httpError(403, 'FORBIDDEN', 'not a member of this chat');
  return userId;
}

function listOf(store, chatId) {
  if (!store.messages.has(chatId)) store.messages.set(chatId, []);
  return store.messages.get(chatId);
}

function findMessage(store, chatId, messageId) {
  const message = listOf(store, chatId).find((m) => m.id === messageId);
  if (!message) throw httpError(404, 'NOT_FOUND', 'message not found');
  return message;
}

function intQuery(query, key, fallback, max) {
  const raw = query[key];
  if (raw === undefined) return fallback;
  const value = Number(raw);
  if (!Number.isInteger(value) || value < 0) throw httpError(400, 'VALIDATION_ERROR', `${key} must be a whole number`);
  return max === undefined ? value : Math.min(value, max);
}

// Reactions of a message: user id to emoji, one per user.
function reactionsOf(state, messageId) {
  if (!state.reactions.has(messageId)) state.reactions.set(messageId, new Map());
  return state.reactions.get(messageId);
}

function reactionSummary(state, message, viewerId) {
  const counts = new Map();
  for (const [userId, emoji] of reactionsOf(state, message.id)) {
    const entry = counts.get(emoji) || { emoji, count: 0, reactedByMe: false };
    entry.count += 1;
    if (userId === viewerId) entry.reactedByMe = true;
    counts.set(emoji, entry);
  }
  return [...counts.values()];
}

function statusFor(store, message, viewerId) {
  if (message.senderId !== viewerId) return 'sent';
  const chat = store.chat(message.chatId);
  const readByOther = chat && chat.members.some((m) => m.userId !== viewerId && m.lastReadSeq >= message.seq);
  return readByOther ? 'read' : 'sent';
}

function replyOf(store, message) {
  if (!message.replyToId) return null;
  const quoted = listOf(store, message.chatId).find((m) => m.id === message.replyToId);
  if (!quoted) return null;
  const sender = store.user(quoted.senderId);
  return {
    id: quoted.id,
    seq: quoted.seq,
    type: quoted.type,
    textSnippet: quoted.deleted ? null : quoted.text,
    senderName: sender ? sender.name : null,
    deleted: !!quoted.deleted,
  };
}

// A message as the API sends it to `viewerId`.
function record(store, message, viewerId) {
  const state = stateOf(store);
  const sender = store.user(message.senderId);
  const out = {
    id: message.id,
    chatId: message.chatId,
    seq: message.seq,
    type: message.type,
    text: message.deleted ? null : message.text,
    sender: sender ? { id: sender.id, name: sender.name } : { id: message.senderId, name: '' },
    replyTo: replyOf(store, message),
    media: message.media || [],
    reactions: message.deleted ? [] : reactionSummary(state, message, viewerId),
    mentions: message.mentions || [],
    forwarded: !!message.forwardedFrom,
    forwardedFrom: message.forwardedFrom || null,
    editedAt: message.editedAt,
    deletedAt: message.deletedAt || null,
    deleted: !!message.deleted,
    createdAt: message.createdAt,
    updatedAt: message.updatedAt,
    status: statusFor(store, message, viewerId),
  };
  if (message.location) out.location = message.location;
  if (message.sticker) out.sticker = message.sticker;
  if (message.systemEvent) out.systemEvent = message.systemEvent;
  return out;
}

// Sends an event to every member of the chat, each with their own view.
function emitToMembers(ctx, chatId, event, payloadFor) {
  for (const userId of membersOf(ctx.store, chatId)) ctx.realtime.toUser(userId, event, payloadFor(userId));
}

function touch(ctx, message) {
  message.updatedAt = ctx.store.now().toISOString();
}

// GET /api/v1/mobile/chats/:chatId/messages?limit&afterSeq&beforeSeq&type
function list(ctx) {
  const { chatId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const limit = Math.max(1, intQuery(ctx.query, 'limit', 50, MAX_PAGE));
  const afterSeq = intQuery(ctx.query, 'afterSeq', undefined);
  const beforeSeq = intQuery(ctx.query, 'beforeSeq', undefined);
  const type = ctx.query.type;
  let items = listOf(ctx.store, chatId).filter((m) => !type || (m.type === type && !m.deleted));
  if (afterSeq !== undefined) {
    items = items.filter((m) => m.seq > afterSeq).sort((a, b) => a.seq - b.seq).slice(0, limit);
  } else {
    if (beforeSeq !== undefined) items = items.filter((m) => m.seq < beforeSeq);
    items = items.sort((a, b) => b.seq - a.seq).slice(0, limit);
  }
  return items.map((m) => record(ctx.store, m, userId));
}

// GET /api/v1/mobile/chats/:chatId/messages/changes?since&afterId&limit
function changes(ctx) {
  const { chatId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const since = Date.parse(ctx.query.since || '');
  if (Number.isNaN(since)) throw httpError(400, 'VALIDATION_ERROR', 'since must be a date');
  const afterId = ctx.query.afterId || '';
  const limit = Math.max(1, intQuery(ctx.query, 'limit', MAX_CHANGES, MAX_CHANGES));
  const key = (m) => [Date.parse(m.updatedAt), m.id];
  return listOf(ctx.store, chatId)
    .filter((m) => {
      const [at, id] = key(m);
      return at > since || (at === since && id > afterId);
    })
    .sort((a, b) => {
      const [at, id] = key(a);
      const [bt, bid] = key(b);
      return at - bt || (id < bid ? -1 : id > bid ? 1 : 0);
    })
    .slice(0, limit)
    .map((m) => record(ctx.store, m, userId));
}

function validMentions(value, text) {
  if (!Array.isArray(value)) return [];
  return value
    .filter((m) => m && typeof m.userId === 'string' && Number.isInteger(m.offset) && Number.isInteger(m.length))
    .filter((m) => m.offset >= 0 && m.length > 0 && m.offset + m.length <= (text || '').length)
    .slice(0, 25)
    .map((m) => ({ userId: m.userId, offset: m.offset, length: m.length }));
}

function newMessage(ctx, chatId, senderId, fields) {
  const list = listOf(ctx.store, chatId);
  const now = ctx.store.now().toISOString();
  const message = {
    id: `msg-${crypto.randomBytes(6).toString('hex')}`,
    chatId,
    seq: list.reduce((max, m) => Math.max(max, m.seq), 0) + 1,
    senderId,
    replyToId: null,
    mentions: [],
    editedAt: null,
    deleted: false,
    createdAt: now,
    updatedAt: now,
    ...fields,
  };
  list.push(message);
  emitToMembers(ctx, chatId, 'message.new', (userId) => ({ message: record(ctx.store, message, userId) }));
  return message;
}

// POST /api/v1/mobile/chats/:chatId/messages: a repeated clientMessageId answers the first message.
function send(ctx) {
  const { chatId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const b = ctx.body || {};
  if (typeof b.clientMessageId !== 'string' || b.clientMessageId.length === 0) {
    throw httpError(400, 'VALIDATION_ERROR', 'clientMessageId is required');
  }
  const state = stateOf(ctx.store);
  const key = `${chatId}\u0000${userId}\u0000${b.clientMessageId}`;
  const first = state.sent.get(key);
  if (first) return reply(201, record(ctx.store, first, userId));
  if (!TYPES.includes(b.type)) throw httpError(400, 'VALIDATION_ERROR', 'type is not supported');
  const text = typeof b.text === 'string' ? b.text : null;
  if (b.type === 'TEXT' && (!text || text.trim().length === 0)) throw httpError(400, 'VALIDATION_ERROR', 'text is required');
  if (text && [...text].length > MAX_TEXT) throw httpError(400, 'VALIDATION_ERROR', 'text is too long');
  let replyToId = null;
  if (typeof b.replyToId === 'string') {
    findMessage(ctx.store, chatId, b.replyToId);
    replyToId = b.replyToId;
  }
  const fields = { type: b.type, text, replyToId, mentions: validMentions(b.mentions, text) };
  if (b.type === 'LOCATION' && b.location) fields.location = b.location;
  if (b.type === 'STICKER') fields.sticker = stickers.stickerForMessage(ctx.store, String(b.stickerId || ''));
  if (MEDIA_TYPES.includes(b.type)) fields.media = mediaItems.forMessage(ctx.store, userId, b.type, b.mediaIds);
  const message = newMessage(ctx, chatId, userId, fields);
  state.sent.set(key, message);
  if (b.type === 'STICKER') stickers.noteSent(ctx, userId, fields.sticker.id);
  return reply(201, record(ctx.store, message, userId));
}

function requireOwn(message, userId) {
  if (message.senderId !== userId) throw httpError(403, 'FORBIDDEN', 'not your message');
  if (message.deleted) throw httpError(404, 'NOT_FOUND', 'message not found');
}

// A sender deletes their own messages; in a group the owner and admins delete anyone's.
function requireDeleteRight(chat, message, userId) {
  if (message.deleted) throw httpError(404, 'NOT_FOUND', 'message not found');
  if (message.senderId === userId) return;
  if (chat.type === 'GROUP' && isGroupLeader(chat, userId)) return;
  throw httpError(403, 'FORBIDDEN', 'not your message');
}

// PATCH /api/v1/mobile/chats/:chatId/messages/:messageId {text, mentions}
function edit(ctx) {
  const { chatId, messageId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const message = findMessage(ctx.store, chatId, messageId);
  requireOwn(message, userId);
  const b = ctx.body || {};
  if (typeof b.text !== 'string' || b.text.trim().length === 0) throw httpError(400, 'VALIDATION_ERROR', 'text is required');
  if ([...b.text].length > MAX_TEXT) throw httpError(400, 'VALIDATION_ERROR', 'text is too long');
  message.text = b.text;
  if (b.mentions !== undefined) message.mentions = validMentions(b.mentions, b.text);
  message.editedAt = ctx.store.now().toISOString();
  touch(ctx, message);
  emitToMembers(ctx, chatId, 'message.updated', (id) => ({ message: record(ctx.store, message, id) }));
  return record(ctx.store, message, userId);
}

// DELETE /api/v1/mobile/chats/:chatId/messages/:messageId?scope=everyone
function remove(ctx) {
  const { chatId, messageId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const message = findMessage(ctx.store, chatId, messageId);
  requireDeleteRight(ctx.store.chat(chatId), message, userId);
  message.deleted = true;
  message.deletedAt = ctx.store.now().toISOString();
  message.updatedAt = message.deletedAt;
  const chat = ctx.store.chat(chatId);
  chat.pins = (chat.pins || []).filter((p) => p.messageId !== messageId);
  emitToMembers(ctx, chatId, 'message.deleted', () => ({ chatId, messageId, seq: message.seq }));
  return undefined;
}

function emitReactions(ctx, chatId, message, userId, emoji) {
  const state = stateOf(ctx.store);
  emitToMembers(ctx, chatId, 'message.reactions', () => ({
    chatId,
    messageId: message.id,
    reactions: reactionSummary(state, message, null).map(({ emoji: e, count }) => ({ emoji: e, count })),
    userId,
    emoji,
    updatedAt: message.updatedAt,
  }));
}

// PUT /api/v1/mobile/chats/:chatId/messages/:messageId/reaction {emoji}
function react(ctx) {
  const { chatId, messageId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const message = findMessage(ctx.store, chatId, messageId);
  const emoji = ctx.body && ctx.body.emoji;
  if (typeof emoji !== 'string' || emoji.length === 0 || emoji.length > 16) {
    throw httpError(400, 'REACTION_NOT_ALLOWED', 'emoji is not allowed');
  }
  reactionsOf(stateOf(ctx.store), messageId).set(userId, emoji);
  touch(ctx, message);
  emitReactions(ctx, chatId, message, userId, emoji);
  return undefined;
}

// DELETE /api/v1/mobile/chats/:chatId/messages/:messageId/reaction
function unreact(ctx) {
  const { chatId, messageId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const message = findMessage(ctx.store, chatId, messageId);
  reactionsOf(stateOf(ctx.store), messageId).delete(userId);
  touch(ctx, message);
  emitReactions(ctx, chatId, message, userId, null);
  return undefined;
}

// GET /api/v1/mobile/chats/:chatId/messages/:messageId/reactions?page&limit
function reactors(ctx) {
  const { chatId, messageId } = ctx.params;
  requireMember(ctx, chatId);
  findMessage(ctx.store, chatId, messageId);
  const page = Math.max(1, intQuery(ctx.query, 'page', 1));
  const limit = Math.max(1, intQuery(ctx.query, 'limit', 100, 100));
  const all = [...reactionsOf(stateOf(ctx.store), messageId)].map(([userId, emoji]) => {
    const user = ctx.store.user(userId);
    return { user: { id: userId, name: user ? user.name : '' }, emoji };
  });
  const totalPages = Math.max(1, Math.ceil(all.length / limit));
  return { data: all.slice((page - 1) * limit, page * limit), meta: { page, limit, total: all.length, totalPages } };
}

// POST /api/v1/mobile/chats/:chatId/messages/:messageId/forward {chatIds, clientMessageId}
function forward(ctx) {
  const { chatId, messageId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const source = findMessage(ctx.store, chatId, messageId);
  if (source.deleted) throw httpError(400, 'FORWARD_NOT_ALLOWED', 'message cannot be forwarded');
  const b = ctx.body || {};
  if (!Array.isArray(b.chatIds) || b.chatIds.length === 0 || typeof b.clientMessageId !== 'string') {
    throw httpError(400, 'VALIDATION_ERROR', 'chatIds and clientMessageId are required');
  }
  const state = stateOf(ctx.store);
  const author = ctx.store.user(source.senderId);
  // Every target is checked before any copy is made: a refused request changes nothing.
  for (const target of b.chatIds) {
    if (!membersOf(ctx.store, target).includes(userId)) throw httpError(403, 'FORBIDDEN', 'not a member of a target chat');
  }
  for (const target of b.chatIds) {
    const key = `${target}\u0000${userId}\u0000${b.clientMessageId}`;
    if (state.forwards.has(key)) continue;
    const copy = newMessage(ctx, target, userId, {
      type: source.type,
      text: source.text,
      forwardedFrom: { id: source.senderId, name: author ? author.name : '' },
    });
    state.forwards.set(key, copy);
  }
  return undefined;
}

function pinRecords(ctx, chat, viewerId) {
  return (chat.pins || []).map((p) => {
    const message = findMessage(ctx.store, chat.id, p.messageId);
    const pinner = ctx.store.user(p.pinnedById);
    return {
      message: record(ctx.store, message, viewerId),
      pinnedAt: p.pinnedAt,
      pinnedById: p.pinnedById,
      pinnedByName: pinner ? pinner.name : null,
    };
  });
}

function emitPins(ctx, chat) {
  chat.pinsUpdatedAt = ctx.store.now().toISOString();
  emitToMembers(ctx, chat.id, 'chat.pins', () => ({
    chatId: chat.id,
    pins: chat.pins.map((p) => ({ messageId: p.messageId, pinnedById: p.pinnedById, pinnedAt: p.pinnedAt })),
    pinsUpdatedAt: chat.pinsUpdatedAt,
  }));
}

// GET /api/v1/mobile/chats/:chatId/pins
function pins(ctx) {
  const { chatId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  return { data: pinRecords(ctx, ctx.store.chat(chatId), userId) };
}

function isGroupLeader(chat, userId) {
  const member = (chat.members || []).find((m) => m.userId === userId);
  return Boolean(member) && (member.role === 'OWNER' || member.role === 'ADMIN');
}

// Groups that keep pinning to admins refuse other members.
function requirePinRight(chat, userId) {
  if (chat.type === 'GROUP' && chat.onlyAdminsCanPin && !isGroupLeader(chat, userId)) {
    throw httpError(403, 'FORBIDDEN', 'only admins can pin in this group');
  }
}

// POST /api/v1/mobile/chats/:chatId/messages/:messageId/pin
function pin(ctx) {
  const { chatId, messageId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const message = findMessage(ctx.store, chatId, messageId);
  if (message.deleted) throw httpError(404, 'NOT_FOUND', 'message not found');
  const chat = ctx.store.chat(chatId);
  requirePinRight(chat, userId);
  chat.pins = chat.pins || [];
  if (!chat.pins.some((p) => p.messageId === messageId)) {
    if (chat.pins.length >= MAX_PINS) throw httpError(400, 'PIN_LIMIT', 'too many pins');
    chat.pins.unshift({ messageId, pinnedById: userId, pinnedAt: ctx.store.now().toISOString() });
    emitPins(ctx, chat);
  }
  return undefined;
}

// DELETE /api/v1/mobile/chats/:chatId/messages/:messageId/pin
function unpin(ctx) {
  const { chatId, messageId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const chat = ctx.store.chat(chatId);
  requirePinRight(chat, userId);
  chat.pins = (chat.pins || []).filter((p) => p.messageId !== messageId);
  emitPins(ctx, chat);
  return undefined;
}

// DELETE /api/v1/mobile/chats/:chatId/pins
function unpinAll(ctx) {
  const { chatId } = ctx.params;
  const userId = requireMember(ctx, chatId);
  const chat = ctx.store.chat(chatId);
  if (chat.type === 'GROUP' && !isGroupLeader(chat, userId)) throw httpError(403, 'FORBIDDEN', 'only admins can unpin all');
  chat.pins = [];
  emitPins(ctx, chat);
  return undefined;
}

function snippetMatches(message, q) {
  return !message.deleted && typeof message.text === 'string' && message.text.toLowerCase().includes(q.toLowerCase());
}

function searchQuery(ctx) {
  const q = typeof ctx.query.q === 'string' ? ctx.query.q.trim() : '';
  if (q.length < 2) throw httpError(400, 'VALIDATION_ERROR', 'query is too short', { field: 'query' });
  return q;
}

function page(items, ctx) {
  const limit = Math.max(1, intQuery(ctx.query, 'limit', 50, MAX_PAGE));
  const start = Math.max(0, intQuery(ctx.query, 'cursor', 0));
  const data = items.slice(start, start + limit);
  return { data, nextCursor: start + limit < items.length ? String(start + limit) : null };
}

// GET /api/v1/mobile/chats/:chatId/search?q&limit&cursor
function searchInChat(ctx) {
  const { chatId } = ctx.params;
  requireMember(ctx, chatId);
  const q = searchQuery(ctx);
  const hits = listOf(ctx.store, chatId)
    .filter((m) => snippetMatches(m, q))
    .sort((a, b) => b.seq - a.seq)
    .map((m) => ({ messageId: m.id, seq: m.seq, createdAt: m.createdAt, senderId: m.senderId, snippet: m.text }));
  return page(hits, ctx);
}

// GET /api/v1/mobile/search?q&tab&limit&cursor (tab "all", "messages", "media"
// or "files"): texts match their text; media their caption; files their name or caption.
function searchAll(ctx) {
  const userId = ctx.requireUser();
  const q = searchQuery(ctx).toLowerCase();
  const found = { messages: [], media: [], files: [] };
  for (const chat of ctx.store.chatsOf(userId)) {
    for (const m of listOf(ctx.store, chat.id)) {
      if (m.deleted) continue;
      const chatRef = { id: chat.id, type: chat.type, title: chat.title };
      const text = typeof m.text === 'string' ? m.text : '';
      const item = (m.media || [])[0];
      if (m.type === 'TEXT' && text.toLowerCase().includes(q)) {
        const sender = ctx.store.user(m.senderId);
        found.messages.push({
          messageId: m.id,
          chat: chatRef,
          seq: m.seq,
          createdAt: m.createdAt,
          sender: { id: m.senderId, name: sender ? sender.name : '' },
          snippet: m.text,
        });
      } else if (item && (m.type === 'FILE' || m.type === 'IMAGE' || m.type === 'VIDEO')) {
        const name = m.type === 'FILE' && typeof item.fileName === 'string' ? item.fileName : '';
        if (!`${name}\n${text}`.toLowerCase().includes(q)) continue;
        const hit = { messageId: m.id, chat: chatRef, media: item, seq: m.seq, createdAt: m.createdAt };
        (m.type === 'FILE' ? found.files : found.media).push(hit);
      }
    }
  }
  for (const list of Object.values(found)) list.sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1));
  const tab = ctx.query.tab || 'all';
  if (tab === 'all') {
    const first = (list) => ({ items: list.slice(0, 5), hasMore: list.length > 5 });
    return { messages: first(found.messages), media: first(found.media), files: first(found.files) };
  }
  if (!found[tab]) throw httpError(400, 'VALIDATION_ERROR', 'unsupported tab', { field: 'tab' });
  return page(found[tab], ctx);
}

// GET /api/v1/mobile/chats/:chatId/media?limit&cursor: the photos and videos of
// the chat, newest message first, one row per item in album order; the cursor
// is an offset.
function media(ctx) {
  const { chatId } = ctx.params;
  requireMember(ctx, chatId);
  const limit = Math.max(1, intQuery(ctx.query, 'limit', MEDIA_PAGE, MAX_PAGE));
  const offset = intQuery(ctx.query, 'cursor', 0);
  const rows = [];
  const newestFirst = listOf(ctx.store, chatId).filter((m) => !m.deleted).sort((a, b) => b.seq - a.seq);
  for (const m of newestFirst) {
    if (m.type !== 'IMAGE' && m.type !== 'VIDEO') continue;
    for (const item of m.media || []) {
      if (item.kind !== 'IMAGE' && item.kind !== 'VIDEO') continue;
      rows.push({ messageId: m.id, media: item, seq: m.seq, createdAt: m.createdAt, senderId: m.senderId });
    }
  }
  const page = rows.slice(offset, offset + limit);
  return { data: page, nextCursor: offset + limit < rows.length ? String(offset + limit) : null };
}

// Control: appends `count` text messages to a chat (seq numbers following on),
// spaced one second apart and ending now; those whose seq is in `deleted` are
// deleted; `type` 'FILE', 'IMAGE', 'VIDEO' or 'VOICE' makes them media messages
// of that kind, each with one stored item. Returns the seq range added.
// `text`, when given, is every seeded message's text, taken as it is: no
// limit applies, as from a server that does not enforce one.
function seedMessages(store, { chatId, count, senderId, deleted, type, text }) {
  const kinds = { FILE: 'FILE', IMAGE: 'IMAGE', VIDEO: 'VIDEO', VOICE: 'AUDIO' };
  if (type && type !== 'TEXT' && !kinds[type]) {
    throw httpError(400, 'VALIDATION_ERROR', 'type must be TEXT, FILE, IMAGE, VIDEO or VOICE');
  }
  const kind = type && type !== 'TEXT' ? kinds[type] : null;
  if (!store.chat(chatId)) throw httpError(404, 'NOT_FOUND', 'chat not found');
  const list = listOf(store, chatId);
  const first = list.reduce((max, m) => Math.max(max, m.seq), 0) + 1;
  const end = Date.now();
  const gone = new Set(Array.isArray(deleted) ? deleted : []);
  // The stored item a seeded media message carries (no file is uploaded for it).
  const itemFor = (seq) => {
    const id = `media-${chatId}-${seq}`;
    switch (kind) {
      case 'FILE':
        return { id, kind, fileName: `report-${seq}.pdf`, mimeType: 'application/pdf', sizeBytes: 2048 };
      case 'IMAGE':
        return { id, kind, fileName: `photo-${seq}.jpg`, mimeType: 'image/jpeg', sizeBytes: 2048, width: 400, height: 300 };
      case 'VIDEO':
        return { id, kind, fileName: `clip-${seq}.mp4`, mimeType: 'video/mp4', sizeBytes: 4096, width: 640, height: 360,
          durationSec: 75 };
      default:
        return { id, kind, fileName: `voice-${seq}.m4a`, mimeType: 'audio/mp4', sizeBytes: 1024, durationSec: 7,
          waveform: [0.2, 0.6, 0.4] };
    }
  };
  for (let i = 0; i < count; i += 1) {
    const seq = first + i;
    const at = new Date(end - (count - i) * 1000).toISOString();
    list.push({
      id: `msg-${chatId}-${seq}`,
      chatId,
      seq,
      type: kind ? type : 'TEXT',
      text: kind ? null : text !== undefined ? text : `message ${seq}`,
      media: kind ? [itemFor(seq)] : [],
      senderId: senderId || membersOf(store, chatId)[0],
      replyToId: null,
      mentions: [],
      editedAt: null,
      deleted: gone.has(seq),
      deletedAt: gone.has(seq) ? at : null,
      createdAt: at,
      updatedAt: at,
    });
  }
  return { first, last: first + count - 1 };
}

// Control: the client message ids the server accepted, in order, per chat.
function sentClientIds(store, chatId) {
  const ids = [];
  for (const [key, message] of stateOf(store).sent) {
    const [chat, , clientId] = key.split('\u0000');
    if (!chatId || chat === chatId) ids.push({ chatId: chat, clientMessageId: clientId, seq: message.seq });
  }
  return ids;
}

module.exports = {
  newMessage,
  seedMessages,
  sentClientIds,
  list,
  changes,
  send,
  edit,
  remove,
  react,
  unreact,
  reactors,
  forward,
  pins,
  pin,
  unpin,
  unpinAll,
  searchInChat,
  searchAll,
  media,
  membersOf,
};
