'use strict';

// The call endpoints and their realtime events, as the two parties of a call see
// them: the demo user calls the second demo account (both sign in with their
// passwords), each hears the call's changes on its realtime socket, and the join
// answers carry a room address and a token the LiveKit stand-in takes.
//
//   TALVIO_CERT_DIR=build/certs NODE_EXTRA_CA_CERTS=build/certs/ca.pem \
//     node --test testing/devserver/test/

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { spawn } = require('node:child_process');
const readline = require('node:readline');
const WebSocket = require('ws');
const { TokenVerifier } = require('livekit-server-sdk');

const DEVSERVER = path.resolve(__dirname, '..');
const CERTS = path.resolve(process.env.TALVIO_CERT_DIR || path.join(DEVSERVER, '..', '..', 'build', 'certs'));
const DEMO = { phoneNumber: '+85512345678', password: 'talvio-demo' };
const ANNA = { phoneNumber: '+85512555679', password: 'talvio-demo' };
const CLIENT = { 'x-device-id': 'calls-test', 'x-platform': 'linux' };

let server;
let ports;

test.before(async () => {
  assert.ok(fs.existsSync(path.join(CERTS, 'ca.pem')), `no test CA in ${CERTS}: run scripts/make-test-certs`);
  // Node's fetch and ws trust the test CA through NODE_EXTRA_CA_CERTS.
  server = spawn(process.execPath, [
    path.join(DEVSERVER, 'server.js'), '--port', '0', '--control-port', '0',
    '--cert', path.join(CERTS, 'server.pem'), '--key', path.join(CERTS, 'server.key'),
  ], { stdio: ['pipe', 'pipe', 'inherit'] });
  ports = await new Promise((resolve, reject) => {
    readline.createInterface({ input: server.stdout }).once('line', (line) => resolve(JSON.parse(line)));
    server.once('exit', (code) => reject(new Error(`the server exited with ${code}`)));
  });
});

test.after(() => server.kill('SIGTERM'));

test.beforeEach(() => control('POST', '/control/reset'));

async function control(method, route, body) {
  const res = await fetch(`http://127.0.0.1:${ports.controlPort}${route}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${route} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

// One REST call as a signed-in person: { status, body }.
async function api(token, method, route, body) {
  const res = await fetch(`https://localhost:${ports.port}${route}`, {
    method,
    headers: { ...CLIENT, authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  return { status: res.status, body: text ? JSON.parse(text) : null };
}

async function signIn(who) {
  const res = await fetch(`https://localhost:${ports.port}/api/auth/sign-in/phone-number`, {
    method: 'POST',
    headers: { ...CLIENT, 'content-type': 'application/json' },
    body: JSON.stringify({ ...who, rememberMe: true }),
  });
  assert.equal(res.status, 200, `sign-in of ${who.phoneNumber}`);
  return (await res.json()).token;
}

// A realtime connection speaking Socket.IO's wire format directly: it answers
// pings and keeps the events it hears.
function listen(token) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`wss://localhost:${ports.port}/socket.io/?EIO=4&transport=websocket`);
    const events = [];
    const waiters = [];
    const feed = {
      events,
      close: () => ws.close(),
      next: (name, match = () => true) => {
        const found = events.find((e) => e.name === name && match(e.payload));
        if (found) return Promise.resolve(found.payload);
        return new Promise((res, rej) => {
          const w = { name, match, res, timer: setTimeout(() => rej(new Error(`no ${name} event; heard ${JSON.stringify(events.map((e) => e.name))}`)), 8000) };
          waiters.push(w);
        });
      },
    };
    ws.on('message', (data) => {
      const text = data.toString();
      if (text.startsWith('0')) ws.send(`40${JSON.stringify({ token })}`);
      else if (text === '2') ws.send('3');
      else if (text.startsWith('40')) resolve(feed);
      else if (text.startsWith('44')) reject(new Error(`refused: ${text}`));
      else if (text.startsWith('42')) {
        const [name, payload] = JSON.parse(text.slice(2));
        events.push({ name, payload });
        for (const w of [...waiters]) {
          if (w.name === name && w.match(payload)) {
            waiters.splice(waiters.indexOf(w), 1);
            clearTimeout(w.timer);
            w.res(payload);
          }
        }
      }
    });
    ws.on('error', reject);
  });
}

async function parties(t) {
  const demo = await signIn(DEMO);
  const anna = await signIn(ANNA);
  const demoFeed = await listen(demo);
  const annaFeed = await listen(anna);
  t.after(() => {
    demoFeed.close();
    annaFeed.close();
  });
  return { demo, anna, demoFeed, annaFeed };
}

test('a video call rings, is accepted and ended, and both parties hear each step', async (t) => {
  const { demo, anna, demoFeed, annaFeed } = await parties(t);

  const started = await api(demo, 'POST', '/api/v1/mobile/chats/chat-anna/calls', { kind: 'VIDEO' });
  assert.equal(started.status, 201);
  const call = started.body.call;
  assert.deepEqual(
    { chatId: call.chatId, callerId: call.callerId, calleeId: call.calleeId, kind: call.kind, status: call.status, outcome: call.outcome },
    { chatId: 'chat-anna', callerId: 'user-demo', calleeId: 'user-anna', kind: 'VIDEO', status: 'RINGING', outcome: null },
  );
  assert.equal(started.body.livekitUrl, `wss://localhost:${ports.livekitPort}`);
  const incoming = await annaFeed.next('call.incoming');
  assert.equal(incoming.call.id, call.id);
  assert.equal((await api(anna, 'GET', '/api/v1/mobile/calls/active')).body.call.id, call.id);

  const accepted = await api(anna, 'POST', `/api/v1/mobile/calls/${call.id}/accept`);
  assert.equal(accepted.status, 200);
  assert.equal(accepted.body.call.status, 'ACCEPTED');
  await demoFeed.next('call.accepted', (p) => p.call.id === call.id);
  await annaFeed.next('call.accepted', (p) => p.call.id === call.id);

  // Both tokens open the same room of the stand-in, each for its own person.
  const verifier = new TokenVerifier('talvio-dev', 'talvio-dev-livekit-secret-for-tests-and-demo');
  const callerGrant = await verifier.verify(started.body.token);
  const calleeGrant = await verifier.verify(accepted.body.token);
  assert.equal(callerGrant.sub, 'user-demo');
  assert.equal(calleeGrant.sub, 'user-anna');
  assert.equal(callerGrant.video.room, calleeGrant.video.room);
  assert.equal(calleeGrant.name, 'Anna Keller');

  const ended = await api(demo, 'POST', `/api/v1/mobile/calls/${call.id}/end`);
  assert.equal(ended.status, 200);
  const heard = await annaFeed.next('call.ended', (p) => p.call.id === call.id);
  assert.equal(heard.call.outcome, 'COMPLETED');
  // The chat gets the call's log line: a system message from the caller.
  const logged = (await annaFeed.next('message.new', (p) => p.message.type === 'SYSTEM')).message;
  assert.equal(logged.chatId, 'chat-anna');
  assert.equal(logged.sender.id, 'user-demo');
  assert.deepEqual(
    { ...logged.systemEvent, durationSec: typeof logged.systemEvent.durationSec },
    { kind: 'CALL_ENDED', callId: call.id, callerId: 'user-demo', calleeId: 'user-anna', callKind: 'VIDEO', outcome: 'COMPLETED', durationSec: 'number' },
  );
  const read = (await api(anna, 'GET', `/api/v1/mobile/calls/${call.id}`)).body;
  assert.equal(read.status, 'ENDED');
  assert.ok(read.acceptedAt && read.endedAt && Date.parse(read.endedAt) >= Date.parse(read.acceptedAt));
  assert.deepEqual((await api(demo, 'GET', '/api/v1/mobile/calls/active')).body, { call: null });

  const again = await api(anna, 'POST', `/api/v1/mobile/calls/${call.id}/end`);
  assert.equal(again.status, 409);
  assert.equal(again.body.code, 'CALL_STATE_CHANGED');
});

test('declining, cancelling and nobody answering end a ringing call with their outcome', async (t) => {
  const { demo, anna, demoFeed } = await parties(t);
  const start = async () => (await api(demo, 'POST', '/api/v1/mobile/chats/chat-anna/calls', { kind: 'voice' })).body.call;

  const declined = await start();
  assert.equal(declined.kind, 'VOICE');
  assert.equal((await api(anna, 'POST', `/api/v1/mobile/calls/${declined.id}/decline`)).status, 200);
  assert.equal((await demoFeed.next('call.declined', (p) => p.call.id === declined.id)).call.outcome, 'DECLINED');
  const line = await demoFeed.next('message.new', (p) => p.message.systemEvent && p.message.systemEvent.callId === declined.id);
  assert.equal(line.message.systemEvent.outcome, 'DECLINED');
  assert.equal('durationSec' in line.message.systemEvent, false);
  assert.equal((await api(anna, 'POST', `/api/v1/mobile/calls/${declined.id}/accept`)).body.code, 'CALL_STATE_CHANGED');

  const cancelled = await start();
  await api(demo, 'POST', `/api/v1/mobile/calls/${cancelled.id}/end`);
  assert.equal((await demoFeed.next('call.ended', (p) => p.call.id === cancelled.id)).call.outcome, 'CANCELLED');

  await control('POST', '/control/calls/settings', { ringTimeoutMs: 200 });
  const missed = await start();
  assert.equal((await demoFeed.next('call.ended', (p) => p.call.id === missed.id)).call.outcome, 'MISSED');
});

// A peer's JSON lines, waited for one at a time.
function peerLines(child) {
  const lines = [];
  const waiters = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    let value;
    try {
      value = JSON.parse(line);
    } catch (e) {
      return;
    }
    lines.push(value);
    for (const w of [...waiters]) {
      if (w.match(value)) {
        waiters.splice(waiters.indexOf(w), 1);
        clearTimeout(w.timer);
        w.resolve(value);
      }
    }
  });
  return (what, match) => {
    const found = lines.find(match);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${what}; saw ${JSON.stringify(lines.slice(-5))}`)), 30000);
      waiters.push({ match, resolve, timer });
    });
  };
}

test('two scripted peers hold a call through the endpoints and the stand-in', { timeout: 120000 }, async (t) => {
  const spawnPeer = (args) => spawn(process.execPath, [
    path.join(DEVSERVER, 'peer', 'peer.js'), '--control', `http://127.0.0.1:${ports.controlPort}`, '--no-video', ...args,
  ], { stdio: ['pipe', 'pipe', 'inherit'], env: { ...process.env, SSL_CERT_FILE: path.join(CERTS, 'ca.pem') } });
  const callee = spawnPeer(['--as', 'user-anna', '--answer', '--tone', '660']);
  const caller = spawnPeer(['--as', 'user-demo', '--call', 'chat-anna', '--kind', 'VOICE', '--tone', '440']);
  t.after(() => {
    callee.kill('SIGKILL');
    caller.kill('SIGKILL');
  });
  const calleeSaw = peerLines(callee);
  const callerSaw = peerLines(caller);
  const call = await callerSaw('the call', (l) => l.event === 'call');
  assert.equal((await calleeSaw('the call', (l) => l.event === 'call')).id, call.id);
  await calleeSaw('the caller tone', (l) => l.event === 'audio' && Math.abs(l.frequency - 440) <= 10);
  await callerSaw('the callee tone', (l) => l.event === 'audio' && Math.abs(l.frequency - 660) <= 10);

  await control('POST', '/control/calls/end', { callId: call.id });
  assert.equal((await calleeSaw('the end', (l) => l.event === 'call_ended')).outcome, 'COMPLETED');
  await callerSaw('the end', (l) => l.event === 'call_ended');
});

test('a start is refused with the code the app maps', async (t) => {
  const { demo, anna } = await parties(t);
  const startIn = (token, chatId) => api(token, 'POST', `/api/v1/mobile/chats/${chatId}/calls`, { kind: 'VOICE' });
  const cases = [
    ['a group', async () => startIn(demo, 'chat-design'), 400, 'NOT_PRIVATE_CHAT'],
    ['a chat one is not in', async () => startIn(anna, 'chat-bruno'), 404, 'NOT_FOUND'],
    ['a deactivated person', async () => startIn(demo, 'chat-henrik'), 403, 'PEER_UNAVAILABLE'],
    ['a blocked person', async () => {
      await api(demo, 'POST', '/api/v1/mobile/users/user-eva/block');
      return startIn(demo, 'chat-eva');
    }, 403, 'PEER_UNAVAILABLE'],
    ['calls switched off', async () => {
      await control('POST', '/control/calls/settings', { enabled: false });
      const res = await startIn(demo, 'chat-anna');
      await control('POST', '/control/calls/settings', { enabled: true });
      return res;
    }, 503, 'CALLS_UNAVAILABLE'],
  ];
  for (const [what, run, status, code] of cases) {
    const res = await run();
    assert.equal(res.status, status, what);
    assert.equal(res.body.code, code, what);
  }
  assert.deepEqual(await control('GET', '/control/calls'), [], 'a refused start leaves no call behind');

  // While the demo user's call to Anna rings, the demo user cannot start another
  // one and nobody else can call the demo user.
  assert.equal((await startIn(demo, 'chat-anna')).status, 201);
  const already = await startIn(demo, 'chat-chiara');
  assert.deepEqual([already.status, already.body.code], [409, 'ALREADY_IN_CALL']);
  const bruno = await control('POST', '/control/sessions', { userId: 'user-bruno' });
  const busy = await startIn(bruno.token, 'chat-bruno');
  assert.deepEqual([busy.status, busy.body.code], [409, 'PEER_BUSY']);
  assert.equal((await control('GET', '/control/calls')).length, 1);
});
