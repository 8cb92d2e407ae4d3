'use strict';

// The realtime side on the reference Socket.IO server, so the client is tested
// against the real protocol. A socket proves its session with the token of its
// connect packet and then hears the events of its user's room "user:<id>".

const { Server } = require('socket.io');

function roomOf(userId) {
  return `user:${userId}`;
}

function refusal(message, data) {
  const error = new Error(message);
  if (data !== undefined) error.data = data;
  return error;
}

function quiet(client) {
  clearTimeout(client.pingIntervalTimer);
  clearTimeout(client.pingTimeoutTimer);
  client.pingIntervalTimer = null;
  client.pingTimeoutTimer = null;
  client.schedulePing = () => {};
  client.resetPingTimeout = () => {};
}

class Realtime {
  constructor(httpServer, store, options) {
    this.store = store;
    this.log = options.log;
    this.io = new Server(httpServer, {
      path: '/socket.io',
      transports: ['websocket'],
      serveClient: false,
      pingInterval: options.pingInterval,
      pingTimeout: options.pingTimeout,
    });
    this.io.use((socket, next) => this.authenticate(socket, next));
    this.io.on('connection', (socket) => this.onConnection(socket));
    this.silent = false;
    this.io.engine.on('connection', (client) => {
      if (this.silent) quiet(client);
    });
  }

  // While silent, the server sends no Engine.IO pings (and expects no pongs), on
  // the open connections and on new ones: a server that has gone quiet.
  silence(on) {
    this.silent = on;
    if (!on) return;
    for (const client of Object.values(this.io.engine.clients)) quiet(client);
  }

  authenticate(socket, next) {
    const handshake = socket.handshake;
    const token = handshake.auth && typeof handshake.auth === 'object' ? handshake.auth.token : undefined;
    const session = this.store.sessionFor(token);
    const refused = this.store.socketRefusal;
    const accepted = !refused && session !== null;
    this.store.logHandshake({
      socketId: socket.id,
      headers: { ...handshake.headers },
      query: { ...handshake.query },
      hasToken: typeof token === 'string' && token.length > 0,
      userId: session ? session.userId : null,
      accepted,
      at: this.store.now().toISOString(),
    });
    if (refused) {
      this.log(`realtime: refused socket ${socket.id} (${refused.message})`);
      next(refusal(refused.message, refused.data));
      return;
    }
    if (!session) {
      this.log(`realtime: refused socket ${socket.id} (unauthorized)`);
      next(refusal('unauthorized'));
      return;
    }
    socket.data.userId = session.userId;
    socket.data.token = token;
    socket.data.connectedAt = this.store.now().toISOString();
    next();
  }

  onConnection(socket) {
    const userId = socket.data.userId;
    socket.join(roomOf(userId));
    this.log(`realtime: socket ${socket.id} connected for ${userId}`);
    socket.onAny((event, ...args) => {
      this.store.logClientEvent({
        socketId: socket.id,
        userId,
        event,
        payload: args.length > 0 ? args[0] : null,
        at: this.store.now().toISOString(),
      });
    });
    socket.on('typing', (payload) => this.onTyping(userId, payload));
    socket.on('disconnect', (reason) => this.log(`realtime: socket ${socket.id} disconnected (${reason})`));
  }

  // Passes a typing notice on to the other members of the chat.
  onTyping(userId, payload) {
    if (!payload || typeof payload.chatId !== 'string' || typeof payload.isTyping !== 'boolean') return;
    const members = this.store.memberIds(payload.chatId);
    if (!members.includes(userId)) return;
    for (const other of members) {
      if (other === userId) continue;
      this.toUser(other, 'typing', { chatId: payload.chatId, userId, isTyping: payload.isTyping });
    }
  }

  // Emits to one user's sockets; returns how many sockets were in the room.
  toUser(userId, event, payload) {
    const room = this.io.of('/').adapter.rooms.get(roomOf(userId));
    this.io.to(roomOf(userId)).emit(event, payload);
    return room ? room.size : 0;
  }

  // Emits to every connected socket; returns how many there were.
  toAll(event, payload) {
    const count = this.io.of('/').sockets.size;
    this.io.emit(event, payload);
    return count;
  }

  sockets() {
    return [...this.io.of('/').sockets.values()].map((socket) => ({
      id: socket.id,
      userId: socket.data.userId,
      connectedAt: socket.data.connectedAt,
      headers: { ...socket.handshake.headers },
      rooms: [...socket.rooms].filter((r) => r !== socket.id),
    }));
  }

  // Writes the header of a text frame of `bytes` payload bytes straight onto
  // each of the user's WebSockets, then the payload 1 KiB every half second (a
  // slow link), and nothing else; what the client sends is dropped, so a close
  // is never answered. A socket goes once the client ends its connection.
  // Returns how many sockets it reached.
  announceFrame(userId, bytes) {
    let count = 0;
    for (const socket of this.io.of('/').sockets.values()) {
      if (socket.data.userId !== userId) continue;
      const raw = socket.conn.transport.socket._socket;
      quiet(socket.conn);
      raw.removeAllListeners('data');
      raw.on('data', () => {});
      const header = Buffer.alloc(10);
      header[0] = 0x81;
      header[1] = 127;
      header.writeBigUInt64BE(BigInt(bytes), 2);
      raw.write(header);
      let left = bytes;
      const trickle = () => {
        if (raw.destroyed || !raw.writable || left === 0) return;
        const chunk = Math.min(left, 1024);
        left -= chunk;
        raw.write(Buffer.alloc(chunk, 0x78));
        setTimeout(trickle, 500).unref();
      };
      trickle();
      count += 1;
    }
    return count;
  }

  // Cuts every connection: with close, the WebSocket itself goes down (as when
  // the server vanishes); without, each socket gets a namespace disconnect.
  drop(close) {
    const count = this.io.of('/').sockets.size;
    if (close) {
      // Only the transport goes, with no namespace disconnect before it; connections
      // that never joined the namespace go too.
      for (const client of Object.values(this.io.engine.clients)) client.close();
    } else {
      this.io.disconnectSockets(false);
    }
    return count;
  }

  // Tells every socket whose session has ended, with an "error" event whose code
  // is "session_revoked", and then disconnects it.
  endRevoked() {
    for (const socket of this.io.of('/').sockets.values()) {
      if (this.store.sessionFor(socket.data.token)) continue;
      socket.emit('error', { code: 'session_revoked' });
      socket.disconnect(true);
    }
  }

  close() {
    return new Promise((resolve) => this.io.close(() => resolve()));
  }
}

module.exports = { Realtime, roomOf };
