'use strict';

// GET /api/v1/mobile/search: one path for every tab. "people" pages through
// users; "all", "messages", "media" and "files" search messages.

const people = require('./people');
const messages = require('./messages');

function searchAll(ctx) {
  if (ctx.query.tab === 'people') return people.pagedSearch(ctx);
  return messages.searchAll(ctx);
}

module.exports = { searchAll };
