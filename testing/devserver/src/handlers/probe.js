'use strict';

// GET "/": the reachability probe. No token needed.
function get(ctx) {
  return { status: 'ok', service: 'talvio-devserver', time: ctx.store.now().toISOString() };
}

module.exports = { get };
