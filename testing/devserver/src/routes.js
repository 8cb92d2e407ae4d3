'use strict';

// Every REST endpoint of the dev backend, one line each. A handler gets the
// request context (see app.js) and returns a JSON value, undefined or reply(...).

const probe = require('./handlers/probe');
const auth = require('./handlers/auth');
const users = require('./handlers/users');
const accessRequests = require('./handlers/access_requests');
const policy = require('./handlers/policy');
const devices = require('./handlers/devices');
const chats = require('./handlers/chats');
const people = require('./handlers/people');
const messages = require('./handlers/messages');
const groups = require('./handlers/groups');
const notifications = require('./handlers/notifications');
const search = require('./handlers/search');
const stickers = require('./handlers/stickers');
const media = require('./handlers/media');
const calls = require('./handlers/calls');

module.exports = [
  ['GET', '/', probe.get],
  ['POST', '/api/auth/sign-in/phone-number', auth.signIn],
  ['GET', '/api/auth/get-session', auth.getSession],
  ['POST', '/api/auth/sign-out', auth.signOut],
  ['GET', '/api/v1/mobile/users/me', users.me],
  ['DELETE', '/api/v1/mobile/users/me', users.remove],
  ['POST', '/api/v1/mobile/users/me/change-password', users.changePassword],
  ['GET', '/api/v1/mobile/users/search', people.search],
  ['GET', '/api/v1/mobile/users/blocked', people.blocked],
  ['GET', '/api/v1/mobile/users', people.lookUpMany],
  ['GET', '/api/v1/mobile/users/:id', people.lookUp],
  ['POST', '/api/v1/mobile/users/:id/block', people.block],
  ['DELETE', '/api/v1/mobile/users/:id/block', people.unblock],
  ['GET', '/api/v1/mobile/search', search.searchAll],
  ['POST', '/api/v1/mobile/chats/private', people.privateChat],
  ['POST', '/api/v1/mobile/chats/:chatId/messages/:messageId/report', people.report],
  ['POST', '/api/v1/mobile/access-requests', accessRequests.create],
  ['POST', '/api/v1/mobile/access-requests/status', accessRequests.status],
  ['POST', '/api/v1/mobile/access-requests/cancel', accessRequests.cancel],
  ['GET', '/api/v1/mobile/policy', policy.get],
  ['GET', '/api/v1/mobile/access-requests/enabled', policy.accessRequestsEnabled],
  ['GET', '/api/v1/mobile/devices/current/notification-settings', notifications.getSettings],
  ['PATCH', '/api/v1/mobile/devices/current/notification-settings', notifications.updateSettings],
  ['PUT', '/api/v1/mobile/devices/current/push-token', notifications.putPushToken],
  ['DELETE', '/api/v1/mobile/devices/current/push-token', notifications.deletePushToken],
  ['GET', '/api/v1/mobile/devices', devices.list],
  ['DELETE', '/api/v1/mobile/devices/other', devices.signOutOthers],
  ['DELETE', '/api/v1/mobile/devices/:id', devices.signOut],
  ['GET', '/api/v1/mobile/chats', chats.list],
  ['GET', '/api/v1/mobile/chats/:id', chats.get],
  ['PATCH', '/api/v1/mobile/chats/:id/settings', chats.updateSettings],
  ['POST', '/api/v1/mobile/chats/:id/read', chats.read],
  ['GET', '/api/v1/mobile/chats/:chatId/messages/changes', messages.changes],
  ['GET', '/api/v1/mobile/chats/:chatId/messages', messages.list],
  ['POST', '/api/v1/mobile/chats/:chatId/messages', messages.send],
  ['PATCH', '/api/v1/mobile/chats/:chatId/messages/:messageId', messages.edit],
  ['DELETE', '/api/v1/mobile/chats/:chatId/messages/:messageId', messages.remove],
  ['PUT', '/api/v1/mobile/chats/:chatId/messages/:messageId/reaction', messages.react],
  ['DELETE', '/api/v1/mobile/chats/:chatId/messages/:messageId/reaction', messages.unreact],
  ['GET', '/api/v1/mobile/chats/:chatId/messages/:messageId/reactions', messages.reactors],
  ['POST', '/api/v1/mobile/chats/:chatId/messages/:messageId/forward', messages.forward],
  ['POST', '/api/v1/mobile/chats/:chatId/messages/:messageId/pin', messages.pin],
  ['DELETE', '/api/v1/mobile/chats/:chatId/messages/:messageId/pin', messages.unpin],
  ['GET', '/api/v1/mobile/chats/:chatId/pins', messages.pins],
  ['DELETE', '/api/v1/mobile/chats/:chatId/pins', messages.unpinAll],
  ['GET', '/api/v1/mobile/chats/:chatId/search', messages.searchInChat],
  ['GET', '/api/v1/mobile/chats/:chatId/media', messages.media],
  ['POST', '/api/v1/mobile/chats/groups', groups.create],
  ['PATCH', '/api/v1/mobile/chats/:id', groups.update],
  ['GET', '/api/v1/mobile/chats/:id/members', groups.members],
  ['POST', '/api/v1/mobile/chats/:id/members', groups.addMembers],
  ['DELETE', '/api/v1/mobile/chats/:id/members/:userId', groups.removeMember],
  ['PATCH', '/api/v1/mobile/chats/:id/members/:userId', groups.setRole],
  ['POST', '/api/v1/mobile/chats/:id/leave', groups.leave],
  ['GET', '/api/v1/mobile/me/sticker-sets', stickers.mySets],
  ['POST', '/api/v1/mobile/me/sticker-sets/:id', stickers.addSet],
  ['DELETE', '/api/v1/mobile/me/sticker-sets/:id', stickers.removeSet],
  ['GET', '/api/v1/mobile/sticker-sets', stickers.catalog],
  ['GET', '/api/v1/mobile/sticker-sets/:id', stickers.getSet],
  ['GET', '/api/v1/mobile/me/stickers/recent', stickers.recent],
  ['POST', '/api/v1/mobile/media', media.create],
  ['GET', '/api/v1/mobile/media/:id/url', media.url],
  ['POST', '/api/v1/mobile/chats/:chatId/calls', calls.start],
  ['GET', '/api/v1/mobile/calls/active', calls.active],
  ['GET', '/api/v1/mobile/calls/:callId', calls.get],
  ['POST', '/api/v1/mobile/calls/:callId/accept', calls.accept],
  ['POST', '/api/v1/mobile/calls/:callId/decline', calls.decline],
  ['POST', '/api/v1/mobile/calls/:callId/end', calls.end],
];
