#!/usr/bin/env node
'use strict';

// A scripted call peer on LiveKit's own client SDK for Node (the same Rust SDK
// the app loads). It joins a room, publishes a generated tone and a moving test
// pattern, and reports on stdout, one JSON object a line, what it hears and
// sees. Commands come on stdin, one JSON object a line.
//
//   node peer/peer.js --url wss://localhost:47445 --token <jwt> [--tone 440]
//                     [--no-audio] [--no-video] [--fps 15] [--exit-after MS]
//
// or, as the other party of a call through the dev backend's control port:
//
//   node peer/peer.js --control http://127.0.0.1:47444 [--as user-anna]
//                     (--answer | --call chat-anna [--kind VIDEO|VOICE]) [...]
//
// --answer waits for a call to that person and accepts it; --call starts one in
// that direct chat. The peer leaves when the call ends (reports call_ended).
//
// Reports ("event"): connected, participant_connected, participant_disconnected,
// track_subscribed, track_unsubscribed, track_unpublished, track_muted,
// track_unmuted, first_audio_frame (ms after the join), audio (dominant
// frequency of the last received audio, once a second, with the 100 ms blocks
// received since the last report and how many of them were quiet), first_video_frame,
// video (frames received and their size, once a second), data (a reliable
// data packet received), reconnecting, reconnected, disconnected, published,
// error.
// Commands ("cmd"): {"cmd":"mute","on":bool} (microphone), {"cmd":"camera","on":bool}
// (unpublish or publish the camera again), {"cmd":"camera_mute","on":bool},
// {"cmd":"data","text":"..."} (a reliable data packet to the room),
// {"cmd":"flood_data","count":N,"bytes":B} (N reliable data packets of B bytes, one
// after the other; reports flooded), {"cmd":"flood_text","count":N,"bytes":B} (N
// text streams of B characters; reports flooded), {"cmd":"publish_extra"} (a
// second camera, a screen share and a second microphone; reports
// published_extra), {"cmd":"leave"}.
//
// Certificates: the SDK trusts what SSL_CERT_FILE names (the test CA in tests).

const path = require('node:path');
const readline = require('node:readline');

const rtc = require('@livekit/rtc-node');
// The SDK logs through pino to stdout, which carries the reports here: quiet it.
// Its modules are read by path since the package exports only its entry point.
const rtcDist = path.dirname(require.resolve('@livekit/rtc-node'));
require(path.join(rtcDist, 'log.cjs')).log.level = 'silent';
const { FfiClient } = require(path.join(rtcDist, 'ffi_client.cjs'));
// PEER_SDK_LOG=1 prints the SDK's own log (its Rust side) on stderr, stamped with
// the epoch milliseconds the reports carry; PEER_SDK_LOG=livekit only LiveKit's own.
if (process.env.PEER_SDK_LOG) {
  FfiClient.instance.on('ffi_event', (ev) => {
    if (ev.message.case !== 'logs') return;
    for (const r of ev.message.value.records) {
      if (process.env.PEER_SDK_LOG === 'livekit' && !r.target.startsWith('livekit')) continue;
      process.stderr.write(`sdk ${Date.now()} ${r.level} ${r.target}: ${r.message}\n`);
    }
  });
}

const SAMPLE_RATE = 48000;
const FRAME_MS = 10;
// About a quarter of the app's camera picture, in sides that simulcast layers
// divide evenly. Tests put two or three video encoders on one machine; on two
// CPUs, full-size peers took the CPUs that sound and the network need.
const WIDTH = 512;
const HEIGHT = 288;

function parseArgs(argv) {
  const opts = {
    url: null, token: null, tone: 440, audio: true, video: true, fps: 15, exitAfter: 0,
    control: null, as: 'user-anna', answer: false, call: null, kind: 'VIDEO',
  };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const next = () => {
      i += 1;
      if (i >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[i];
    };
    if (arg === '--url') opts.url = next();
    else if (arg === '--token') opts.token = next();
    else if (arg === '--tone') opts.tone = Number(next());
    else if (arg === '--fps') opts.fps = Number(next());
    else if (arg === '--exit-after') opts.exitAfter = Number(next());
    else if (arg === '--control') opts.control = next().replace(/\/+$/, '');
    else if (arg === '--as') opts.as = next();
    else if (arg === '--answer') opts.answer = true;
    else if (arg === '--call') opts.call = next();
    else if (arg === '--kind') opts.kind = next().toUpperCase();
    else if (arg === '--no-audio') opts.audio = false;
    else if (arg === '--no-video') opts.video = false;
    else throw new Error(`unknown argument ${arg}`);
  }
  if (opts.control) {
    if (opts.answer === Boolean(opts.call)) throw new Error('with --control, give --answer or --call CHAT');
  } else if (!opts.url || !opts.token) {
    throw new Error('--url and --token are required (or --control with --answer or --call)');
  }
  return opts;
}

function report(event, fields) {
  process.stdout.write(`${JSON.stringify({ event, at: Date.now(), ...(fields || {}) })}\n`);
}

// --- what it sends ------------------------------------------------------------

class Tone {
  constructor(frequency) {
    this.frequency = frequency;
    this.phase = 0;
    this.source = new rtc.AudioSource(SAMPLE_RATE, 1);
    this.track = rtc.LocalAudioTrack.createAudioTrack('microphone', this.source);
    this.running = false;
  }

  // Feeds 10 ms frames at the pace of the clock.
  async run() {
    this.running = true;
    const samples = (SAMPLE_RATE * FRAME_MS) / 1000;
    const started = Date.now();
    let sent = 0;
    while (this.running) {
      const due = Math.floor((Date.now() - started) / FRAME_MS) + 2;
      while (sent < due && this.running) {
        const data = new Int16Array(samples);
        const step = (2 * Math.PI * this.frequency) / SAMPLE_RATE;
        for (let i = 0; i < samples; i += 1) {
          data[i] = Math.round(Math.sin(this.phase) * 8000);
          this.phase += step;
        }
        this.phase %= 2 * Math.PI;
        await this.source.captureFrame(new rtc.AudioFrame(data, SAMPLE_RATE, 1, samples));
        sent += 1;
      }
      await new Promise((resolve) => setTimeout(resolve, FRAME_MS));
    }
  }
}

class Pattern {
  constructor(fps) {
    this.fps = fps;
    this.source = new rtc.VideoSource(WIDTH, HEIGHT);
    this.timer = null;
    this.frame = 0;
    this.track = null;
  }

  newTrack() {
    this.track = rtc.LocalVideoTrack.createVideoTrack('camera', this.source);
    return this.track;
  }

  // A grey I420 picture with a white bar that moves across it.
  start() {
    if (this.timer) return;
    const ySize = WIDTH * HEIGHT;
    const cSize = (WIDTH / 2) * (HEIGHT / 2);
    this.timer = setInterval(() => {
      const data = new Uint8Array(ySize + 2 * cSize);
      data.fill(96, 0, ySize);
      data.fill(128, ySize);
      const x0 = (this.frame * 16) % WIDTH;
      for (let y = 0; y < HEIGHT; y += 1) data.fill(235, y * WIDTH + x0, y * WIDTH + Math.min(WIDTH, x0 + 64));
      this.frame += 1;
      this.source.captureFrame(new rtc.VideoFrame(data, WIDTH, HEIGHT, rtc.VideoBufferType.I420));
    }, Math.round(1000 / this.fps));
  }

  stop() {
    clearInterval(this.timer);
    this.timer = null;
  }
}

// --- what it receives ---------------------------------------------------------

// The frequency with the most energy between 100 Hz and 4 kHz (Goertzel over a
// Hann-windowed block), and the block's RMS level.
function dominantFrequency(samples, sampleRate) {
  const n = samples.length;
  const windowed = new Float64Array(n);
  let energy = 0;
  for (let i = 0; i < n; i += 1) {
    const w = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1));
    windowed[i] = samples[i] * w;
    energy += samples[i] * samples[i];
  }
  const rms = Math.sqrt(energy / n);
  let best = 0;
  let bestPower = 0;
  for (let f = 100; f <= 4000; f += 5) {
    const coeff = 2 * Math.cos((2 * Math.PI * f) / sampleRate);
    let s1 = 0;
    let s2 = 0;
    for (let i = 0; i < n; i += 1) {
      const s0 = windowed[i] + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return { frequency: best, rms: Math.round(rms) };
}

// Each 100 ms block of what arrives is quiet when its RMS is under this (a
// gap in the sound, not a soft passage of it).
const QUIET_RMS = 100;

async function listenAudio(track, from, joinedAt, state) {
  const stream = new rtc.AudioStream(track, SAMPLE_RATE, 1);
  const block = new Float64Array(SAMPLE_RATE / 5);
  let filled = 0;
  let lastReport = 0;
  // 100 ms blocks since the last report, and how many of them were quiet.
  const tenth = SAMPLE_RATE / 10;
  let tenthSquares = 0;
  let tenthFilled = 0;
  let blocks = 0;
  let quiet = 0;
  for await (const frame of stream) {
    if (!state.firstAudio) {
      state.firstAudio = true;
      report('first_audio_frame', { from, ms: Date.now() - joinedAt });
    }
    const data = frame.data;
    for (let i = 0; i < data.length; i += frame.channels) {
      block[filled % block.length] = data[i];
      filled += 1;
      tenthSquares += data[i] * data[i];
      tenthFilled += 1;
      if (tenthFilled === tenth) {
        blocks += 1;
        if (Math.sqrt(tenthSquares / tenth) < QUIET_RMS) quiet += 1;
        tenthSquares = 0;
        tenthFilled = 0;
      }
    }
    const now = Date.now();
    if (filled >= block.length && now - lastReport >= 1000) {
      lastReport = now;
      const ordered = new Float64Array(block.length);
      const start = filled % block.length;
      ordered.set(block.subarray(start), 0);
      ordered.set(block.subarray(0, start), block.length - start);
      report('audio', { from, ...dominantFrequency(ordered, SAMPLE_RATE), blocks, quiet });
      blocks = 0;
      quiet = 0;
    }
  }
}

async function listenVideo(track, from, joinedAt) {
  const stream = new rtc.VideoStream(track);
  let frames = 0;
  let lastReport = 0;
  for await (const { frame } of stream) {
    frames += 1;
    if (frames === 1) report('first_video_frame', { from, ms: Date.now() - joinedAt, width: frame.width, height: frame.height });
    const now = Date.now();
    if (now - lastReport >= 1000) {
      lastReport = now;
      report('video', { from, frames, width: frame.width, height: frame.height });
    }
  }
}

// --- the call through the dev backend ----------------------------------------

async function control(opts, method, route, body) {
  const res = await fetch(`${opts.control}${route}`, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${method} ${route} answered ${res.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

// The room address and token of a call this peer answers or starts.
async function joinCall(opts) {
  if (opts.call) {
    const joined = await control(opts, 'POST', '/control/calls/start', { callerId: opts.as, chatId: opts.call, kind: opts.kind });
    report('call', { id: joined.call.id, role: 'caller', status: joined.call.status });
    // The media starts once the callee has accepted.
    for (;;) {
      const call = (await control(opts, 'GET', '/control/calls')).find((c) => c.id === joined.call.id);
      if (!call || call.status === 'ENDED') {
        report('call_ended', { id: joined.call.id, outcome: call ? call.outcome : null });
        process.exit(0);
      }
      if (call.status === 'ACCEPTED') return { ...joined, call };
      await new Promise((resolve) => setTimeout(resolve, 250));
    }
  }
  for (;;) {
    const ringing = (await control(opts, 'GET', '/control/calls')).find((c) => c.calleeId === opts.as && c.status === 'RINGING');
    if (ringing) {
      const joined = await control(opts, 'POST', '/control/calls/accept', { callId: ringing.id });
      report('call', { id: ringing.id, role: 'callee', status: joined.call.status });
      return joined;
    }
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

// Leaves the room once the backend says the call is over.
function followCall(opts, callId, leave) {
  const timer = setInterval(async () => {
    try {
      const call = (await control(opts, 'GET', '/control/calls')).find((c) => c.id === callId);
      if (!call || call.status === 'ENDED') {
        clearInterval(timer);
        report('call_ended', { id: callId, outcome: call ? call.outcome : null });
        await leave(0);
      }
    } catch (e) {
      // The backend went away: nothing more to follow.
      clearInterval(timer);
    }
  }, 500);
}

// --- the call -----------------------------------------------------------------

function setMuted(track, muted) {
  FfiClient.instance.request({
    message: { case: 'localTrackMute', value: { trackHandle: track.ffi_handle.handle, mute: muted } },
  });
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`peer: ${e.message}\n`);
    process.exit(2);
  }

  let callId = null;
  if (opts.control) {
    try {
      const joined = await joinCall(opts);
      opts.url = joined.livekitUrl;
      opts.token = joined.token;
      callId = joined.call.id;
    } catch (e) {
      report('error', { where: 'call', message: String(e && e.message) });
      process.exit(1);
    }
  }

  const room = new rtc.Room();
  const received = { firstAudio: false };
  let joinedAt = Date.now();
  const identityOf = (p) => (p ? p.identity : null);

  room
    .on(rtc.RoomEvent.ParticipantConnected, (p) => report('participant_connected', { identity: p.identity }))
    .on(rtc.RoomEvent.ParticipantDisconnected, (p) => report('participant_disconnected', { identity: p.identity }))
    .on(rtc.RoomEvent.TrackSubscribed, (track, publication, participant) => {
      const kind = track.kind === rtc.TrackKind.KIND_VIDEO ? 'video' : 'audio';
      report('track_subscribed', { kind, sid: publication.sid, from: participant.identity });
      const done = kind === 'video'
        ? listenVideo(track, participant.identity, joinedAt)
        : listenAudio(track, participant.identity, joinedAt, received);
      done.catch((e) => report('error', { where: `${kind} stream`, message: String(e && e.message) }));
    })
    .on(rtc.RoomEvent.TrackUnsubscribed, (track, publication, participant) =>
      report('track_unsubscribed', { sid: publication.sid, from: identityOf(participant) }))
    .on(rtc.RoomEvent.TrackUnpublished, (publication, participant) =>
      report('track_unpublished', { sid: publication.sid, from: identityOf(participant) }))
    .on(rtc.RoomEvent.TrackMuted, (publication, participant) =>
      report('track_muted', { sid: publication.sid, kind: publication.kind === rtc.TrackKind.KIND_VIDEO ? 'video' : 'audio', from: identityOf(participant) }))
    .on(rtc.RoomEvent.TrackUnmuted, (publication, participant) =>
      report('track_unmuted', { sid: publication.sid, kind: publication.kind === rtc.TrackKind.KIND_VIDEO ? 'video' : 'audio', from: identityOf(participant) }))
    .on(rtc.RoomEvent.DataReceived, (payload, participant, kind, topic) =>
      report('data', { from: identityOf(participant), topic, text: Buffer.from(payload).toString('utf8') }))
    .on(rtc.RoomEvent.Reconnecting, () => report('reconnecting'))
    .on(rtc.RoomEvent.Reconnected, () => report('reconnected'))
    .on(rtc.RoomEvent.Disconnected, (reason) => report('disconnected', { reason }));

  try {
    joinedAt = Date.now();
    await room.connect(opts.url, opts.token, { autoSubscribe: true, dynacast: true });
  } catch (e) {
    report('error', { where: 'connect', message: String(e && e.message) });
    await rtc.dispose();
    process.exit(1);
  }
  report('connected', {
    room: room.name,
    identity: room.localParticipant.identity,
    participants: [...room.remoteParticipants.values()].map((p) => p.identity),
  });

  let tone = null;
  let pattern = null;
  let cameraSid = null;
  const publishCamera = async () => {
    const options = new rtc.TrackPublishOptions({
      source: rtc.TrackSource.SOURCE_CAMERA,
      simulcast: true,
      videoCodec: rtc.VideoCodec.VP8,
      videoEncoding: { maxBitrate: 800000n, maxFramerate: 25 },
    });
    const publication = await room.localParticipant.publishTrack(pattern.newTrack(), options);
    cameraSid = publication.sid;
    pattern.start();
    report('published', { kind: 'video', sid: cameraSid });
  };
  if (opts.audio) {
    tone = new Tone(opts.tone);
    const options = new rtc.TrackPublishOptions({ source: rtc.TrackSource.SOURCE_MICROPHONE, dtx: false, red: false });
    const publication = await room.localParticipant.publishTrack(tone.track, options);
    tone.run().catch((e) => report('error', { where: 'tone', message: String(e && e.message) }));
    report('published', { kind: 'audio', sid: publication.sid });
  }
  if (opts.video) {
    pattern = new Pattern(opts.fps);
    await publishCamera();
  }

  const leave = async (code) => {
    if (tone) tone.running = false;
    if (pattern) pattern.stop();
    await room.disconnect().catch(() => {});
    await rtc.dispose();
    process.exit(code);
  };

  const commands = readline.createInterface({ input: process.stdin });
  commands.on('line', async (line) => {
    let cmd;
    try {
      cmd = JSON.parse(line);
    } catch (e) {
      report('error', { where: 'command', message: 'not JSON' });
      return;
    }
    try {
      if (cmd.cmd === 'mute' && tone) {
        setMuted(tone.track, cmd.on !== false);
        report('muted', { kind: 'audio', on: cmd.on !== false });
      } else if (cmd.cmd === 'camera_mute' && pattern && pattern.track) {
        setMuted(pattern.track, cmd.on !== false);
        report('muted', { kind: 'video', on: cmd.on !== false });
      } else if (cmd.cmd === 'camera' && pattern) {
        if (cmd.on === false && cameraSid) {
          pattern.stop();
          await room.localParticipant.unpublishTrack(cameraSid);
          report('unpublished', { kind: 'video', sid: cameraSid });
          cameraSid = null;
        } else if (cmd.on !== false && !cameraSid) {
          await publishCamera();
        }
      } else if (cmd.cmd === 'data') {
        await room.localParticipant.publishData(Buffer.from(String(cmd.text || '')), { reliable: true, topic: cmd.topic || 'peer' });
        report('data_sent', { text: String(cmd.text || '') });
      } else if (cmd.cmd === 'flood_data' || cmd.cmd === 'flood_text') {
        const count = Number(cmd.count) || 0;
        const payload = 'x'.repeat(Number(cmd.bytes) || 0);
        const bytes = Buffer.from(payload);
        const started = Date.now();
        for (let i = 0; i < count; i += 1) {
          if (cmd.cmd === 'flood_data') {
            await room.localParticipant.publishData(bytes, { reliable: true, topic: 'flood' });
          } else {
            await room.localParticipant.sendText(payload, { topic: 'flood' });
          }
        }
        report('flooded', { kind: cmd.cmd === 'flood_data' ? 'data' : 'text', count, bytes: bytes.length, ms: Date.now() - started });
      } else if (cmd.cmd === 'publish_extra') {
        const extraTone = new Tone(880);
        await room.localParticipant.publishTrack(extraTone.track, new rtc.TrackPublishOptions({ source: rtc.TrackSource.SOURCE_MICROPHONE }));
        extraTone.run().catch(() => {});
        for (const source of [rtc.TrackSource.SOURCE_CAMERA, rtc.TrackSource.SOURCE_SCREENSHARE]) {
          const extra = new Pattern(5);
          await room.localParticipant.publishTrack(extra.newTrack(), new rtc.TrackPublishOptions({ source, videoCodec: rtc.VideoCodec.VP8 }));
          extra.start();
        }
        report('published_extra');
      } else if (cmd.cmd === 'leave') {
        await leave(0);
      } else {
        report('error', { where: 'command', message: `unknown command ${cmd.cmd}` });
      }
    } catch (e) {
      report('error', { where: cmd.cmd, message: String(e && e.message) });
    }
  });
  // The test that started this peer owns it: a closed stdin ends the call.
  commands.on('close', () => leave(0));
  if (opts.exitAfter > 0) setTimeout(() => leave(0), opts.exitAfter);
  if (callId) followCall(opts, callId, leave);
}

main();
