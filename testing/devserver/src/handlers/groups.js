'use strict';

// Group administration: creating a group, its members page by page, adding and
// removing members, roles, leaving, renaming and the two admin switches. Rights
// are checked here, whatever the client offered; every change is announced with
// "chat.added", "chat.updated" or "chat.removed".

const { httpError } = require('../router');
const { requireClientHeaders } = require('../client_headers');
const chats = require('./chats');

const TITLE_MAX = 64;
const MEMBERS_PAGE_LIMIT = 100;

function memberOf(chat, userId) {
  return chat.members.find((m) => m.userId === userId) || null;
}

function isLeader(member) {
  return Boolean(member) && (member.role === 'OWNER' || member.role === 'ADMIN');
}

// The group, when the user is one of its members; else 404 as the real backend answers.
function requireGroup(ctx, userId) {
  const chat = ctx.store.chat(ctx.params.id);
  if (!chat || chat.type !== 'GROUP' || !memberOf(chat, userId)) throw httpError(404, 'NOT_FOUND', 'Chat not found');
  return chat;
}

function requireLeader(chat, userId) {
  if (!isLeader(memberOf(chat, userId))) throw httpError(403, 'FORBIDDEN', 'Only the owner and admins can do that');
}

function checkedTitle(value) {
  if (typeof value !== 'string') throw httpError(400, 'VALIDATION_ERROR', 'title must be a string');
  const title = value.trim();
  if (!title) throw httpError(400, 'VALIDATION_ERROR', 'title should not be empty');
  if ([...title].length > TITLE_MAX) {
    throw httpError(400, 'VALIDATION_ERROR', `title must be shorter than or equal to ${TITLE_MAX} characters`);
  }
  return title;
}

function checkedIds(ctx, value, field) {
  if (!Array.isArray(value) || value.length === 0 || value.some((id) => typeof id !== 'string' || !id)) {
    throw httpError(400, 'VALIDATION_ERROR', `${field} must contain at least 1 elements`);
  }
  const ids = [...new Set(value)];
  for (const id of ids) {
    const user = ctx.store.user(id);
    if (!user || user.accountStatus === 'deleted') throw httpError(404, 'NOT_FOUND', 'User not found');
  }
  return ids;
}

function newMember(userId, role, now) {
  return {
    userId,
    role,
    joinedAt: now,
    lastReadSeq: 0,
    muted: false,
    mutedUntil: null,
    pinned: false,
    archived: false,
  };
}

function announceUpdated(ctx, chat) {
  for (const userId of ctx.store.memberIds(chat.id)) {
    ctx.realtime.toUser(userId, 'chat.updated', { chat: chats.detailFor(ctx.store, chat, userId) });
  }
}

// Who takes over when a leader leaves: the earliest-joined admin, else the
// earliest-joined member, becomes owner; a last admin leaving makes the
// earliest-joined member an admin.
function succeed(chat, leaver) {
  if (!isLeader(leaver)) return;
  const others = chat.members
    .filter((m) => m.userId !== leaver.userId)
    .map((m, i) => ({ m, i }))
    .sort((a, b) => Date.parse(a.m.joinedAt) - Date.parse(b.m.joinedAt) || a.i - b.i)
    .map((x) => x.m);
  if (others.length === 0 || others.some((m) => m.role === 'OWNER')) return;
  const admins = others.filter((m) => m.role === 'ADMIN');
  if (leaver.role === 'OWNER') {
    (admins[0] || others[0]).role = 'OWNER';
  } else if (admins.length === 0) {
    others[0].role = 'ADMIN';
  }
}

// POST /api/v1/mobile/chats/groups {title, memberIds}
function create(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const b = ctx.body || {};
  const title = checkedTitle(b.title);
  const ids = checkedIds(ctx, b.memberIds, 'memberIds').filter((id) => id !== userId);
  const now = ctx.store.now().toISOString();
  const id = `chat-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`;
  const chat = {
    id,
    type: 'GROUP',
    title,
    description: null,
    photo: null,
    createdAt: now,
    createdBy: userId,
    onlyAdminsCanAddMembers: true,
    onlyAdminsCanPin: false,
    pins: [],
    pinsUpdatedAt: null,
    members: [newMember(userId, 'OWNER', now), ...ids.map((m) => newMember(m, 'MEMBER', now))],
  };
  ctx.store.chats.set(id, chat);
  ctx.store.messages.set(id, []);
  chats.announceAdded(ctx, chat);
  return chats.detailFor(ctx.store, chat, userId);
}

// PATCH /api/v1/mobile/chats/:id {title?, onlyAdminsCanAddMembers?, onlyAdminsCanPin?}
function update(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireGroup(ctx, userId);
  requireLeader(chat, userId);
  const b = ctx.body || {};
  const title = b.title !== undefined ? checkedTitle(b.title) : undefined;
  for (const key of ['onlyAdminsCanAddMembers', 'onlyAdminsCanPin']) {
    if (b[key] !== undefined && typeof b[key] !== 'boolean') throw httpError(400, 'VALIDATION_ERROR', `${key} must be a boolean value`);
  }
  if (title !== undefined) chat.title = title;
  if (b.onlyAdminsCanAddMembers !== undefined) chat.onlyAdminsCanAddMembers = b.onlyAdminsCanAddMembers;
  if (b.onlyAdminsCanPin !== undefined) chat.onlyAdminsCanPin = b.onlyAdminsCanPin;
  announceUpdated(ctx, chat);
  return chats.detailFor(ctx.store, chat, userId);
}

// GET /api/v1/mobile/chats/:id/members?page&limit: pages start at 1.
function members(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireGroup(ctx, userId);
  const limit = Math.min(Math.max(parseInt(ctx.query.limit, 10) || MEMBERS_PAGE_LIMIT, 1), MEMBERS_PAGE_LIMIT);
  const page = Math.max(parseInt(ctx.query.page, 10) || 1, 1);
  const all = chats.membersOf(ctx.store, chat);
  const data = all.slice((page - 1) * limit, page * limit);
  return { data, meta: { page, limit, total: all.length, totalPages: Math.ceil(all.length / limit) } };
}

// POST /api/v1/mobile/chats/:id/members {userIds}
function addMembers(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireGroup(ctx, userId);
  if (chat.onlyAdminsCanAddMembers && !isLeader(memberOf(chat, userId))) {
    throw httpError(403, 'ADD_MEMBERS_ADMINS_ONLY', 'Only admins can add members to this group');
  }
  const ids = checkedIds(ctx, (ctx.body || {}).userIds, 'userIds').filter((id) => !memberOf(chat, id));
  const now = ctx.store.now().toISOString();
  for (const id of ids) chat.members.push(newMember(id, 'MEMBER', now));
  for (const id of ids) ctx.realtime.toUser(id, 'chat.added', { chat: chats.detailFor(ctx.store, chat, id) });
  announceUpdated(ctx, chat);
  return chats.detailFor(ctx.store, chat, userId);
}

// DELETE /api/v1/mobile/chats/:id/members/:userId
function removeMember(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireGroup(ctx, userId);
  requireLeader(chat, userId);
  const target = memberOf(chat, ctx.params.userId);
  if (!target) throw httpError(404, 'NOT_FOUND', 'Member not found');
  if (target.userId === userId || target.role === 'OWNER') throw httpError(403, 'FORBIDDEN', 'This member cannot be removed');
  chat.members = chat.members.filter((m) => m !== target);
  ctx.realtime.toUser(target.userId, 'chat.removed', { chatId: chat.id });
  announceUpdated(ctx, chat);
  return { success: true };
}

// PATCH /api/v1/mobile/chats/:id/members/:userId {role: "ADMIN" | "MEMBER"}
function setRole(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireGroup(ctx, userId);
  requireLeader(chat, userId);
  const role = (ctx.body || {}).role;
  if (role !== 'ADMIN' && role !== 'MEMBER') throw httpError(400, 'VALIDATION_ERROR', 'role must be one of the following values: ADMIN, MEMBER');
  const target = memberOf(chat, ctx.params.userId);
  if (!target) throw httpError(404, 'NOT_FOUND', 'Member not found');
  if (target.userId === userId || target.role === 'OWNER') throw httpError(403, 'FORBIDDEN', 'This role cannot be changed');
  target.role = role;
  announceUpdated(ctx, chat);
  return { success: true };
}

// POST /api/v1/mobile/chats/:id/leave
function leave(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const chat = requireGroup(ctx, userId);
  const leaver = memberOf(chat, userId);
  succeed(chat, leaver);
  chat.members = chat.members.filter((m) => m !== leaver);
  ctx.realtime.toUser(userId, 'chat.removed', { chatId: chat.id });
  if (chat.members.length === 0) {
    ctx.store.chats.delete(chat.id);
    ctx.store.messages.delete(chat.id);
  } else {
    announceUpdated(ctx, chat);
  }
  return { success: true };
}

// Control: POST /control/groups/members {chatId, count, role?}: adds `count`
// generated people to a group, for tests of long member lists.
function addGeneratedMembers(store, chatId, count, role) {
  const chat = store.chat(chatId);
  if (!chat || chat.type !== 'GROUP') return false;
  const base = Date.parse(chat.createdAt) || Date.now();
  for (let i = 0; i < count; i += 1) {
    const id = `user-gen-${chatId}-${chat.members.length}`;
    store.users.set(id, {
      id,
      firstName: 'Member',
      lastName: String(chat.members.length),
      name: `Member ${chat.members.length}`,
      username: null,
      phone: null,
      jobTitle: null,
      avatarUrl: null,
      accountStatus: 'active',
      isOnline: false,
      lastSeenAt: null,
    });
    chat.members.push(newMember(id, role || 'MEMBER', new Date(base + chat.members.length * 1000).toISOString()));
  }
  return true;
}

// Control: POST /control/groups/role {chatId, userId, role}: changes a role
// behind the client's back, as another device or admin would.
function setRoleQuietly(store, chatId, userId, role) {
  const chat = store.chat(chatId);
  const member = chat ? memberOf(chat, userId) : null;
  if (!member || !['OWNER', 'ADMIN', 'MEMBER'].includes(role)) return false;
  member.role = role;
  return true;
}

module.exports = { create, update, members, addMembers, removeMember, setRole, leave, addGeneratedMembers, setRoleQuietly };
