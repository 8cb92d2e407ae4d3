'use strict';

// The LiveKit stand-in is right when LiveKit's own client SDK on both ends talks
// through it: two scripted peers join one room over wss, each hears the other's
// tone and receives its test pattern; mute, camera off and on reach the other
// side; a dropped signalling socket gives reconnecting then reconnected, and the
// media flows on.
//
//   TALVIO_CERT_DIR=build/certs NODE_EXTRA_CA_CERTS=build/certs/ca.pem \
//     node --test testing/devserver/test/
//
// To see why a run failed: DEVSERVER_VERBOSE=1 (the stand-in's log),
// PEER_SDK_LOG=livekit (the peers' SDK log) and STANDIN_TEST_ECHO=1 (the peers'
// reports), each line on stderr under the name of its process.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const { spawn } = require('node:child_process');
const readline = require('node:readline');

const DEVSERVER = path.resolve(__dirname, '..');
const CERTS = path.resolve(process.env.TALVIO_CERT_DIR || path.join(DEVSERVER, '..', '..', 'build', 'certs'));
// Generous: a loaded machine (a parallel build) makes a first join take seconds.
const WAIT_MS = 30000;

// A child whose stdout is JSON lines; waits for the line a test expects.
class Lines {
  constructor(child, name) {
    this.child = child;
    this.name = name;
    this.lines = [];
    this.waiters = [];
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      let value;
      try {
        value = JSON.parse(line);
      } catch (e) {
        return;
      }
      this.lines.push(value);
      if (process.env.STANDIN_TEST_ECHO) process.stderr.write(`[${name}] > ${line}\n`);
      for (const w of [...this.waiters]) {
        if (w.match(value)) {
          this.waiters.splice(this.waiters.indexOf(w), 1);
          clearTimeout(w.timer);
          w.resolve(value);
        }
      }
    });
    // Each line names its process: the children's output interleaves.
    readline.createInterface({ input: child.stderr }).on('line', (line) => process.stderr.write(`[${name}] ${line}\n`));
  }

  // The first line from `since` on that matches, or a failure after the wait.
  next(what, match, since = 0) {
    const found = this.lines.slice(since).find(match);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const w = {
        match,
        resolve,
        timer: setTimeout(() => {
          this.waiters.splice(this.waiters.indexOf(w), 1);
          reject(new Error(`${this.name}: no ${what} within ${WAIT_MS} ms; saw ${JSON.stringify(this.lines.slice(-5))}`));
        }, WAIT_MS),
      };
      this.waiters.push(w);
    });
  }

  mark() {
    return this.lines.length;
  }

  send(command) {
    this.child.stdin.write(`${JSON.stringify(command)}\n`);
  }
}

async function control(port, method, route, body) {
  const res = await fetch(`http://127.0.0.1:${port}${route}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${route} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

// Asks `check` every 50 ms until it holds; fails after `ms`.
async function until(what, check, ms = 10000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    assert.ok(Date.now() < end, `${what}: not within ${ms} ms`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function startServer() {
  const child = spawn(process.execPath, [
    path.join(DEVSERVER, 'server.js'), '--port', '0', '--control-port', '0', '--seed', 'empty',
    '--cert', path.join(CERTS, 'server.pem'), '--key', path.join(CERTS, 'server.key'),
  ], { stdio: ['pipe', 'pipe', 'pipe'] });
  return new Lines(child, 'server');
}

function startPeer(name, url, token, tone) {
  const child = spawn(process.execPath, [path.join(DEVSERVER, 'peer', 'peer.js'), '--url', url, '--token', token, '--tone', String(tone)], {
    stdio: ['pipe', 'pipe', 'pipe'],
    env: { ...process.env, SSL_CERT_FILE: path.join(CERTS, 'ca.pem') },
  });
  return new Lines(child, name);
}

test.before(() => {
  assert.ok(fs.existsSync(path.join(CERTS, 'ca.pem')), `no test CA in ${CERTS}: run scripts/make-test-certs`);
});

const hears = (from, hz) => (l) => l.event === 'audio' && l.from === from && Math.abs(l.frequency - hz) <= 10 && l.rms > 500;
const sees = (from, frames) => (l) => l.event === 'video' && l.from === from && l.frames >= frames && l.width === 512 && l.height === 288;

test('two peers on the LiveKit client SDK talk through the stand-in', { timeout: 150000 }, async (t) => {
  const server = startServer();
  const peers = [];
  t.after(() => {
    for (const p of peers) p.child.kill('SIGKILL');
    server.child.kill('SIGTERM');
  });
  const listening = await server.next('listening line', (l) => l.event === 'listening');
  const controlPort = listening.controlPort;
  const room = 'call-standin-test';
  const alice = await control(controlPort, 'POST', '/control/livekit/token', { room, identity: 'alice' });
  const bob = await control(controlPort, 'POST', '/control/livekit/token', { room, identity: 'bob' });
  assert.equal(alice.url, `wss://localhost:${listening.livekitPort}`);

  // Alice's first client dies without leaving; her next one replaces it.
  const lost = startPeer('alice (lost)', alice.url, alice.token, 440);
  peers.push(lost);
  await lost.next('join', (l) => l.event === 'connected');
  lost.child.kill('SIGKILL');
  const a = startPeer('alice', alice.url, alice.token, 440);
  peers.push(a);
  await a.next('join', (l) => l.event === 'connected');
  const b = startPeer('bob', bob.url, bob.token, 660);
  peers.push(b);

  await t.test('each hears the other tone and sees the other pattern', async () => {
    await a.next('bob joining', (l) => l.event === 'participant_connected' && l.identity === 'bob');
    await Promise.all([b.next('alice tone', hears('alice', 440)), a.next('bob tone', hears('bob', 660))]);
    await Promise.all([b.next('alice pattern', sees('alice', 10)), a.next('bob pattern', sees('bob', 10))]);
  });

  await t.test('data packets reach the other side, stamped with their sender', async () => {
    const since = b.mark();
    a.send({ cmd: 'data', text: 'hello from alice' });
    await b.next('data', (l) => l.event === 'data' && l.from === 'alice' && l.text === 'hello from alice', since);
  });

  await t.test('mute and unmute reach the other side', async () => {
    let since = b.mark();
    a.send({ cmd: 'mute', on: true });
    await b.next('mute', (l) => l.event === 'track_muted' && l.kind === 'audio' && l.from === 'alice', since);
    since = b.mark();
    a.send({ cmd: 'mute', on: false });
    await b.next('unmute', (l) => l.event === 'track_unmuted' && l.kind === 'audio' && l.from === 'alice', since);
  });

  await t.test('camera off and on reach the other side', async () => {
    let since = b.mark();
    a.send({ cmd: 'camera', on: false });
    await b.next('camera off', (l) => l.event === 'track_unpublished' && l.from === 'alice', since);
    since = b.mark();
    a.send({ cmd: 'camera', on: true });
    await b.next('camera back', (l) => l.event === 'track_subscribed' && l.kind === 'video' && l.from === 'alice', since);
    await b.next('pattern again', (l) => l.event === 'first_video_frame' && l.from === 'alice', since);
  });

  await t.test('a dropped signalling socket gives reconnecting then reconnected', async () => {
    // Dropped between two negotiations: the camera's return may still have an
    // offer out, and a resume in the middle of one is another case (the
    // client SDK was seen to abort on it). So may the first frames of the
    // returned camera: the drop waits for the pattern to flow again.
    await b.next('the pattern flowing again', sees('alice', 10), b.mark());
    await until('bob settled', async () => {
      const state = await control(controlPort, 'GET', '/control/livekit');
      const me = state.rooms[0].participants.find((p) => p.identity === 'bob');
      return me && !me.negotiating;
    });
    const since = b.mark();
    const dropped = await control(controlPort, 'POST', '/control/livekit/drop', { identity: 'bob' });
    assert.equal(dropped.dropped, 1);
    await b.next('reconnecting', (l) => l.event === 'reconnecting', since);
    const back = await b.next('reconnected', (l) => l.event === 'reconnected', since);
    await b.next('alice tone after the resume', (l) => hears('alice', 440)(l) && l.at > back.at, since);
    const state = await control(controlPort, 'GET', '/control/livekit');
    const me = state.rooms[0].participants.find((p) => p.identity === 'bob');
    assert.equal(me.stats.resumes, 1);
    assert.deepEqual(state.rooms[0].participants.map((p) => p.identity).sort(), ['alice', 'bob']);
  });

  await t.test('leaving tells the other side', async () => {
    const since = b.mark();
    a.send({ cmd: 'leave' });
    await b.next('alice leaving', (l) => l.event === 'participant_disconnected' && l.identity === 'alice', since);
  });

  await t.test('closing the room disconnects who is left', async () => {
    const since = b.mark();
    const closed = await control(controlPort, 'POST', '/control/livekit/rooms/close', { room });
    assert.equal(closed.removed, 1);
    await b.next('disconnect', (l) => l.event === 'disconnected', since);
    assert.deepEqual((await control(controlPort, 'GET', '/control/livekit')).rooms, []);
  });
});

test('a token the stand-in did not sign is refused, and so is any while connects are refused', { timeout: 60000 }, async (t) => {
  const server = startServer();
  t.after(() => server.child.kill('SIGTERM'));
  const listening = await server.next('listening line', (l) => l.event === 'listening');
  const { signRoomToken } = require('../src/livekit/tokens');
  const forged = await signRoomToken({ apiKey: 'talvio-dev', apiSecret: 'not-the-secret-of-this-server-000000' }, { room: 'r', identity: 'mallory' });
  const peer = startPeer('mallory', `wss://localhost:${listening.livekitPort}`, forged, 440);
  t.after(() => peer.child.kill('SIGKILL'));
  const failure = await peer.next('refusal', (l) => l.event === 'error' && l.where === 'connect');
  assert.match(failure.message, /401|unauthori|invalid/i);
  const state = await control(listening.controlPort, 'GET', '/control/livekit');
  assert.deepEqual(state.rooms, []);
  assert.ok(state.connections.length > 0 && state.connections.every((c) => !c.accepted));

  // A server that refuses connects refuses a good token too.
  await control(listening.controlPort, 'POST', '/control/livekit/settings', { refuse: 503 });
  const good = await control(listening.controlPort, 'POST', '/control/livekit/token', { room: 'r', identity: 'carol' });
  const refused = startPeer('carol', good.url, good.token, 440);
  t.after(() => refused.child.kill('SIGKILL'));
  await refused.next('refusal', (l) => l.event === 'error' && l.where === 'connect');
  const after = await control(listening.controlPort, 'GET', '/control/livekit');
  assert.ok(after.connections.some((c) => c.identity === 'carol' && !c.accepted));
  assert.deepEqual(after.rooms, []);
});
