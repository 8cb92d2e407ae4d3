'use strict';

// Media of the stand-in: the peer connections it makes (codecs, loopback ICE) and
// the forwarding of one published track to its subscribers. Packets are passed
// on as they come, never decoded. A video track arrives as one stream (the
// answer takes simulcast out of the client's offer); should layers arrive, the
// best one that flows goes to a subscriber, switched on a key frame, and a new
// subscriber starts at a key frame.

const {
  RTCPeerConnection,
  RTCRtpCodecParameters,
  MediaStreamTrack,
  MediaStream,
  RtpHeader,
  RtpPacket,
  useNACK,
  usePLI,
  useSdesMid,
  useAbsSendTime,
  rtpHeaderExtensionsParser,
  RTP_EXTENSION_URI,
} = require('werift');
const { isVp8KeyFrame } = require('./sdp');

// Loopback only: the candidates handed to clients name this address alone.
const MEDIA_HOST = process.env.LK_HOST || '127.0.0.1';

// A layer counts as flowing while packets came within this time.
const LAYER_FRESH_MS = 1000;
// How often the layer choice is looked at again, and a key frame asked for while
// a subscriber still waits for one.
const LAYER_CHECK_MS = 500;

// Lowest to highest, as LiveKit's clients name simulcast layers.
const RID_ORDER = ['q', 'h', 'f'];

// No transport-wide congestion control: werift's feedback packets do not parse
// in LiveKit's client, whose congestion window then starves the video. Without
// it the clients send at their start rate, plenty on loopback.
function peerConnection() {
  const pc = new RTCPeerConnection({
    iceLite: true,
    iceServers: [],
    iceUseIpv6: false,
    iceAdditionalHostAddresses: [MEDIA_HOST],
    // Bound there too, so that answers leave from the address the client sent to.
    iceInterfaceAddresses: { udp4: MEDIA_HOST },
    codecs: {
      audio: [
        new RTCRtpCodecParameters({
          mimeType: 'audio/opus',
          clockRate: 48000,
          channels: 2,
          parameters: 'minptime=10;useinbandfec=1',
        }),
      ],
      video: [
        new RTCRtpCodecParameters({
          mimeType: 'video/VP8',
          clockRate: 90000,
          rtcpFeedback: [useNACK(), usePLI()],
        }),
      ],
    },
    headerExtensions: {
      audio: [useSdesMid(), useAbsSendTime()],
      video: [useSdesMid(), useAbsSendTime()],
    },
  });
  routeByMid(pc);
  return pc;
}

// werift finds the receiver of a packet by the SSRCs the offer lists or by its
// rid; a client's video offer lists neither once simulcast is taken out of it
// (and no rid is negotiated).
// The section's MID, which the client sends in the first packets, names it:
// that SSRC then goes to the receiver's track (retransmissions excepted).
function routeByMid(pc) {
  const router = pc.router;
  const route = router.routeRtp;
  router.routeRtp = (packet) => {
    const ssrc = packet.header.ssrc;
    if (!router.ssrcTable[ssrc]) {
      const ext = rtpHeaderExtensionsParser(packet.header.extensions, router.extIdUriMap);
      const mid = ext[RTP_EXTENSION_URI.sdesMid];
      if (typeof mid === 'string' && ext[RTP_EXTENSION_URI.sdesRTPStreamID] === undefined) {
        const transceiver = pc.getTransceivers().find((t) => t.mid === mid);
        const codec = transceiver && transceiver.receiver.codecs[packet.header.payloadType];
        if (codec && codec.name.toLowerCase() !== 'rtx') {
          router.registerRtpReceiver(transceiver.receiver, ssrc);
          transceiver.receiver.trackBySSRC[ssrc] = transceiver.receiver.track;
        }
      }
    }
    route(packet);
  };
}

function ridRank(rid) {
  const i = RID_ORDER.indexOf(rid || '');
  return i < 0 ? -1 : i;
}

// One subscriber's copy of a published track: the sender on the subscriber's
// peer connection and the numbering it continues across layer switches.
class DownTrack {
  constructor(published, subscriber, transceiver, localTrack) {
    this.published = published;
    this.subscriber = subscriber;
    this.transceiver = transceiver;
    this.localTrack = localTrack;
    this.layer = null; // the rid forwarded now (null until a layer is picked)
    this.wanted = null; // a layer waiting for its key frame
    this.seqOffset = 0;
    this.tsOffset = 0;
    this.lastSeq = null;
    this.lastTs = null;
    this.packets = 0;
    this.needKeyFrame = published.kind === 'video';
    this.closed = false;
    transceiver.sender.onPictureLossIndication.subscribe(() => published.requestKeyFrame(this.layer));
  }

  // Passes on one packet of layer `rid`; a video layer change waits for a key
  // frame of the new layer so that the subscriber's decoder never sees a gap.
  forward(rid, packet) {
    // Padding-only packets probe the publisher's bandwidth; they carry no media.
    if (this.closed || packet.payload.length === 0) return;
    if (this.published.kind === 'video') {
      if (rid !== this.layer) {
        if (rid !== this.wanted) return;
        if (!isVp8KeyFrame(packet.payload)) return;
        this.switchTo(rid, packet);
      } else if (this.needKeyFrame) {
        if (!isVp8KeyFrame(packet.payload)) return;
        this.needKeyFrame = false;
      }
    } else if (this.layer === null) {
      this.switchTo(rid, packet);
    }
    // The publisher's header extensions mean nothing on the subscriber's
    // connection (other ids): the sender writes its own.
    const header = packet.header;
    const out = new RtpPacket(
      new RtpHeader({
        marker: header.marker,
        payloadType: header.payloadType,
        sequenceNumber: (header.sequenceNumber + this.seqOffset) & 0xffff,
        timestamp: (header.timestamp + this.tsOffset) >>> 0,
        ssrc: header.ssrc,
      }),
      packet.payload,
    );
    this.lastSeq = out.header.sequenceNumber;
    this.lastTs = out.header.timestamp;
    this.packets += 1;
    this.localTrack.writeRtp(out);
  }

  // Continues the numbering from the last packet sent, whatever the new layer's.
  switchTo(rid, packet) {
    if (this.lastSeq !== null) {
      this.seqOffset = (this.lastSeq + 1 - packet.header.sequenceNumber) & 0xffff;
      this.tsOffset = (this.lastTs + 3000 - packet.header.timestamp) >>> 0;
    }
    this.layer = rid;
    this.wanted = null;
    this.needKeyFrame = false;
  }

  // Picks the best flowing layer; a change is made when its key frame comes.
  chooseLayer(now) {
    const best = this.published.bestLayer(now);
    if (best === undefined) return;
    if (this.layer === null && this.published.kind !== 'video') return;
    if (best !== this.layer && best !== this.wanted) {
      this.wanted = best;
      this.published.requestKeyFrame(best);
    } else if (best === this.wanted || this.needKeyFrame) {
      this.published.requestKeyFrame(best);
    }
  }

  close() {
    this.closed = true;
    this.localTrack.stop();
  }
}

// A track a participant publishes: its layers as they arrive on the publisher
// connection, and the subscribers it goes to.
class PublishedTrack {
  constructor(owner, info, kind) {
    this.owner = owner;
    this.info = info;
    this.kind = kind;
    this.mid = null;
    this.receiver = null;
    this.layers = new Map(); // rid ('' without simulcast) -> { ssrc, lastAt, packets }
    this.downTracks = new Set();
    this.attached = new WeakSet();
    this.timer = setInterval(() => this.checkLayers(), LAYER_CHECK_MS);
    this.timer.unref();
  }

  get sid() {
    return this.info.sid;
  }

  // A layer's incoming track (werift gives one per rid of a simulcast sender).
  attach(track, receiver) {
    // Every renegotiation announces the same track again.
    if (this.attached.has(track)) return;
    this.attached.add(track);
    this.receiver = receiver;
    const rid = track.rid || '';
    const layer = { ssrc: track.ssrc, lastAt: 0, packets: 0 };
    this.layers.set(rid, layer);
    track.onReceiveRtp.subscribe((packet) => {
      layer.ssrc = packet.header.ssrc;
      layer.lastAt = Date.now();
      layer.packets += 1;
      for (const down of this.downTracks) down.forward(rid, packet);
    });
  }

  // The highest layer that is flowing, undefined when none is.
  bestLayer(now) {
    let best;
    for (const [rid, layer] of this.layers) {
      if (now - layer.lastAt > LAYER_FRESH_MS) continue;
      if (best === undefined || ridRank(rid) > ridRank(best)) best = rid;
    }
    return best;
  }

  checkLayers() {
    const now = Date.now();
    for (const down of this.downTracks) down.chooseLayer(now);
  }

  requestKeyFrame(rid) {
    if (this.kind !== 'video' || !this.receiver) return;
    const layer = rid !== null && rid !== undefined ? this.layers.get(rid) : null;
    const targets = layer ? [layer] : [...this.layers.values()];
    for (const target of targets) {
      if (target.ssrc) this.receiver.sendRtcpPLI(target.ssrc).catch(() => {});
    }
  }

  packetsReceived() {
    let n = 0;
    for (const layer of this.layers.values()) n += layer.packets;
    return n;
  }

  // Adds this track to a subscriber's connection under the stream id LiveKit's
  // clients read: "<publisher sid>|<track sid>".
  subscribe(subscriber, pc) {
    const localTrack = new MediaStreamTrack({ kind: this.kind });
    const stream = new MediaStream({ id: `${this.owner.sid}|${this.sid}` });
    const transceiver = pc.addTransceiver(localTrack, { direction: 'sendonly', streams: [stream] });
    const down = new DownTrack(this, subscriber, transceiver, localTrack);
    this.downTracks.add(down);
    this.checkLayers();
    return down;
  }

  unsubscribe(down) {
    this.downTracks.delete(down);
    down.close();
  }

  close() {
    clearInterval(this.timer);
    for (const down of this.downTracks) down.close();
    this.downTracks.clear();
  }
}

module.exports = { peerConnection, PublishedTrack, DownTrack, MEDIA_HOST };
