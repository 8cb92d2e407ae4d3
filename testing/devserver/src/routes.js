'use strict';

// Every REST endpoint of the dev backend, one line each. A handler gets the
// request context (see app.js) and returns a JSON value, undefined or reply(...).

const probe = require('./handlers/probe');
const users = require('./handlers/users');

module.exports = [
  ['GET', '/', probe.get],
  ['GET', '/api/v1/mobile/users/me', users.me],
];
