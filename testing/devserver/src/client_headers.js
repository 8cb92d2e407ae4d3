'use strict';

// The client headers the backend insists on: a device id and a known platform.

const { httpError } = require('./router');

const PLATFORMS = new Set(['android', 'ios', 'macos', 'windows', 'linux']);

// Throws the backend's 400 when the request does not identify its device.
function requireClientHeaders(ctx) {
  const deviceId = String(ctx.headers['x-device-id'] || '').trim();
  if (!deviceId) throw httpError(400, 'DEVICE_ID_REQUIRED', 'DEVICE_ID_REQUIRED');
  const platform = String(ctx.headers['x-platform'] || '').trim();
  if (!PLATFORMS.has(platform)) throw httpError(400, 'PLATFORM_INVALID', 'PLATFORM_INVALID');
}

module.exports = { requireClientHeaders, PLATFORMS };
