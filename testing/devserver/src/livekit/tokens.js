'use strict';

// Room access tokens: signed by the backend for each call and checked by the
// stand-in, both with LiveKit's own server SDK so that the tokens are the ones a
// real LiveKit server takes.

// Loaded on first use: the SDK takes a noticeable part of a second to load, and
// most dev backends of the tests never see a call.
function sdk() {
  return require('livekit-server-sdk');
}

const TOKEN_TTL_SECONDS = 6 * 60 * 60;

// A token for one person in one room: join, publish, subscribe, send data.
async function signRoomToken(credentials, { room, identity, name, ttlSeconds }) {
  const token = new (sdk().AccessToken)(credentials.apiKey, credentials.apiSecret, {
    identity,
    name: name || identity,
    ttl: ttlSeconds || TOKEN_TTL_SECONDS,
  });
  token.addGrant({ roomJoin: true, room, canPublish: true, canSubscribe: true, canPublishData: true });
  return token.toJwt();
}

// The grant of a token, or null when it is not one of ours, has expired or
// does not let its holder join a room.
async function verifyRoomToken(credentials, token) {
  if (typeof token !== 'string' || token.length === 0) return null;
  let claims;
  try {
    claims = await new (sdk().TokenVerifier)(credentials.apiKey, credentials.apiSecret).verify(token);
  } catch (e) {
    return null;
  }
  const video = claims.video || {};
  if (!video.roomJoin || typeof video.room !== 'string' || !video.room || typeof claims.sub !== 'string' || !claims.sub) {
    return null;
  }
  return {
    identity: claims.sub,
    name: typeof claims.name === 'string' ? claims.name : '',
    metadata: typeof claims.metadata === 'string' ? claims.metadata : '',
    room: video.room,
    canPublish: video.canPublish !== false,
    canSubscribe: video.canSubscribe !== false,
    canPublishData: video.canPublishData !== false,
  };
}

module.exports = { signRoomToken, verifyRoomToken };
