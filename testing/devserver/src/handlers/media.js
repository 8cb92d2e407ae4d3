'use strict';

// Media items: an upload request answers with pre-signed storage addresses
// for the file (and a video's poster); once the bytes are in storage the item
// can go into messages, and its members ask for signed download addresses.

const crypto = require('node:crypto');
const { httpError, reply } = require('../router');

const LIMITS = { IMAGE: 10485760, VIDEO: 104857600, FILE: 104857600, AUDIO: 10485760 };
const POSTER_LIMIT = 1048576;
const WAVEFORM_LIMIT = 128;
const NAME_LIMIT = 255;

const states = new WeakMap();

// Per seeded state: the media items by id.
function stateOf(store) {
  let state = states.get(store.messages);
  if (!state) {
    state = { items: new Map() };
    states.set(store.messages, state);
  }
  return state;
}

function isObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function optionalWholeNumber(b, key, max) {
  const v = b[key];
  if (v === undefined || v === null) return undefined;
  if (!Number.isInteger(v) || v < 0 || (max !== undefined && v > max)) {
    throw httpError(400, 'VALIDATION_ERROR', `${key} must be a whole number`, { field: key });
  }
  return v;
}

// POST /api/v1/mobile/media {kind, fileName, mimeType, sizeBytes, width, height,
// durationSec, waveform, posterSizeBytes}
function create(ctx) {
  const userId = ctx.requireUser();
  const b = ctx.body;
  if (!isObject(b)) throw httpError(400, 'VALIDATION_ERROR', 'expected a JSON object');
  const limit = LIMITS[b.kind];
  if (!limit) throw httpError(400, 'VALIDATION_ERROR', 'kind must be IMAGE, VIDEO, FILE or AUDIO', { field: 'kind' });
  if (typeof b.fileName !== 'string' || b.fileName.trim().length === 0 || Buffer.byteLength(b.fileName) > NAME_LIMIT * 4) {
    throw httpError(400, 'VALIDATION_ERROR', 'fileName is required', { field: 'fileName' });
  }
  if (typeof b.mimeType !== 'string' || !/^[\w.+-]+\/[\w.+-]+$/.test(b.mimeType)) {
    throw httpError(400, 'VALIDATION_ERROR', 'mimeType is not a MIME type', { field: 'mimeType' });
  }
  const sizeBytes = optionalWholeNumber(b, 'sizeBytes');
  if (sizeBytes === undefined) throw httpError(400, 'VALIDATION_ERROR', 'sizeBytes is required', { field: 'sizeBytes' });
  if (sizeBytes > limit) throw httpError(413, 'FILE_TOO_LARGE', 'the file is too large', { limit });
  const posterSizeBytes = optionalWholeNumber(b, 'posterSizeBytes');
  if (posterSizeBytes !== undefined && (b.kind !== 'VIDEO' || posterSizeBytes > POSTER_LIMIT || posterSizeBytes === 0)) {
    throw httpError(400, 'VALIDATION_ERROR', 'posterSizeBytes is not valid', { field: 'posterSizeBytes' });
  }
  let waveform;
  if (b.waveform !== undefined && b.waveform !== null) {
    if (!Array.isArray(b.waveform) || b.waveform.length > WAVEFORM_LIMIT ||
        b.waveform.some((l) => !Number.isInteger(l) || l < 0 || l > 31)) {
      throw httpError(400, 'VALIDATION_ERROR', 'waveform must be up to 128 levels of 0 to 31', { field: 'waveform' });
    }
    waveform = b.waveform;
  }
  const id = `media-${crypto.randomBytes(8).toString('hex')}`;
  const item = {
    id,
    ownerId: userId,
    kind: b.kind,
    fileName: b.fileName,
    mimeType: b.mimeType,
    sizeBytes,
    width: optionalWholeNumber(b, 'width'),
    height: optionalWholeNumber(b, 'height'),
    durationSec: optionalWholeNumber(b, 'durationSec'),
    waveform,
    key: `${id}/file`,
    posterKey: posterSizeBytes !== undefined ? `${id}/poster` : null,
    uploaded: false,
    posterUploaded: false,
    createdAt: ctx.store.now().toISOString(),
  };
  stateOf(ctx.store).items.set(id, item);
  const storage = ctx.storage;
  storage.expect(item.key, { sizeBytes, contentType: b.mimeType, onStored: () => { item.uploaded = true; } });
  const put = storage.sign('PUT', storage.objectPath(item.key));
  const answer = {
    mediaId: id,
    uploadUrl: put.url,
    method: 'PUT',
    headers: { 'content-type': b.mimeType },
    expiresAt: put.expiresAt,
  };
  if (item.posterKey) {
    storage.expect(item.posterKey, {
      sizeBytes: posterSizeBytes,
      contentType: 'image/jpeg',
      onStored: () => { item.posterUploaded = true; },
    });
    const poster = storage.sign('PUT', storage.objectPath(item.posterKey));
    answer.poster = { uploadUrl: poster.url, method: 'PUT', headers: { 'content-type': 'image/jpeg' } };
  }
  return reply(201, answer);
}

// Whether the user may see the item: its owner, or a member of a chat where a
// message carries it.
function canSee(store, item, userId) {
  if (item.ownerId === userId) return true;
  for (const [chatId, list] of store.messages) {
    if (!store.memberIds(chatId).includes(userId)) continue;
    if (list.some((m) => !m.deleted && (m.media || []).some((x) => x.id === item.id))) return true;
  }
  return false;
}

// GET /api/v1/mobile/media/:id/url
function url(ctx) {
  const userId = ctx.requireUser();
  const item = stateOf(ctx.store).items.get(ctx.params.id);
  if (!item || !canSee(ctx.store, item, userId)) throw httpError(404, 'NOT_FOUND', 'media not found');
  if (!item.uploaded) throw httpError(404, 'NOT_FOUND', 'media is not uploaded yet');
  const storage = ctx.storage;
  const main = storage.sign('GET', storage.objectPath(item.key));
  const answer = { url: main.url, expiresAt: main.expiresAt };
  if (item.posterKey && item.posterUploaded) answer.posterUrl = storage.sign('GET', storage.objectPath(item.posterKey)).url;
  return answer;
}

// The item as messages embed it.
function record(item) {
  const out = { id: item.id, kind: item.kind, fileName: item.fileName, mimeType: item.mimeType, sizeBytes: item.sizeBytes };
  for (const key of ['width', 'height', 'durationSec', 'waveform']) {
    if (item[key] !== undefined) out[key] = item[key];
  }
  return out;
}

// The embedded records of a message's media ids; throws unless each is the
// sender's own, uploaded, not used by another message yet, and fits the type.
function forMessage(store, userId, type, mediaIds) {
  if (!Array.isArray(mediaIds) || mediaIds.length === 0) {
    throw httpError(400, 'VALIDATION_ERROR', 'mediaIds are required', { field: 'mediaIds' });
  }
  const album = type === 'IMAGE' || type === 'VIDEO';
  if (mediaIds.length > (album ? 10 : 1)) {
    throw httpError(400, 'VALIDATION_ERROR', 'too many media ids', { field: 'mediaIds' });
  }
  const wanted = { IMAGE: ['IMAGE', 'VIDEO'], VIDEO: ['IMAGE', 'VIDEO'], FILE: ['FILE', 'IMAGE', 'VIDEO', 'AUDIO'], VOICE: ['AUDIO'] }[type];
  const items = stateOf(store).items;
  const seen = new Set();
  return mediaIds.map((id) => {
    const item = typeof id === 'string' ? items.get(id) : null;
    if (!item || item.ownerId !== userId || seen.has(id)) {
      throw httpError(400, 'VALIDATION_ERROR', 'a media id is not known', { field: 'mediaIds' });
    }
    if (!item.uploaded) throw httpError(400, 'VALIDATION_ERROR', 'a media item is not uploaded', { field: 'mediaIds' });
    if (!wanted.includes(item.kind)) {
      throw httpError(400, 'VALIDATION_ERROR', 'a media item does not fit the message type', { field: 'mediaIds' });
    }
    seen.add(id);
    return record(item);
  });
}

// Control: the media items, for tests.
function items(store) {
  return [...stateOf(store).items.values()].map((i) => ({ ...record(i), ownerId: i.ownerId, uploaded: i.uploaded,
    posterUploaded: i.posterUploaded }));
}

module.exports = { create, url, forMessage, items, LIMITS };
