'use strict';

// The little SDP reading the stand-in needs: which track a client sends in each
// media section, and keeping the candidates it hands out on loopback.

// Media sections of an SDP as { mid, kind, direction, trackId }. The track id is
// the second word of "a=msid:", which the client also sends as the track's cid.
function mediaSections(sdp) {
  const sections = [];
  let current = null;
  for (const raw of String(sdp || '').split(/\r?\n/)) {
    const line = raw.trim();
    if (line.startsWith('m=')) {
      current = { kind: line.slice(2).split(' ')[0], mid: null, direction: 'sendrecv', trackId: null };
      sections.push(current);
    } else if (current) {
      if (line.startsWith('a=mid:')) current.mid = line.slice(6);
      else if (/^a=(sendrecv|sendonly|recvonly|inactive)$/.test(line)) current.direction = line.slice(2);
      else if (line.startsWith('a=msid:')) {
        const words = line.slice(7).split(' ');
        if (words.length > 1) current.trackId = words[1];
      }
    }
  }
  return sections;
}

// A candidate line ("candidate:..." or "a=candidate:...") whose address is one
// of the allowed ones.
function candidateAllowed(line, allowed) {
  const words = String(line).replace(/^a=/, '').split(' ');
  return words.length > 5 && allowed.includes(words[4]);
}

// The SDP without candidates on other addresses than the allowed ones: traffic
// of the stand-in stays on loopback.
function keepCandidates(sdp, allowed) {
  return String(sdp)
    .split('\r\n')
    .filter((line) => !line.startsWith('a=candidate:') || candidateAllowed(line, allowed))
    .join('\r\n');
}

// An inactive section keeps its port: the stand-in's peer connections mark
// a section with nothing to send as port 0, which reads as rejected and, inside
// a bundle, breaks the client's transport.
function keepInactiveSections(sdp) {
  return String(sdp).replace(/^m=(audio|video) 0 /gm, 'm=$1 9 ');
}

// werift ends its simulcast line with a blank, which clients refuse (and then
// send a single layer).
function tidySimulcast(sdp) {
  return String(sdp).replace(/^(a=simulcast:[^\r\n]*?) +$/gm, '$1');
}

// ICE lite is a session attribute: clients do not look for it in a media
// section, where the stand-in's peer connections write it.
function liteAtSessionLevel(sdp) {
  const lines = String(sdp).split('\r\n');
  if (!lines.includes('a=ice-lite')) return sdp;
  const kept = lines.filter((line) => line !== 'a=ice-lite');
  const t = kept.findIndex((line) => line.startsWith('t='));
  kept.splice(t + 1, 0, 'a=ice-lite');
  return kept.join('\r\n');
}

// The client's offer without simulcast: the answer then asks for one stream
// per video track, the client's first (its highest) layer. Three encoders per
// camera cost more than a test machine under load can spare, and one layer is
// all a one-to-one call forwards anyway.
function withoutSimulcast(sdp) {
  return String(sdp)
    .split('\r\n')
    .filter((line) => !line.startsWith('a=simulcast:') && !line.startsWith('a=rid:'))
    .join('\r\n');
}

// VP8 payload (RFC 7741): true when the packet starts a key frame.
function isVp8KeyFrame(payload) {
  if (!payload || payload.length < 1) return false;
  const b0 = payload[0];
  const extended = (b0 & 0x80) !== 0;
  const start = (b0 & 0x10) !== 0;
  const partition = b0 & 0x07;
  if (!start || partition !== 0) return false;
  let i = 1;
  if (extended) {
    if (payload.length < 2) return false;
    const b1 = payload[1];
    i = 2;
    if (b1 & 0x80) {
      if (payload.length <= i) return false;
      i += payload[i] & 0x80 ? 2 : 1;
    }
    if (b1 & 0x40) i += 1;
    if (b1 & 0x30) i += 1;
  }
  if (payload.length <= i) return false;
  return (payload[i] & 0x01) === 0;
}

module.exports = { withoutSimulcast, mediaSections, keepCandidates, keepInactiveSections, liteAtSessionLevel, tidySimulcast, candidateAllowed, isVp8KeyFrame };
