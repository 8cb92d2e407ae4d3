'use strict';

// The organisation's security policy and, signed out, whether access requests are open.
// Tests vary the policy with scripted answers and push it with the "policy.updated" event.

const DEFAULT_POLICY = {
  requireAppLock: false,
  maxAutoLockMinutes: 5,
  allowBiometricUnlock: true,
  hideMessagePreviews: false,
  devicesPerPerson: 3,
  allowAccessRequests: true,
};

// GET /api/v1/mobile/policy
function get(ctx) {
  ctx.requireUser();
  return { ...DEFAULT_POLICY, allowAccessRequests: !ctx.store.accessRequestsDisabled };
}

// GET /api/v1/mobile/access-requests/enabled (no session needed)
function accessRequestsEnabled(ctx) {
  return { enabled: !ctx.store.accessRequestsDisabled };
}

module.exports = { get, accessRequestsEnabled, DEFAULT_POLICY };
