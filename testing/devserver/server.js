#!/usr/bin/env node
'use strict';

// Command line of the dev backend. Prints one JSON line on stdout once it
// listens: {"event":"listening","port":N,"controlPort":M,"livekitPort":L,"storagePort":S}. Nothing else goes to
// stdout; request logs go to stderr with DEVSERVER_VERBOSE=1.

const fs = require('node:fs');
const { createApp } = require('./src/app');

// The dev backend's own LiveKit key pair: a setting of this server (tests and the
// demo), never part of the app, which gets a signed token with each call.
const DEV_LIVEKIT_KEY = 'talvio-dev';
const DEV_LIVEKIT_SECRET = 'talvio-dev-livekit-secret-for-tests-and-demo';

const USAGE = `usage: node server.js [--port N] [--control-port N] [--storage-port N] [--cert PEM --key PEM]
                      [--seed demo|empty] [--ping-interval MS] [--ping-timeout MS]
                      [--livekit-port N] [--livekit-key KEY --livekit-secret SECRET]
                      [--ignore-stdin]
  --port            API port (REST and Socket.IO) on loopback; 0 picks a free one (default 47443)
  --control-port    control port on 127.0.0.1; 0 picks a free one (default 47444)
  --storage-port    the storage server's port on 127.0.0.1; 0 picks a free one
                    (default 47446, or a free one when --port is 0)
  --cert, --key     PEM files; without them the API is plain HTTP
  --seed            the data to start from and to reset to (default demo)
  --ping-interval   Engine.IO ping interval in ms (default 25000)
  --ping-timeout    Engine.IO ping time-out in ms (default 20000)
  --livekit-port    the LiveKit stand-in's port on loopback; 0 picks a free one
                    (default 47445, or a free one when --port is 0)
  --livekit-key, --livekit-secret
                    the key and secret room tokens are signed and checked with
                    (default: the dev pair, talvio-dev and its secret)
  --ignore-stdin    keep running when stdin closes (by default a closed stdin pipe stops the server)`;

function fail(message) {
  process.stderr.write(`devserver: ${message}\n${USAGE}\n`);
  process.exit(2);
}

function parseArgs(argv) {
  const opts = {
    port: 47443,
    controlPort: 47444,
    cert: null,
    key: null,
    seed: 'demo',
    pingInterval: 25000,
    pingTimeout: 20000,
    ignoreStdin: false,
    livekitPort: null,
    storagePort: null,
    livekitKey: DEV_LIVEKIT_KEY,
    livekitSecret: DEV_LIVEKIT_SECRET,
  };
  const valued = {
    '--port': 'port',
    '--control-port': 'controlPort',
    '--cert': 'cert',
    '--key': 'key',
    '--seed': 'seed',
    '--ping-interval': 'pingInterval',
    '--ping-timeout': 'pingTimeout',
    '--livekit-port': 'livekitPort',
    '--storage-port': 'storagePort',
    '--livekit-key': 'livekitKey',
    '--livekit-secret': 'livekitSecret',
  };
  for (let i = 0; i < argv.length; i += 1) {
    let arg = argv[i];
    let value;
    const eq = arg.indexOf('=');
    if (arg.startsWith('--') && eq > 0) {
      value = arg.slice(eq + 1);
      arg = arg.slice(0, eq);
    }
    if (arg === '--help' || arg === '-h') {
      process.stdout.write(`${USAGE}\n`);
      process.exit(0);
    } else if (arg === '--ignore-stdin') {
      opts.ignoreStdin = true;
    } else if (valued[arg]) {
      if (value === undefined) {
        i += 1;
        if (i >= argv.length) fail(`${arg} needs a value`);
        value = argv[i];
      }
      opts[valued[arg]] = value;
    } else {
      fail(`unknown argument ${arg}`);
    }
  }
  if (opts.livekitPort === null) opts.livekitPort = Number(opts.port) === 0 ? 0 : 47445;
  if (opts.storagePort === null) opts.storagePort = Number(opts.port) === 0 ? 0 : 47446;
  for (const key of ['port', 'controlPort', 'livekitPort', 'storagePort', 'pingInterval', 'pingTimeout']) {
    const n = Number(opts[key]);
    if (!Number.isInteger(n) || n < 0 || (key.endsWith('ort') && n > 65535)) fail(`bad value for ${key}: ${opts[key]}`);
    opts[key] = n;
  }
  if (opts.pingInterval === 0 || opts.pingTimeout === 0) fail('ping interval and time-out must be above 0');
  if (Boolean(opts.cert) !== Boolean(opts.key)) fail('--cert and --key go together');
  if (opts.seed !== 'demo' && opts.seed !== 'empty') fail(`unknown seed ${opts.seed}`);
  if (!opts.livekitKey || String(opts.livekitSecret).length < 32) fail('--livekit-key needs a value and --livekit-secret at least 32 characters');
  return opts;
}

// A pipe or socket on stdin means a parent process holds the other end: when it
// goes away (a crashed test run included), so does the server. A terminal or
// /dev/null says nothing about the parent.
function stdinIsPipe() {
  try {
    const stat = fs.fstatSync(0);
    return stat.isFIFO() || stat.isSocket();
  } catch (e) {
    return false;
  }
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  let cert = null;
  let key = null;
  if (opts.cert) {
    try {
      cert = fs.readFileSync(opts.cert);
      key = fs.readFileSync(opts.key);
    } catch (e) {
      fail(`cannot read the certificate or key: ${e.message}`);
    }
  }

  const app = createApp({
    cert,
    key,
    seed: opts.seed,
    pingInterval: opts.pingInterval,
    pingTimeout: opts.pingTimeout,
    verbose: process.env.DEVSERVER_VERBOSE === '1',
    livekitKey: opts.livekitKey,
    livekitSecret: opts.livekitSecret,
  });

  let stopping = false;
  const stop = (why) => {
    if (stopping) return;
    stopping = true;
    if (process.env.DEVSERVER_VERBOSE === '1') process.stderr.write(`devserver: stopping (${why})\n`);
    // Closing waits for nothing long; the timer only guards against a stuck socket.
    setTimeout(() => process.exit(0), 2000).unref();
    app.close().then(
      () => process.exit(0),
      () => process.exit(0),
    );
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
  process.on('SIGHUP', () => stop('SIGHUP'));

  let ports;
  try {
    ports = await app.listen(opts.port, opts.controlPort, opts.livekitPort, opts.storagePort);
  } catch (e) {
    process.stderr.write(`devserver: cannot listen: ${e.message}\n`);
    process.exit(1);
  }

  if (!opts.ignoreStdin && stdinIsPipe()) {
    process.stdin.on('end', () => stop('stdin closed'));
    process.stdin.on('close', () => stop('stdin closed'));
    process.stdin.on('error', () => stop('stdin failed'));
    process.stdin.on('data', () => {});
    process.stdin.resume();
  }

  process.stdout.write(`${JSON.stringify({
    event: 'listening',
    port: ports.port,
    controlPort: ports.controlPort,
    livekitPort: ports.livekitPort,
    storagePort: ports.storagePort,
  })}\n`);
}

main();
