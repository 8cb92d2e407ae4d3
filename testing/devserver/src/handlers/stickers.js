'use strict';

// The organisation's sticker sets, each user's own selection and recent
// stickers, and the sticker images behind short-lived signed storage addresses.

const zlib = require('node:zlib');
const { httpError, reply } = require('../router');

const SIGNED_URL_LIFETIME_MS = 10 * 60 * 1000;
const IMAGE_PREFIX = '/stickers/';
const RECENT_LIMIT = 20;
const DEMO_USER_ID = 'user-demo';

// id, name, then per sticker [id, emoji, colour].
const SEEDED_SETS = [
  ['set-waves', 'Waves', [['wave-hi', '👋', [46, 125, 230]], ['wave-ok', '👌', [40, 170, 110]],
    ['wave-love', '❤️', [220, 60, 80]], ['wave-laugh', '😂', [240, 190, 40]]]],
  ['set-office', 'Office', [['office-coffee', '☕', [120, 80, 50]], ['office-idea', '💡', [250, 220, 90]],
    ['office-done', '✅', [60, 160, 90]]]],
  ['set-empty', 'Coming soon', []],
];

const states = new WeakMap();

// Per seeded state: the sets, who added which, and recent stickers per user.
function stateOf(store) {
  let state = states.get(store.messages);
  if (!state) {
    const seeded = store.seedName === 'empty' ? [] : SEEDED_SETS;
    state = {
      sets: seeded.map(([id, name, stickers]) => ({
        id,
        name,
        stickers: stickers.map(([sid, emoji, colour]) => ({ id: sid, emoji, colour })),
      })),
      added: new Map([[DEMO_USER_ID, new Set(seeded.length ? ['set-waves'] : [])]]),
      recent: new Map(),
      served: 0,
    };
    states.set(store.messages, state);
  }
  return state;
}

function findSet(store, id) {
  return stateOf(store).sets.find((s) => s.id === id) || null;
}

function findSticker(store, stickerId) {
  for (const set of stateOf(store).sets) {
    const sticker = set.stickers.find((s) => s.id === stickerId);
    if (sticker) return { set, sticker };
  }
  return null;
}

function addedOf(store, userId) {
  const added = stateOf(store).added;
  if (!added.has(userId)) added.set(userId, new Set());
  return added.get(userId);
}

// --- images -----------------------------------------------------------------

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n += 1) {
    let c = n;
    for (let k = 0; k < 8; k += 1) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// A small RGBA PNG: a filled disc of the colour on a transparent square.
function stickerPng([r, g, b], side = 64) {
  const rows = [];
  const centre = (side - 1) / 2;
  for (let y = 0; y < side; y += 1) {
    const row = Buffer.alloc(1 + side * 4);
    for (let x = 0; x < side; x += 1) {
      const inside = (x - centre) ** 2 + (y - centre) ** 2 <= (side / 2 - 2) ** 2;
      row.set(inside ? [r, g, b, 255] : [0, 0, 0, 0], 1 + x * 4);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
}

// The signed address of one sticker image on the storage server.
function signedUrl(ctx, setId, stickerId) {
  const path = `${IMAGE_PREFIX}${encodeURIComponent(setId)}/${encodeURIComponent(stickerId)}.png`;
  return ctx.storage.sign('GET', path, SIGNED_URL_LIFETIME_MS);
}

function stickerDto(ctx, set, sticker) {
  return { id: sticker.id, setId: set.id, emoji: sticker.emoji, ...signedUrl(ctx, set.id, sticker.id) };
}

function setDto(ctx, set, userId, withStickers) {
  const out = { id: set.id, name: set.name, added: addedOf(ctx.store, userId).has(set.id) };
  if (withStickers) out.stickers = set.stickers.map((s) => stickerDto(ctx, set, s));
  return out;
}

// --- endpoints --------------------------------------------------------------

// GET /api/v1/mobile/me/sticker-sets: the user's own sets with their stickers.
function mySets(ctx) {
  const userId = ctx.requireUser();
  const added = addedOf(ctx.store, userId);
  return { data: stateOf(ctx.store).sets.filter((s) => added.has(s.id)).map((s) => setDto(ctx, s, userId, true)) };
}

// GET /api/v1/mobile/sticker-sets?limit&cursor: the catalogue, summaries only; the cursor is an offset.
function catalog(ctx) {
  const userId = ctx.requireUser();
  const sets = stateOf(ctx.store).sets;
  const limit = Math.min(Math.max(Number.parseInt(ctx.query.limit, 10) || 50, 1), 100);
  const offset = Math.max(Number.parseInt(ctx.query.cursor || '0', 10) || 0, 0);
  const next = offset + limit < sets.length ? String(offset + limit) : null;
  return { data: sets.slice(offset, offset + limit).map((s) => setDto(ctx, s, userId, false)), nextCursor: next };
}

// GET /api/v1/mobile/sticker-sets/:id: one set with its stickers.
function getSet(ctx) {
  const userId = ctx.requireUser();
  const set = findSet(ctx.store, ctx.params.id);
  if (!set) throw httpError(404, 'NOT_FOUND', 'sticker set not found');
  return setDto(ctx, set, userId, true);
}

function changeSelection(ctx, add) {
  const userId = ctx.requireUser();
  if (!findSet(ctx.store, ctx.params.id)) throw httpError(404, 'NOT_FOUND', 'sticker set not found');
  const added = addedOf(ctx.store, userId);
  if (add) added.add(ctx.params.id);
  else added.delete(ctx.params.id);
  ctx.realtime.toUser(userId, 'stickers.changed', { scope: 'sets' });
  return add ? reply(201, { success: true }) : undefined;
}

// POST /api/v1/mobile/me/sticker-sets/:id and DELETE on the same path.
function addSet(ctx) {
  return changeSelection(ctx, true);
}

function removeSet(ctx) {
  return changeSelection(ctx, false);
}

// GET /api/v1/mobile/me/stickers/recent: newest first.
function recent(ctx) {
  const userId = ctx.requireUser();
  const ids = stateOf(ctx.store).recent.get(userId) || [];
  const data = [];
  for (const id of ids) {
    const found = findSticker(ctx.store, id);
    if (found) data.push(stickerDto(ctx, found.set, found.sticker));
  }
  return { data };
}

// Storage's sticker images ("<setId>/<stickerId>.png" under the prefix): the
// storage server has checked the signature; null for an unknown image.
function imageServer(store) {
  return (rest) => {
    const match = /^([^/]+)\/([^/]+)\.png$/.exec(rest);
    if (!match) return null;
    let setId;
    let stickerId;
    try {
      setId = decodeURIComponent(match[1]);
      stickerId = decodeURIComponent(match[2]);
    } catch (e) {
      return null;
    }
    const found = findSticker(store, stickerId);
    if (!found || found.set.id !== setId) return null;
    stateOf(store).served += 1;
    return { bytes: stickerPng(found.sticker.colour), contentType: 'image/png' };
  };
}

// A sticker message's "sticker" object; throws for an unknown sticker.
function stickerForMessage(store, stickerId) {
  const found = findSticker(store, stickerId);
  if (!found) throw httpError(400, 'VALIDATION_ERROR', 'stickerId is not a known sticker');
  return { id: found.sticker.id, setId: found.set.id, emoji: found.sticker.emoji };
}

// Puts a sent sticker in front of the sender's recent stickers and tells them.
function noteSent(ctx, userId, stickerId) {
  const all = stateOf(ctx.store).recent;
  const list = [stickerId, ...(all.get(userId) || []).filter((id) => id !== stickerId)].slice(0, RECENT_LIMIT);
  all.set(userId, list);
  ctx.realtime.toUser(userId, 'stickers.changed', { scope: 'recent' });
}

// Control: how many images storage has served.
function servedImages(store) {
  return stateOf(store).served;
}

module.exports = {
  mySets,
  catalog,
  getSet,
  addSet,
  removeSet,
  recent,
  imageServer,
  IMAGE_PREFIX,
  stickerForMessage,
  noteSent,
  servedImages,
};
