'use strict';

const { httpError } = require('../router');
const { requireClientHeaders } = require('../client_headers');

// GET /api/v1/mobile/users/me: the signed-in user.
function me(ctx) {
  requireClientHeaders(ctx);
  const userId = ctx.requireUser();
  const user = ctx.store.user(userId);
  if (!user) throw httpError(401, 'UNAUTHORIZED', 'Unauthorized');
  return { ...user, mustChangePassword: false };
}

module.exports = { me };
