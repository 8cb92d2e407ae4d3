'use strict';

// Answers that a hostile or broken server gives: a JSON body streamed in
// chunks, without a declared length, at a chosen pace. With a pause between
// chunks it trickles; with none and a large total it floods.

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Reads the "stream" member of a script: { chunkBytes, everyMs, totalBytes }.
// totalBytes absent: the stream goes on until the client gives up.
function parseStream(value, httpError) {
  if (value === undefined || value === null) return undefined;
  const ok = (v, min) => v === undefined || (Number.isInteger(v) && v >= min);
  if (typeof value !== 'object' || !ok(value.chunkBytes, 1) || !ok(value.everyMs, 0) || !ok(value.totalBytes, 1)) {
    throw httpError(400, 'INVALID_BODY', '"stream" needs whole numbers chunkBytes >= 1, everyMs >= 0, totalBytes >= 1');
  }
  return { chunkBytes: value.chunkBytes || 65536, everyMs: value.everyMs || 0, totalBytes: value.totalBytes };
}

// Writes the stream; resolves with the bytes written once it ends or the
// client goes away.
async function playStream(stream, status, headers, req, res) {
  res.writeHead(status, { 'content-type': 'application/json; charset=utf-8', ...headers });
  const chunk = Buffer.alloc(stream.chunkBytes, 0x20);
  let written = 0;
  let gone = false;
  res.on('close', () => {
    gone = true;
  });
  while (!gone && (stream.totalBytes === undefined || written < stream.totalBytes)) {
    const size = stream.totalBytes === undefined ? chunk.length : Math.min(chunk.length, stream.totalBytes - written);
    const drained = res.write(size === chunk.length ? chunk : chunk.subarray(0, size));
    written += size;
    if (!drained && !gone) await new Promise((resolve) => res.once('drain', resolve).once('close', resolve));
    if (stream.everyMs > 0) await sleep(stream.everyMs);
  }
  if (!gone) res.end();
  return written;
}

module.exports = { parseStream, playStream };
