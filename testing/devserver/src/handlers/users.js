'use strict';

// The signed-in user's own record, the password change and the account deletion.

const { httpError } = require('../router');
const { requireClientHeaders } = require('../client_headers');
const { userRecord } = require('./auth');

const MIN_PASSWORD = 8;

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
    profile: { firstName: user.firstName, lastName: user.lastName, jobTitle: user.jobTitle, avatarUrl: user.avatarUrl },
  };
}

// POST /api/v1/mobile/users/me/change-password {currentPassword, newPassword}
function changePassword(ctx) {
  const user = ctx.store.user(ctx.requireUser());
  const b = ctx.body || {};
  if (typeof b.currentPassword !== 'string' || b.currentPassword !== user.password) {
    throw httpError(401, 'INVALID_PASSWORD', 'Invalid password');
  }
  if (typeof b.newPassword !== 'string' || b.newPassword.length < MIN_PASSWORD) {
    throw httpError(400, 'VALIDATION_ERROR', `newPassword must be longer than or equal to ${MIN_PASSWORD} characters`);
  }
  if (b.newPassword === b.currentPassword) {
    throw httpError(400, 'VALIDATION_ERROR', 'New password cannot match the current password');
  }
  user.password = b.newPassword;
  user.mustChangePassword = false;
  return { success: true };
}

// DELETE /api/v1/mobile/users/me {password}: ends every session of the user.
function remove(ctx) {
  const userId = ctx.requireUser();
  const user = ctx.store.user(userId);
  const b = ctx.body || {};
  if (typeof b.password !== 'string' || b.password !== user.password) {
    throw httpError(401, 'INVALID_PASSWORD', 'Invalid password');
  }
  if (user.accountStatus === 'deactivated') {
    throw httpError(409, 'ACCOUNT_DEACTIVATED', 'This account is already deactivated');
  }
  if (user.lastActiveOwner) throw httpError(409, 'LAST_OWNER', 'You are the last active owner of a group');
  user.accountStatus = 'deleted';
  ctx.store.revokeSessions({ userId });
  return undefined;
}

module.exports = { me, changePassword, remove };
