'use strict';

// The whole in-memory state: seeded domain data, sessions, scripted answers and
// the logs that tests read back through the control port.

const crypto = require('node:crypto');
const { buildSeed } = require('./seed');

// Logs are bounded so a long demo session does not grow without limit.
const LOG_LIMIT = 1000;

// Sessions expire after 30 days, as the real backend's remember-me sessions do.
const SESSION_LIFETIME_MS = 30 * 24 * 60 * 60 * 1000;

function pushBounded(list, item) {
  list.push(item);
  if (list.length > LOG_LIMIT) list.splice(0, list.length - LOG_LIMIT);
}

function scriptKey(method, path) {
  return `${String(method).toUpperCase()} ${path}`;
}

class Store {
  constructor(options) {
    this.seedName = (options && options.seed) || 'demo';
    this.reset();
  }

  now() {
    return new Date();
  }

  // Back to the seed: domain data, sessions, scripts, logs and the realtime refusal.
  reset(seedName) {
    if (seedName) this.seedName = seedName;
    const seeded = buildSeed(this.seedName, Date.now());
    this.users = seeded.users;
    this.chats = seeded.chats;
    this.messages = seeded.messages;
    this.sessions = new Map();
    this.scripts = new Map();
    this.requests = [];
    this.handshakes = [];
    this.clientEvents = [];
    this.socketRefusal = null;
    this.accessRequests = [];
    this.signInFailures = new Map();
    this.accessRequestsDisabled = false;
    this.chatPageSize = null;
    this.latency = null;
    // A reset lets every held answer go.
    this.releaseHeld();
    // Who blocks whom (user id to a map of blocked id to the time), and the reports sent.
    this.blocks = new Map();
    this.reports = [];
  }

  // --- sessions -----------------------------------------------------------

  createSession(userId, extra) {
    const token = crypto.randomBytes(24).toString('base64url');
    const now = this.now();
    this.sessions.set(token, {
      token,
      userId,
      createdAt: now.toISOString(),
      id: `session-${crypto.randomBytes(6).toString('hex')}`,
      expiresAt: new Date(now.getTime() + SESSION_LIFETIME_MS).toISOString(),
      ...(extra || {}),
    });
    return token;
  }

  sessionsOf(userId) {
    return [...this.sessions.values()].filter((s) => s.userId === userId);
  }

  sessionFor(token) {
    if (typeof token !== 'string' || token.length === 0) return null;
    return this.sessions.get(token) || null;
  }

  // Ends one session, or every session of a user; returns how many ended.
  revokeSessions({ token, userId }) {
    let count = 0;
    for (const [key, session] of this.sessions) {
      if ((token && key === token) || (userId && session.userId === userId)) {
        this.sessions.delete(key);
        count += 1;
      }
    }
    return count;
  }

  // The user id behind an "authorization: Bearer <token>" header, or null.
  userForAuthorization(header) {
    const match = /^Bearer\s+(.+)$/i.exec(String(header || '').trim());
    const session = match ? this.sessionFor(match[1]) : null;
    return session ? session.userId : null;
  }

  // --- scripted answers ---------------------------------------------------

  addScript(entry) {
    const key = scriptKey(entry.method, entry.path);
    if (!this.scripts.has(key)) this.scripts.set(key, []);
    this.scripts.get(key).push({ ...entry, remaining: entry.times });
  }

  // The scripted answer for the next request to method + path, consuming one use.
  takeScript(method, path) {
    const key = scriptKey(method, path);
    const queue = this.scripts.get(key);
    if (!queue || queue.length === 0) return null;
    const entry = queue[0];
    entry.remaining -= 1;
    if (entry.remaining <= 0) queue.shift();
    if (queue.length === 0) this.scripts.delete(key);
    return entry;
  }

  pendingScripts() {
    const out = [];
    for (const queue of this.scripts.values()) {
      for (const entry of queue) out.push({ ...entry });
    }
    return out;
  }

  // Answers held by a script until a test releases them.
  held() {
    return new Promise((resolve) => {
      this.heldAnswers = this.heldAnswers || [];
      this.heldAnswers.push(resolve);
    });
  }

  releaseHeld() {
    const waiting = this.heldAnswers || [];
    this.heldAnswers = [];
    for (const resolve of waiting) resolve();
    return waiting.length;
  }

  // --- logs ---------------------------------------------------------------

  logRequest(entry) {
    pushBounded(this.requests, entry);
  }

  logHandshake(entry) {
    pushBounded(this.handshakes, entry);
  }

  logClientEvent(entry) {
    pushBounded(this.clientEvents, entry);
  }

  // --- domain reads -------------------------------------------------------

  user(id) {
    return this.users.get(id) || null;
  }

  chat(id) {
    return this.chats.get(id) || null;
  }

  chatsOf(userId) {
    return [...this.chats.values()].filter((c) => c.members.some((m) => m.userId === userId));
  }

  memberIds(chatId) {
    const chat = this.chat(chatId);
    return chat ? chat.members.map((m) => m.userId) : [];
  }

  messagesOf(chatId) {
    return this.messages.get(chatId) || [];
  }
}

module.exports = { Store };
