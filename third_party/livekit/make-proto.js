#!/usr/bin/env node
// Writes one .proto file with every message and enum of the SDK's C interface,
// read from the field lists that ship with its JavaScript bindings (proto2).
// Only the members of the dispatching unions that the client uses are kept
// (with their field numbers), and only the types they reach: the others would
// triple the generated code. A message with a member left out still parses; the
// member stays an unknown field.
// Usage: node make-proto.js OUTPUT.proto
"use strict";
const fs = require("fs");
const path = require("path");

const protoDir = path.join(path.dirname(require.resolve("@livekit/rtc-ffi-bindings/package.json")), "proto");
const PACKAGE = "livekit.proto";

const scalarNames = {
  1: "double", 2: "float", 3: "int64", 4: "uint64", 5: "int32", 6: "fixed64", 7: "fixed32",
  8: "bool", 9: "string", 12: "bytes", 13: "uint32", 15: "sfixed32", 16: "sfixed64", 17: "sint32", 18: "sint64",
};

const kept = {
  "livekit.proto.FfiRequest": [
    "dispose", "connect", "disconnect", "publish_track", "unpublish_track", "create_video_track",
    "create_audio_track", "local_track_mute", "new_video_stream", "new_video_source", "capture_video_frame",
    "new_audio_stream", "new_audio_source", "capture_audio_frame", "clear_audio_buffer", "ready_for_room_event",
  ],
  "livekit.proto.FfiEvent": [
    "room_event", "video_stream_event", "audio_stream_event", "connect", "disconnect", "dispose",
    "publish_track", "unpublish_track", "capture_audio_frame", "logs", "panic",
  ],
  "livekit.proto.RoomEvent": [
    "participant_connected", "participant_disconnected", "local_track_published", "local_track_unpublished",
    "track_published", "track_unpublished", "track_subscribed", "track_unsubscribed", "track_subscription_failed",
    "track_muted", "track_unmuted", "connection_quality_changed", "connection_state_changed", "disconnected",
    "reconnecting", "reconnected", "eos",
  ],
};
// A response answers the request of the same name.
kept["livekit.proto.FfiResponse"] = kept["livekit.proto.FfiRequest"];

function fieldsOf(cls) {
  const keep = kept[cls.typeName];
  const all = cls.fields.list();
  if (!keep) return all;
  for (const name of keep) {
    if (!all.some((f) => f.name === name)) throw new Error(cls.typeName + " has no member " + name);
  }
  return all.filter((f) => !f.oneof || keep.includes(f.name));
}

const messages = new Map();  // typeName -> class
const enums = new Map();     // typeName -> enum type

function addEnum(enumType) {
  if (!enums.has(enumType.typeName)) enums.set(enumType.typeName, enumType);
}
function addMessage(cls) {
  if (messages.has(cls.typeName)) return;
  messages.set(cls.typeName, cls);
  for (const f of fieldsOf(cls)) {
    const types = f.kind === "map" ? [f.V] : [f];
    for (const t of types) {
      if (t.kind === "message") addMessage(t.T);
      if (t.kind === "enum") addEnum(t.T);
    }
  }
}

const ffi = require(path.join(protoDir, "ffi_pb.js"));
for (const root of [ffi.FfiRequest, ffi.FfiResponse, ffi.FfiEvent]) addMessage(root);

for (const name of [...messages.keys(), ...enums.keys()]) {
  if (!name.startsWith(PACKAGE + ".")) throw new Error("unexpected package: " + name);
}

// Nesting follows the type names: livekit.proto.A.B is B inside message A.
function parentOf(name) {
  const cut = name.lastIndexOf(".");
  const parent = name.slice(0, cut);
  return messages.has(parent) ? parent : null;
}
function shortName(name) { return name.slice(name.lastIndexOf(".") + 1); }

function typeOf(t) {
  if (t.kind === "scalar") return scalarNames[t.T];
  if (t.kind === "enum" || t.kind === "message") return "." + t.T.typeName;
  throw new Error("unknown field kind " + t.kind);
}

function defaultOf(f) {
  if (f.default === undefined) return "";
  let value = f.default;
  if (f.kind === "enum") value = f.T.values.find((v) => v.no === f.default).name;
  else if (typeof value === "string") value = JSON.stringify(value);
  else if (typeof value === "bigint") value = value.toString();
  return ` [default = ${value}]`;
}

function fieldLine(f, inOneof) {
  if (f.kind === "map") return `map<${scalarNames[f.K]}, ${typeOf(f.V)}> ${f.name} = ${f.no};`;
  const label = inOneof ? "" : f.repeated ? "repeated " : f.req ? "required " : "optional ";
  const packed = f.repeated && f.packed ? " [packed = true]" : "";
  return `${label}${typeOf(f)} ${f.name} = ${f.no}${packed}${defaultOf(f)};`;
}

function writeEnum(e, indent, out) {
  out.push(`${indent}enum ${shortName(e.typeName)} {`);
  for (const v of e.values) out.push(`${indent}  ${v.name} = ${v.no};`);
  out.push(`${indent}}`);
}

function writeMessage(name, indent, out) {
  const cls = messages.get(name);
  out.push(`${indent}message ${shortName(name)} {`);
  for (const child of [...enums.keys()].filter((n) => parentOf(n) === name).sort()) writeEnum(enums.get(child), indent + "  ", out);
  for (const child of [...messages.keys()].filter((n) => parentOf(n) === name).sort()) writeMessage(child, indent + "  ", out);
  const done = new Set();
  const fields = fieldsOf(cls);
  for (const f of fields) {
    if (f.oneof) {
      if (done.has(f.oneof.name)) continue;
      done.add(f.oneof.name);
      out.push(`${indent}  oneof ${f.oneof.name} {`);
      for (const g of fields.filter((g) => g.oneof && g.oneof.name === f.oneof.name)) out.push(`${indent}    ${fieldLine(g, true)}`);
      out.push(`${indent}  }`);
    } else {
      out.push(`${indent}  ${fieldLine(f, false)}`);
    }
  }
  out.push(`${indent}}`);
}

const out = [
  "// Generated by third_party/livekit/make-proto.js from @livekit/rtc-ffi-bindings; do not edit.",
  'syntax = "proto2";',
  `package ${PACKAGE};`,
  "option optimize_for = LITE_RUNTIME;",
  "",
];
for (const name of [...enums.keys()].filter((n) => !parentOf(n)).sort()) writeEnum(enums.get(name), "", out);
for (const name of [...messages.keys()].filter((n) => !parentOf(n)).sort()) writeMessage(name, "", out);

const target = process.argv[2];
if (!target) throw new Error("usage: make-proto.js OUTPUT.proto");
fs.mkdirSync(path.dirname(target), { recursive: true });
const text = out.join("\n") + "\n";
if (!fs.existsSync(target) || fs.readFileSync(target, "utf8") !== text) fs.writeFileSync(target, text);
