#!/usr/bin/env node
// Writes one .proto file with the messages and enums of the SDK's C interface,
// read from the field lists that ship with its JavaScript bindings (proto2),
// and a C++ header that finds every owned handle inside an event.
// Only the members of the dispatching unions that the client uses are kept
// (with their field numbers), and only the types they reach: the others would
// triple the generated code. A message with a member left out still parses; the
// member stays an unknown field. Of the events, every member that can hand
// over an owned handle is kept too, whether the client reads it or not: the
// client must find each handle and drop it, or a participant who sends what
// the client never reads (data packets, streams) keeps the library's memory
// growing. Which members those are is read from the field lists.
// Usage: node make-proto.js OUTPUT.proto HANDLES.h
"use strict";
const fs = require("fs");
const path = require("path");

const protoDir = path.join(path.dirname(require.resolve("@livekit/rtc-ffi-bindings/package.json")), "proto");
const PACKAGE = "livekit.proto";

const scalarNames = {
  1: "double", 2: "float", 3: "int64", 4: "uint64", 5: "int32", 6: "fixed64", 7: "fixed32",
  8: "bool", 9: "string", 12: "bytes", 13: "uint32", 15: "sfixed32", 16: "sfixed64", 17: "sint32", 18: "sint64",
};

const OWNED = PACKAGE + ".FfiOwnedHandle";

// Every message class of the bindings by name.
const allClasses = new Map();
for (const file of fs.readdirSync(protoDir).filter((f) => f.endsWith("_pb.js"))) {
  for (const value of Object.values(require(path.join(protoDir, file)))) {
    if (typeof value === "function" && value.typeName && value.fields) allClasses.set(value.typeName, value);
  }
}
if (!allClasses.has(OWNED)) throw new Error("the interface has no " + OWNED);

const messageFieldsIn = (fields) =>
  fields.filter((f) => (f.kind === "map" ? f.V.kind === "message" : f.kind === "message"));
const targetOf = (f) => (f.kind === "map" ? f.V.T.typeName : f.T.typeName);

// The messages that can hold an owned handle somewhere inside them, over
// given field lists, to a fixed point (messages may contain themselves).
function handleHolders(classes, fieldsOfClass) {
  const holds = new Set();
  for (let changed = true; changed;) {
    changed = false;
    for (const [name, cls] of classes) {
      if (name === OWNED || holds.has(name)) continue;
      if (messageFieldsIn(fieldsOfClass(cls)).some((f) => targetOf(f) === OWNED || holds.has(targetOf(f)))) {
        holds.add(name);
        changed = true;
      }
    }
  }
  return holds;
}
const holdsAnywhere = handleHolders(allClasses, (cls) => cls.fields.list());
const leadsToHandle = (f) =>
  (f.kind === "message" || (f.kind === "map" && f.V.kind === "message")) &&
  (targetOf(f) === OWNED || holdsAnywhere.has(targetOf(f)));

// What the client reads or sends, by union.
const used = {
  "livekit.proto.FfiRequest": [
    "dispose", "connect", "disconnect", "publish_track", "unpublish_track", "create_video_track",
    "create_audio_track", "local_track_mute", "new_video_stream", "new_video_source", "capture_video_frame",
    "new_audio_stream", "new_audio_source", "capture_audio_frame", "clear_audio_buffer", "ready_for_room_event",
    "set_subscribed", "new_apm", "apm_process_stream", "apm_process_reverse_stream", "apm_set_stream_delay",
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
used["livekit.proto.FfiResponse"] = used["livekit.proto.FfiRequest"];
const events = new Set(["livekit.proto.FfiEvent", "livekit.proto.RoomEvent"]);

function fieldsOf(cls) {
  const keep = used[cls.typeName];
  const all = cls.fields.list();
  if (!keep) return all;
  for (const name of keep) {
    if (!all.some((f) => f.name === name)) throw new Error(cls.typeName + " has no member " + name);
  }
  return all.filter((f) => !f.oneof || keep.includes(f.name) || (events.has(cls.typeName) && leadsToHandle(f)));
}

const messages = new Map();  // typeName -> class
const enums = new Map();     // typeName -> enum type

// A nested type needs the message it is declared in.
function addEnclosing(name) {
  const enclosing = allClasses.get(name.slice(0, name.lastIndexOf(".")));
  if (enclosing) addMessage(enclosing);
}

function addEnum(enumType) {
  if (enums.has(enumType.typeName)) return;
  enums.set(enumType.typeName, enumType);
  addEnclosing(enumType.typeName);
}
function addMessage(cls) {
  if (messages.has(cls.typeName)) return;
  messages.set(cls.typeName, cls);
  addEnclosing(cls.typeName);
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

// --- the owned handles of an event ---------------------------------------------

// Over the kept fields, which reach every handle an event can hold.
const holds = handleHolders(messages, fieldsOf);
const messageFieldsOf = (cls) => messageFieldsIn(fieldsOf(cls));
const rootEvent = PACKAGE + ".FfiEvent";
if (!holds.has(rootEvent)) throw new Error("no event hands over a handle: the field lists changed shape");

const cppKeywords = new Set(["and", "auto", "bool", "case", "char", "class", "const", "default", "delete", "do",
  "double", "else", "enum", "explicit", "export", "float", "for", "friend", "goto", "if", "int", "long", "new",
  "not", "operator", "or", "private", "protected", "public", "register", "return", "short", "signed", "sizeof",
  "static", "struct", "switch", "template", "this", "throw", "try", "typedef", "union", "unsigned", "using",
  "virtual", "void", "volatile", "while"]);
const cppType = (name) => "::" + PACKAGE.replace(/\./g, "::") + "::" + name.slice(PACKAGE.length + 1).replace(/\./g, "_");
const cppField = (name) => (cppKeywords.has(name) ? name + "_" : name.toLowerCase());

function collectLine(f, value) {
  return targetOf(f) === OWNED ? `add(${value});` : `collectOwnedHandles(${value}, ids);`;
}

const handleLines = [
  "// Generated by third_party/livekit/make-proto.js from @livekit/rtc-ffi-bindings; do not edit.",
  "// Every owned handle inside a message of the library's interface, found through",
  "// every field that can lead to one.",
  "#pragma once",
  "",
  '#include "livekit_ffi.pb.h"',
  "",
  "#include <cstdint>",
  "#include <vector>",
  "",
  "namespace talvio::callmedia::generated {",
  "",
];
const holding = [...holds].sort();
for (const name of holding) {
  handleLines.push(`inline void collectOwnedHandles(const ${cppType(name)}& message, std::vector<std::uint64_t>& ids);`);
}
handleLines.push("");
for (const name of holding) {
  handleLines.push(`inline void collectOwnedHandles(const ${cppType(name)}& message, std::vector<std::uint64_t>& ids) {`);
  handleLines.push("  [[maybe_unused]] const auto add = [&ids](const " + cppType(OWNED) + "& handle) {");
  handleLines.push("    if (handle.id() != 0) ids.push_back(handle.id());");
  handleLines.push("  };");
  for (const f of messageFieldsOf(messages.get(name))) {
    if (targetOf(f) !== OWNED && !holds.has(targetOf(f))) continue;
    const field = cppField(f.name);
    if (f.kind === "map") {
      handleLines.push(`  for (const auto& entry : message.${field}()) ${collectLine(f, "entry.second")}`);
    } else if (f.repeated) {
      handleLines.push(`  for (const auto& item : message.${field}()) ${collectLine(f, "item")}`);
    } else {
      handleLines.push(`  if (message.has_${field}()) ${collectLine(f, `message.${field}()`)}`);
    }
  }
  handleLines.push("}");
  handleLines.push("");
}
handleLines.push("}  // namespace talvio::callmedia::generated");

function writeIfChanged(target, text) {
  fs.mkdirSync(path.dirname(target), { recursive: true });
  if (!fs.existsSync(target) || fs.readFileSync(target, "utf8") !== text) fs.writeFileSync(target, text);
}

const [target, handlesTarget] = process.argv.slice(2);
if (!target || !handlesTarget) throw new Error("usage: make-proto.js OUTPUT.proto HANDLES.h");
writeIfChanged(target, out.join("\n") + "\n");
writeIfChanged(handlesTarget, handleLines.join("\n") + "\n");
