'use strict';

// A LiveKit stand-in for the tests and the demo: enough of a LiveKit server for a
// one-to-one call between LiveKit's own client SDKs. Signalling is LiveKit's
// protobuf over a WebSocket at /rtc (a resume comes back with reconnect=1 and the
// participant's sid); media goes through two peer connections per participant
// and is forwarded packet by packet. Tokens are checked with the same key and
// secret the backend signs them with.

const http = require('node:http');
const https = require('node:https');
const net = require('node:net');
const { WebSocketServer } = require('ws');

const { verifyRoomToken } = require('./tokens');

// The protocol, WebRTC and participant modules load with the first connection:
// together they take about a second, which every dev backend of the tests would
// otherwise pay at start-up.
let proto = null;
let participantModule = null;
function loadRtc() {
  if (!proto) {
    proto = require('@livekit/protocol');
    participantModule = require('./participant');
  }
}

const SERVER_VERSION = '1.9.0';
const PROTOCOL_VERSION = 16;
// Seconds, as the join answer carries them: the client pings every interval and
// gives the socket up after the time-out without an answer.
const PING_INTERVAL_S = 5;
const PING_TIMEOUT_S = 15;
// How long a participant whose signalling socket went away stays in the room,
// waiting for its client to resume.
const DEFAULT_DEPARTURE_MS = 20000;

function bearerOf(req, url) {
  const match = /^Bearer\s+(.+)$/i.exec(String(req.headers.authorization || '').trim());
  if (match) return match[1];
  return url.searchParams.get('access_token') || '';
}

function refuseUpgrade(socket, status, text) {
  const body = `${text}\n`;
  socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\ncontent-type: text/plain\r\ncontent-length: ${Buffer.byteLength(body)}\r\nconnection: close\r\n\r\n${body}`);
}

class Room {
  constructor(standIn, name) {
    this.standIn = standIn;
    this.name = name;
    this.sid = participantModule.newSid('RM_');
    this.createdAtMs = Date.now();
    this.participants = new Map(); // sid -> Participant
  }

  info() {
    return new proto.Room({
      sid: this.sid,
      name: this.name,
      emptyTimeout: 300,
      departureTimeout: Math.round(this.standIn.departureMs / 1000),
      maxParticipants: 0,
      creationTime: BigInt(Math.floor(this.createdAtMs / 1000)),
      creationTimeMs: BigInt(this.createdAtMs),
      numParticipants: this.participants.size,
      numPublishers: [...this.participants.values()].filter((p) => p.tracks.size > 0).length,
      enabledCodecs: [new proto.Codec({ mime: 'audio/opus' }), new proto.Codec({ mime: 'video/VP8' })],
    });
  }

  others(participant) {
    return [...this.participants.values()].filter((p) => p !== participant);
  }

  byIdentity(identity) {
    return [...this.participants.values()].find((p) => p.identity === identity) || null;
  }

  track(sid) {
    for (const p of this.participants.values()) {
      const t = p.tracks.get(sid);
      if (t) return t;
    }
    return null;
  }

  broadcastUpdate(participant) {
    const update = new proto.ParticipantUpdate({ participants: [participant.info()] });
    for (const other of this.others(participant)) other.send('update', update);
  }

  published(owner, track) {
    for (const other of this.others(owner)) {
      if (other.autoSubscribe) other.subscribeTo(track);
    }
  }

  unpublished(owner, track) {
    for (const other of this.others(owner)) other.unsubscribeFrom(track);
  }

  forwardData(from, packet, label) {
    const to = packet.destinationIdentities.length > 0 ? new Set(packet.destinationIdentities) : null;
    const bytes = packet.toBinary();
    for (const other of this.others(from)) {
      if (!to || to.has(other.identity)) other.sendData(label, bytes);
    }
  }

  add(participant) {
    this.participants.set(participant.sid, participant);
  }

  // Takes a participant out for good: the others hear it left and lose its tracks.
  remove(participant, reason) {
    if (!this.participants.has(participant.sid)) return;
    this.participants.delete(participant.sid);
    for (const track of participant.tracks.values()) this.unpublished(participant, track);
    participant.close();
    const info = participant.info();
    info.disconnectReason = reason;
    const update = new proto.ParticipantUpdate({ participants: [info] });
    for (const other of this.participants.values()) other.send('update', update);
    this.standIn.log(`livekit: ${participant.identity} left ${this.name}`);
    if (this.participants.size === 0 && this.standIn.rooms.get(this.name) === this) this.standIn.rooms.delete(this.name);
  }
}

class LiveKitStandIn {
  constructor(options) {
    this.credentials = { apiKey: options.apiKey, apiSecret: options.apiSecret };
    this.log = options.log || (() => {});
    this.departureMs = DEFAULT_DEPARTURE_MS;
    this.rooms = new Map();
    this.refusal = null;
    this.connections = [];
    const handler = (req, res) => this.onRequest(req, res);
    this.server = options.cert ? https.createServer({ cert: options.cert, key: options.key }, handler) : http.createServer(handler);
    this.secure = Boolean(options.cert);
    this.wss = new WebSocketServer({ noServer: true });
    this.server.on('upgrade', (req, socket, head) => {
      this.onUpgrade(req, socket, head).catch((e) => {
        this.log(`livekit: upgrade failed: ${e && e.stack ? e.stack : e}`);
        socket.destroy();
      });
    });
    this.forwarder = null;
  }

  // Loads what the first participant needs (protocol, WebRTC, the DTLS
  // certificate) once a call is on its way, after the current answer has gone
  // out: a first join then does not wait a second or more for it.
  prepare() {
    if (this.prepared) return;
    this.prepared = true;
    setImmediate(() => {
      loadRtc();
      require('werift').RTCDtlsTransport.SetupCertificate().catch(() => {});
    });
  }

  // The address clients are given: wss with a certificate, ws without.
  url(host) {
    return `${this.secure ? 'wss' : 'ws'}://${host || 'localhost'}:${this.port}`;
  }

  async listen(port) {
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', () => {
        this.server.off('error', reject);
        resolve();
      });
    });
    this.port = this.server.address().port;
    // "localhost" may resolve to ::1 first: hand those connections to the same server.
    const forwarder = net.createServer((socket) => this.server.emit('connection', socket));
    await new Promise((resolve) => {
      forwarder.once('error', () => resolve());
      forwarder.listen(this.port, '::1', () => {
        this.forwarder = forwarder;
        resolve();
      });
    });
    return this.port;
  }

  async onRequest(req, res) {
    const url = new URL(req.url, 'http://localhost');
    if (url.pathname === '/rtc/validate' || url.pathname === '/rtc/v1/validate') {
      const grant = await verifyRoomToken(this.credentials, bearerOf(req, url));
      res.writeHead(grant ? 200 : 401, { 'content-type': 'text/plain' });
      res.end(grant ? 'success' : 'invalid token');
      return;
    }
    if (url.pathname === '/') {
      res.writeHead(200, { 'content-type': 'text/plain' });
      res.end('OK');
      return;
    }
    res.writeHead(404, { 'content-type': 'text/plain' });
    res.end('not found');
  }

  async onUpgrade(req, socket, head) {
    const url = new URL(req.url, 'http://localhost');
    // Only the signalling of two peer connections is served; a client that
    // asks for the single-connection path first goes back to this one.
    if (url.pathname !== '/rtc') {
      refuseUpgrade(socket, 404, 'not found');
      return;
    }
    const grant = await verifyRoomToken(this.credentials, bearerOf(req, url));
    const attempt = {
      at: new Date().toISOString(),
      identity: grant ? grant.identity : null,
      room: grant ? grant.room : null,
      reconnect: url.searchParams.get('reconnect') === '1',
      accepted: false,
    };
    this.connections.push(attempt);
    if (this.connections.length > 1000) this.connections.shift();
    if (!grant) {
      refuseUpgrade(socket, 401, 'invalid token');
      return;
    }
    if (this.refusal) {
      refuseUpgrade(socket, this.refusal.status, 'refused');
      return;
    }
    attempt.accepted = true;
    loadRtc();
    this.wss.handleUpgrade(req, socket, head, (ws) => {
      if (attempt.reconnect) this.resume(ws, grant, url.searchParams.get('sid') || '');
      else this.join(ws, grant, url);
    });
  }

  room(name) {
    let room = this.rooms.get(name);
    if (!room) {
      room = new Room(this, name);
      this.rooms.set(name, room);
    }
    return room;
  }

  join(ws, grant, url) {
    const earlier = this.rooms.get(grant.room);
    const duplicate = earlier ? earlier.byIdentity(grant.identity) : null;
    if (duplicate) {
      // The same person joining again (a client that starts over) replaces its
      // older self; that may empty the room, which then goes away.
      duplicate.send('leave', new proto.LeaveRequest({
        canReconnect: false,
        reason: proto.DisconnectReason.DUPLICATE_IDENTITY,
        action: proto.LeaveRequest_Action.DISCONNECT,
      }));
      earlier.remove(duplicate, proto.DisconnectReason.DUPLICATE_IDENTITY);
    }
    const room = this.room(grant.room);
    const participant = new participantModule.Participant(room, grant, {
      autoSubscribe: url.searchParams.get('auto_subscribe') !== '0',
      log: this.log,
    });
    room.add(participant);
    this.wire(ws, participant);
    participant.state = proto.ParticipantInfo_State.ACTIVE;
    const others = room.others(participant);
    participant.send('join', new proto.JoinResponse({
      room: room.info(),
      participant: participant.info(),
      otherParticipants: others.map((p) => p.info()),
      serverVersion: SERVER_VERSION,
      subscriberPrimary: false,
      pingTimeout: PING_TIMEOUT_S,
      pingInterval: PING_INTERVAL_S,
      serverInfo: new proto.ServerInfo({
        edition: proto.ServerInfo_Edition.Standard,
        version: SERVER_VERSION,
        protocol: PROTOCOL_VERSION,
        nodeId: 'talvio-devserver',
      }),
      enabledPublishCodecs: [new proto.Codec({ mime: 'audio/opus' }), new proto.Codec({ mime: 'video/VP8' })],
    }));
    room.broadcastUpdate(participant);
    this.sendQuality(room);
    // The subscriber connection carries the data channels from the start, and
    // whatever the others already publish.
    if (participant.autoSubscribe) {
      for (const other of others) for (const track of other.tracks.values()) participant.subscribeTo(track);
    }
    participant.negotiate();
    this.log(`livekit: ${grant.identity} joined ${grant.room}`);
  }

  // A client back after losing its socket: the same participant, its
  // connections kept; it hears the room as it is now.
  resume(ws, grant, sid) {
    const room = this.rooms.get(grant.room);
    const participant = room ? room.participants.get(sid) : null;
    if (!participant || participant.identity !== grant.identity) {
      // Nothing to resume: the client starts over with a fresh join.
      ws.send(new proto.SignalResponse({
        message: {
          case: 'leave',
          value: new proto.LeaveRequest({
            canReconnect: true,
            reason: proto.DisconnectReason.STATE_MISMATCH,
            action: proto.LeaveRequest_Action.RECONNECT,
          }),
        },
      }).toBinary());
      ws.close();
      return;
    }
    if (participant.socket && participant.socket !== ws) {
      participant.socket.removeAllListeners('close');
      participant.socket.terminate();
    }
    this.wire(ws, participant);
    participant.send('reconnect', new proto.ReconnectResponse({
      serverInfo: new proto.ServerInfo({ edition: proto.ServerInfo_Edition.Standard, version: SERVER_VERSION, protocol: PROTOCOL_VERSION }),
    }));
    participant.send('update', new proto.ParticipantUpdate({ participants: room.others(participant).map((p) => p.info()) }));
    participant.resumed();
    this.sendQuality(room);
    this.log(`livekit: ${grant.identity} resumed in ${grant.room}`);
  }

  wire(ws, participant) {
    participant.attach(ws);
    ws.on('message', (data, isBinary) => {
      if (!isBinary) return;
      participant.onMessage(data).catch((e) => this.log(`livekit: ${participant.identity}: ${e && e.stack ? e.stack : e}`));
    });
    ws.on('error', () => {});
    ws.on('close', () => {
      if (participant.socket !== ws) return;
      participant.socket = null;
      if (participant.gone) return;
      participant.stats.signalDrops += 1;
      participant.departureTimer = setTimeout(() => {
        participant.room.remove(participant, proto.DisconnectReason.CLIENT_INITIATED);
      }, this.departureMs);
    });
    // A client gone quiet (no ping for the time-out) has lost its socket.
    const watch = setInterval(() => {
      if (participant.socket !== ws) {
        clearInterval(watch);
        return;
      }
      if (Date.now() - participant.lastSignalAt > PING_TIMEOUT_S * 1000) {
        clearInterval(watch);
        ws.terminate();
      }
    }, 1000);
    watch.unref();
  }

  sendQuality(room) {
    const update = new proto.ConnectionQualityUpdate({
      updates: [...room.participants.values()].map((p) => new proto.ConnectionQualityInfo({
        participantSid: p.sid,
        quality: proto.ConnectionQuality.EXCELLENT,
        score: 5,
      })),
    });
    for (const p of room.participants.values()) p.send('connectionQuality', update);
  }

  // --- control -------------------------------------------------------------

  snapshot() {
    return {
      url: this.url(),
      departureMs: this.departureMs,
      rooms: [...this.rooms.values()].map((room) => ({
        name: room.name,
        sid: room.sid,
        participants: [...room.participants.values()].map((p) => p.snapshot()),
      })),
    };
  }

  // Cuts the signalling sockets of the participants that match (all when
  // neither is given) without a word, as a lost network does.
  dropSignalling({ room, identity }) {
    let dropped = 0;
    for (const r of this.rooms.values()) {
      if (room && r.name !== room) continue;
      for (const p of r.participants.values()) {
        if (identity && p.identity !== identity) continue;
        if (p.socket) {
          p.socket.terminate();
          dropped += 1;
        }
      }
    }
    return dropped;
  }

  // Ends a room: every participant is told to leave.
  closeRoom(name) {
    const room = this.rooms.get(name);
    if (!room) return 0;
    const count = room.participants.size;
    for (const p of [...room.participants.values()]) {
      p.send('leave', new proto.LeaveRequest({
        canReconnect: false,
        reason: proto.DisconnectReason.ROOM_DELETED,
        action: proto.LeaveRequest_Action.DISCONNECT,
      }));
      room.remove(p, proto.DisconnectReason.ROOM_DELETED);
    }
    this.rooms.delete(name);
    return count;
  }

  reset() {
    for (const name of [...this.rooms.keys()]) this.closeRoom(name);
    this.connections = [];
    this.refusal = null;
    this.departureMs = DEFAULT_DEPARTURE_MS;
  }

  async close() {
    for (const room of this.rooms.values()) {
      for (const p of room.participants.values()) p.close();
    }
    this.rooms.clear();
    if (this.forwarder) this.forwarder.close();
    for (const ws of this.wss.clients) ws.terminate();
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(() => resolve()));
  }
}

module.exports = { LiveKitStandIn };
