'use strict';

// The signed-in user's own record.

const { requireClientHeaders } = require('../client_headers');
const { userRecord } = require('./auth');

// GET /api/v1/mobile/users/me: the signed-in user, never the password.
function me(ctx) {
  requireClientHeaders(ctx);
  const user = ctx.store.user(ctx.requireUser());
  if (!user) return null;
  return {
    ...userRecord(user),
    firstName: user.firstName,
    lastName: user.lastName,
    phone: user.phone,
    jobTitle: user.jobTitle,
    avatarUrl: user.avatarUrl,
  };
}

module.exports = { me };
