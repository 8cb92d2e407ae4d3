'use strict';

// Access requests: a person without an account asks for one, then asks for its
// status (and may cancel it) with the phone number and password typed for it.
// Tests decide requests through the control port.

const crypto = require('node:crypto');
const { httpError, reply } = require('../router');
const { userByPhone } = require('./auth');

const MIN_PASSWORD = 8;

function text(b, key) {
  return typeof b[key] === 'string' ? b[key].trim() : '';
}

// The request as the API shows it; never the password.
function record(request) {
  return {
    id: request.id,
    firstName: request.firstName,
    lastName: request.lastName,
    phoneNumber: request.phoneNumber,
    status: request.status,
    createdAt: request.createdAt,
    reviewedAt: request.reviewedAt || null,
    rejectionReason: request.rejectionReason || null,
  };
}

// The request of a phone number whose password matches, or a 404.
function find(store, b) {
  const phone = text(b, 'phoneNumber');
  const password = typeof b.password === 'string' ? b.password : '';
  const found = store.accessRequests.find((r) => r.phoneNumber === phone && r.password === password);
  if (!found) throw httpError(404, 'NOT_FOUND', 'No access request for this phone number');
  return found;
}

// POST /api/v1/mobile/access-requests {firstName, lastName, phoneNumber, password}
function create(ctx) {
  const { store } = ctx;
  if (store.accessRequestsDisabled) {
    throw httpError(403, 'ACCESS_REQUESTS_DISABLED', 'Access requests are disabled');
  }
  const b = ctx.body || {};
  const messages = [];
  if (!text(b, 'firstName')) messages.push('firstName should not be empty');
  if (!/^\+855\d{8,9}$/.test(text(b, 'phoneNumber'))) messages.push('phoneNumber must be a valid phone number');
  if (typeof b.password !== 'string' || b.password.length < MIN_PASSWORD) {
    messages.push(`password must be longer than or equal to ${MIN_PASSWORD} characters`);
  }
  if (messages.length > 0) throw httpError(400, 'VALIDATION_ERROR', messages[0], { message: messages });
  const phone = text(b, 'phoneNumber');
  if (userByPhone(store, phone) || store.accessRequests.some((r) => r.phoneNumber === phone && r.status === 'PENDING')) {
    throw httpError(409, 'CONFLICT', 'This phone number already has an account or a request');
  }
  const request = {
    id: `ar-${crypto.randomBytes(4).toString('hex')}`,
    firstName: text(b, 'firstName'),
    lastName: text(b, 'lastName'),
    phoneNumber: phone,
    password: b.password,
    status: 'PENDING',
    createdAt: store.now().toISOString(),
  };
  store.accessRequests.push(request);
  return reply(201, record(request));
}

// POST /api/v1/mobile/access-requests/status {phoneNumber, password}
function status(ctx) {
  return record(find(ctx.store, ctx.body || {}));
}

// POST /api/v1/mobile/access-requests/cancel {phoneNumber, password}
function cancel(ctx) {
  const found = find(ctx.store, ctx.body || {});
  ctx.store.accessRequests = ctx.store.accessRequests.filter((r) => r !== found);
  return undefined;
}

// Control: approve (creating the account with the request's password) or reject
// the pending request of a phone number.
function decide(store, phone, decision, reason) {
  const found = store.accessRequests.find((r) => r.phoneNumber === phone && r.status === 'PENDING');
  if (!found) throw httpError(404, 'NOT_FOUND', 'No pending access request for this phone number');
  found.status = decision === 'approved' ? 'APPROVED' : 'REJECTED';
  found.reviewedAt = store.now().toISOString();
  if (decision === 'approved') {
    const id = `user-${found.id}`;
    store.users.set(id, {
      id,
      name: `${found.firstName} ${found.lastName}`.trim(),
      firstName: found.firstName,
      lastName: found.lastName,
      username: found.firstName.toLowerCase(),
      phone: found.phoneNumber,
      jobTitle: null,
      avatarUrl: null,
      accountStatus: 'active',
      password: found.password,
      isOnline: false,
      lastSeenAt: null,
    });
  } else {
    found.rejectionReason = reason || null;
  }
  return record(found);
}

module.exports = { create, status, cancel, decide, record };
