'use strict';

// Every REST endpoint of the dev backend, one line each. A handler gets the
// request context (see app.js) and returns a JSON value, undefined or reply(...).

const probe = require('./handlers/probe');

module.exports = [
  ['GET', '/', probe.get],
];
