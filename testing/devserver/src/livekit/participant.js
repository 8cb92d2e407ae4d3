'use strict';

// One participant of a stand-in room: its signalling socket (replaced when the
// client resumes), its two peer connections (the client publishes on one and
// the stand-in offers the others' tracks on the other), its tracks and its
// subscriptions.

const crypto = require('node:crypto');
const proto = require('@livekit/protocol');
const { peerConnection, PublishedTrack, MEDIA_HOST } = require('./media');
const { withoutSimulcast, mediaSections, keepCandidates, keepInactiveSections, liteAtSessionLevel, tidySimulcast, candidateAllowed } = require('./sdp');

function outgoingSdp(sdp) {
  return tidySimulcast(liteAtSessionLevel(keepInactiveSections(keepCandidates(sdp, [MEDIA_HOST]))));
}

const DATA_LABELS = ['_reliable', '_lossy'];
// How long a track confirmation waits at most for the client's pending offer.
const HELD_CONFIRMATION_MS = 5000;

function newSid(prefix) {
  return `${prefix}${crypto.randomBytes(6).toString('hex')}`;
}

function kindOfTrackType(type) {
  return type === proto.TrackType.VIDEO ? 'video' : 'audio';
}

class Participant {
  constructor(room, grant, options) {
    this.room = room;
    this.sid = newSid('PA_');
    this.identity = grant.identity;
    this.name = grant.name;
    this.metadata = grant.metadata;
    this.grant = grant;
    this.autoSubscribe = options.autoSubscribe !== false;
    this.joinedAtMs = Date.now();
    this.state = proto.ParticipantInfo_State.JOINED;
    this.version = 1;
    this.log = options.log;
    this.socket = null;
    this.lastSignalAt = Date.now();
    this.departureTimer = null;
    this.gone = false;
    this.stats = { joins: 1, resumes: 0, signalDrops: 0, offers: 0, answers: 0 };

    this.tracks = new Map(); // track sid -> PublishedTrack
    this.pending = new Map(); // cid -> TrackInfo, announced but no media yet
    this.midToCid = new Map();
    // Tracks confirmed to the client whose offer has not been answered yet, and
    // the confirmations held back meanwhile (see onAddTrack).
    this.unoffered = new Set(); // cid
    this.heldConfirmations = [];
    this.heldTimer = null;
    this.downTracks = new Map(); // published track sid -> DownTrack

    this.publisher = peerConnection();
    this.publisher.onIceCandidate.subscribe((c) => this.sendCandidate(c, proto.SignalTarget.PUBLISHER));
    this.publisher.ontrack = (ev) => this.onRemoteTrack(ev);
    this.publisher.onDataChannel.subscribe((channel) => this.onClientDataChannel(channel));
    // The client's sections stay its own: a section answered inactive must not be
    // taken over for the next one the client adds (werift recycles inactive
    // transceivers, which renames a section the client still has).
    this.publisher.onRemoteTransceiverAdded.subscribe((t) => {
      t.usedForSender = true;
    });
    this.publisherQueue = Promise.resolve();

    this.subscriber = peerConnection();
    this.subscriber.onIceCandidate.subscribe((c) => this.sendCandidate(c, proto.SignalTarget.SUBSCRIBER));
    this.dataOut = new Map();
    for (const label of DATA_LABELS) {
      this.dataOut.set(label, this.subscriber.createDataChannel(label, label === '_lossy' ? { ordered: false, maxRetransmits: 0 } : { ordered: true }));
    }
    this.negotiating = false;
    this.renegotiate = false;
    this.iceRestartWanted = false;
  }

  // --- signalling ----------------------------------------------------------

  attach(socket) {
    this.socket = socket;
    this.lastSignalAt = Date.now();
    if (this.departureTimer) {
      clearTimeout(this.departureTimer);
      this.departureTimer = null;
    }
  }

  send(caseName, value) {
    if (!this.socket || this.socket.readyState !== 1) return false;
    const message = new proto.SignalResponse({ message: { case: caseName, value } });
    this.socket.send(message.toBinary());
    return true;
  }

  info() {
    return new proto.ParticipantInfo({
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      metadata: this.metadata,
      state: this.state,
      tracks: [...this.tracks.values()].map((t) => t.info),
      joinedAt: BigInt(Math.floor(this.joinedAtMs / 1000)),
      joinedAtMs: BigInt(this.joinedAtMs),
      version: this.version,
      isPublisher: this.tracks.size > 0,
      permission: new proto.ParticipantPermission({
        canSubscribe: this.grant.canSubscribe,
        canPublish: this.grant.canPublish,
        canPublishData: this.grant.canPublishData,
      }),
    });
  }

  changed() {
    this.version += 1;
    this.room.broadcastUpdate(this);
  }

  async onMessage(data) {
    this.lastSignalAt = Date.now();
    let request;
    try {
      request = proto.SignalRequest.fromBinary(new Uint8Array(data));
    } catch (e) {
      this.log(`livekit: ${this.identity}: unreadable signal request`);
      return;
    }
    const { case: kind, value } = request.message;
    switch (kind) {
      case 'offer':
        this.stats.offers += 1;
        this.publisherQueue = this.publisherQueue.then(() => this.onPublisherOffer(value)).catch((e) =>
          this.log(`livekit: ${this.identity}: publisher offer failed: ${e && e.stack ? e.stack : e}`));
        break;
      case 'answer':
        this.stats.answers += 1;
        await this.onSubscriberAnswer(value);
        break;
      case 'trickle':
        await this.onTrickle(value);
        break;
      case 'addTrack':
        this.onAddTrack(value);
        break;
      case 'mute':
        this.onMute(value.sid, value.muted);
        break;
      case 'leave':
        this.room.remove(this, proto.DisconnectReason.CLIENT_INITIATED);
        break;
      case 'ping':
        this.send('pong', BigInt(Date.now()));
        break;
      case 'pingReq':
        this.send('pongResp', new proto.Pong({ lastPingTimestamp: value.timestamp, timestamp: BigInt(Date.now()) }));
        break;
      case 'subscription':
        this.onSubscription(value);
        break;
      case 'syncState':
      case 'trackSetting':
      case 'updateLayers':
      case 'subscriptionPermission':
      case 'updateAudioTrack':
      case 'updateVideoTrack':
      case 'simulate':
        // Adaptive stream, dynacast and the state a resumed client reports:
        // every subscriber gets every track at the best layer flowing, so there
        // is nothing to change.
        break;
      case 'updateMetadata':
        if (typeof value.name === 'string' && value.name) this.name = value.name;
        if (typeof value.metadata === 'string') this.metadata = value.metadata;
        this.changed();
        this.send('requestResponse', new proto.RequestResponse({ requestId: value.requestId, reason: proto.RequestResponse_Reason.OK }));
        break;
      default:
        this.log(`livekit: ${this.identity}: ignored ${kind}`);
    }
  }

  sendCandidate(candidate, target) {
    if (!candidate || !candidate.candidate) return;
    if (!candidateAllowed(candidate.candidate, [MEDIA_HOST])) return;
    const json = candidate.toJSON();
    const line = json.candidate.startsWith('candidate:') ? json.candidate : `candidate:${json.candidate}`;
    this.send('trickle', new proto.TrickleRequest({
      candidateInit: JSON.stringify({ candidate: line, sdpMid: json.sdpMid, sdpMLineIndex: json.sdpMLineIndex }),
      target,
    }));
  }

  async onTrickle(trickle) {
    let init;
    try {
      init = JSON.parse(trickle.candidateInit);
    } catch (e) {
      return;
    }
    if (!init || !init.candidate) return;
    const pc = trickle.target === proto.SignalTarget.SUBSCRIBER ? this.subscriber : this.publisher;
    try {
      await pc.addIceCandidate({ candidate: init.candidate, sdpMid: init.sdpMid, sdpMLineIndex: init.sdpMLineIndex });
    } catch (e) {
      this.log(`livekit: ${this.identity}: candidate refused: ${e.message}`);
    }
  }

  // --- publishing ------------------------------------------------------------

  onAddTrack(req) {
    if (!this.grant.canPublish) return;
    const kind = kindOfTrackType(req.type);
    const info = new proto.TrackInfo({
      sid: newSid('TR_'),
      type: req.type,
      name: req.name,
      muted: req.muted,
      width: req.width,
      height: req.height,
      simulcast: req.simulcastCodecs.length > 0 || req.layers.length > 1,
      disableDtx: req.disableDtx,
      source: req.source,
      layers: req.layers,
      mimeType: kind === 'video' ? 'video/VP8' : 'audio/opus',
      stereo: req.stereo,
      disableRed: true,
      encryption: req.encryption,
      stream: req.stream,
      codecs: kind === 'video' ? [new proto.SimulcastCodecInfo({ mimeType: 'video/VP8', cid: req.cid, layers: req.layers })] : [],
    });
    this.pending.set(req.cid, info);
    const confirm = () => {
      this.unoffered.add(req.cid);
      this.send('trackPublished', new proto.TrackPublishedResponse({ cid: req.cid, track: info }));
    };
    // The client's SDK locks up when the answer to one offer arrives after it
    // already wanted the next one (publishing a second track before the first
    // one's offer was answered, as a slow answer under load lets it). One new
    // track at a time keeps it out of that: the next confirmation waits until
    // the offer that carries the tracks confirmed so far has been answered (or
    // a few seconds, for a client that never offers them).
    if (this.unoffered.size === 0) {
      confirm();
      return;
    }
    this.heldConfirmations.push(confirm);
    if (!this.heldTimer) this.heldTimer = setTimeout(() => this.releaseConfirmations(true), HELD_CONFIRMATION_MS);
  }

  // Sends the held confirmations once no confirmed track waits for its offer.
  releaseConfirmations(anyway) {
    while (this.heldConfirmations.length > 0 && (anyway || this.unoffered.size === 0)) {
      if (anyway) this.unoffered.clear();
      this.heldConfirmations.shift()();
    }
    if (this.heldTimer && this.heldConfirmations.length === 0) {
      clearTimeout(this.heldTimer);
      this.heldTimer = null;
    }
  }

  async onPublisherOffer(offer) {
    const sections = mediaSections(offer.sdp);
    for (const s of sections) {
      if (s.mid !== null && s.trackId) this.midToCid.set(s.mid, s.trackId);
    }
    await this.publisher.setRemoteDescription({ type: 'offer', sdp: withoutSimulcast(offer.sdp) });
    const answer = await this.publisher.createAnswer();
    await this.publisher.setLocalDescription(answer);
    const local = this.publisher.localDescription;
    this.send('answer', new proto.SessionDescription({ type: 'answer', sdp: outgoingSdp(local.sdp), id: offer.id }));
    for (const s of sections) if (s.trackId) this.unoffered.delete(s.trackId);
    this.releaseConfirmations(false);
    this.dropUnsentTracks(sections);
  }

  // A sender the client removed shows as a section that no longer sends: the
  // track is unpublished.
  dropUnsentTracks(sections) {
    let removed = false;
    for (const track of [...this.tracks.values()]) {
      const section = sections.find((s) => s.mid === track.mid);
      const sending = section && (section.direction === 'sendonly' || section.direction === 'sendrecv') && section.trackId;
      if (!sending) {
        this.tracks.delete(track.sid);
        this.room.unpublished(this, track);
        track.close();
        removed = true;
      }
    }
    if (removed) this.changed();
  }

  onRemoteTrack(ev) {
    const mid = ev.transceiver.mid;
    const cid = this.midToCid.get(mid);
    let track = [...this.tracks.values()].find((t) => t.mid === mid && t.info.mid === mid);
    if (!track) {
      const info = cid ? this.pending.get(cid) : null;
      if (!info) {
        this.log(`livekit: ${this.identity}: media on mid ${mid} without a published track`);
        return;
      }
      this.pending.delete(cid);
      info.mid = mid;
      track = new PublishedTrack(this, info, ev.track.kind);
      track.mid = mid;
      this.tracks.set(info.sid, track);
      track.attach(ev.track, ev.receiver || ev.transceiver.receiver);
      this.changed();
      this.room.published(this, track);
    } else {
      track.attach(ev.track, ev.receiver || ev.transceiver.receiver);
    }
  }

  onMute(sid, muted) {
    const track = this.tracks.get(sid);
    if (track) {
      if (track.info.muted === muted) return;
      track.info.muted = muted;
      this.changed();
      return;
    }
    for (const info of this.pending.values()) {
      if (info.sid === sid) info.muted = muted;
    }
  }

  // Data packets from this client go on to the others (or to the ones named),
  // stamped with the sender, as a LiveKit server passes them.
  onClientDataChannel(channel) {
    channel.onMessage.subscribe((data) => {
      if (!Buffer.isBuffer(data) || !this.grant.canPublishData) return;
      let packet;
      try {
        packet = proto.DataPacket.fromBinary(new Uint8Array(data));
      } catch (e) {
        return;
      }
      packet.participantIdentity = this.identity;
      packet.participantSid = this.sid;
      this.room.forwardData(this, packet, channel.label);
    });
  }

  sendData(label, bytes) {
    const channel = this.dataOut.get(label);
    if (channel && channel.readyState === 'open') channel.send(Buffer.from(bytes));
  }

  // --- subscribing -----------------------------------------------------------

  subscribeTo(track) {
    if (this.downTracks.has(track.sid) || !this.grant.canSubscribe) return;
    const down = track.subscribe(this, this.subscriber);
    this.downTracks.set(track.sid, down);
    track.owner.send('trackSubscribed', new proto.TrackSubscribed({ trackSid: track.sid }));
    this.negotiate();
  }

  unsubscribeFrom(track) {
    const down = this.downTracks.get(track.sid);
    if (!down) return;
    this.downTracks.delete(track.sid);
    track.unsubscribe(down);
    try {
      this.subscriber.removeTrack(down.transceiver.sender);
    } catch (e) {
      // Already gone with the connection.
    }
    this.negotiate();
  }

  onSubscription(update) {
    const sids = [...update.trackSids, ...update.participantTracks.flatMap((p) => p.trackSids)];
    for (const sid of sids) {
      const track = this.room.track(sid);
      if (!track || track.owner === this) continue;
      if (update.subscribe) this.subscribeTo(track);
      else this.unsubscribeFrom(track);
    }
  }

  // Offers the subscriber connection again; one offer is out at a time.
  negotiate(iceRestart) {
    if (iceRestart) this.iceRestartWanted = true;
    if (this.gone) return;
    if (this.negotiating) {
      this.renegotiate = true;
      return;
    }
    this.negotiating = true;
    this.renegotiate = false;
    const restart = this.iceRestartWanted;
    this.iceRestartWanted = false;
    (async () => {
      const offer = await this.subscriber.createOffer({ iceRestart: restart });
      await this.subscriber.setLocalDescription(offer);
      const local = this.subscriber.localDescription;
      if (!this.send('offer', new proto.SessionDescription({ type: 'offer', sdp: outgoingSdp(local.sdp) }))) {
        // No socket: offered again once the client is back.
        this.negotiating = false;
        this.renegotiate = true;
      }
    })().catch((e) => {
      this.negotiating = false;
      this.log(`livekit: ${this.identity}: subscriber offer failed: ${e && e.stack ? e.stack : e}`);
    });
  }

  async onSubscriberAnswer(answer) {
    if (this.subscriber.signalingState !== 'have-local-offer') return;
    try {
      await this.subscriber.setRemoteDescription({ type: 'answer', sdp: answer.sdp });
    } catch (e) {
      this.log(`livekit: ${this.identity}: subscriber answer refused: ${e.message}`);
    }
    this.negotiating = false;
    if (this.renegotiate || this.iceRestartWanted) this.negotiate();
  }

  // After a resume: the subscriber connection gets a fresh offer with new ICE
  // credentials, as the client does with its publisher connection.
  resumed() {
    this.stats.resumes += 1;
    if (this.negotiating && this.subscriber.signalingState === 'have-local-offer') {
      // The offer sent before the drop may never have arrived: start over.
      this.negotiating = false;
    }
    this.negotiate(true);
  }

  // --- state -----------------------------------------------------------------

  snapshot() {
    return {
      sid: this.sid,
      identity: this.identity,
      name: this.name,
      signalling: Boolean(this.socket && this.socket.readyState === 1),
      // An offer to the client's subscriber connection is out, or one more is due.
      negotiating: Boolean(this.negotiating || this.renegotiate),
      publisher: this.publisher.connectionState,
      subscriber: this.subscriber.connectionState,
      tracks: [...this.tracks.values()].map((t) => ({
        sid: t.sid,
        kind: t.kind,
        source: proto.TrackSource[t.info.source],
        muted: t.info.muted,
        layers: [...t.layers.keys()],
        packetsReceived: t.packetsReceived(),
      })),
      subscriptions: [...this.downTracks.values()].map((d) => ({
        trackSid: d.published.sid,
        from: d.published.owner.identity,
        layer: d.layer,
        packetsSent: d.packets,
      })),
      stats: { ...this.stats },
    };
  }

  close() {
    this.gone = true;
    this.state = proto.ParticipantInfo_State.DISCONNECTED;
    if (this.departureTimer) clearTimeout(this.departureTimer);
    if (this.heldTimer) clearTimeout(this.heldTimer);
    for (const track of this.tracks.values()) track.close();
    for (const down of this.downTracks.values()) down.published.unsubscribe(down);
    this.downTracks.clear();
    this.publisher.close().catch(() => {});
    this.subscriber.close().catch(() => {});
    if (this.socket) {
      try {
        this.socket.close();
      } catch (e) {
        // Already closed.
      }
    }
  }
}

module.exports = { Participant, newSid };
