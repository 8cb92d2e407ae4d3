#pragma once

#include "features/calls/domain/call_media_enums.h"

#include <variant>

namespace talvio {

// What one call's room tells the media engine.
struct RoomJoined {
  bool operator==(const RoomJoined&) const = default;
};
struct RoomReconnecting {
  bool operator==(const RoomReconnecting&) const = default;
};
struct RoomReconnected {
  bool operator==(const RoomReconnected&) const = default;
};
// The room disconnected; `unexpected` is false only when this client asked for it.
struct RoomLeft {
  bool unexpected = true;
  bool operator==(const RoomLeft&) const = default;
};
// After the join and whenever a remote participant comes or goes: whether one is there.
struct RoomPeerChanged {
  bool present = false;
  bool operator==(const RoomPeerChanged&) const = default;
};
// Whether the peer's camera video is there; sent only when it changes.
struct RoomPeerVideoChanged {
  bool on = false;
  bool operator==(const RoomPeerVideoChanged&) const = default;
};
// The local camera track was published, unpublished, started, switched or muted.
struct RoomLocalVideoChanged {
  bool operator==(const RoomLocalVideoChanged&) const = default;
};
// The server rated this client's own connection.
struct RoomQualityChanged {
  MediaQuality quality = MediaQuality::good;
  bool operator==(const RoomQualityChanged&) const = default;
};

// This side's camera or microphone stopped working after it started
// (unplugged, taken by another program, gone quiet).
struct RoomCameraFailed {
  bool operator==(const RoomCameraFailed&) const = default;
};
struct RoomMicrophoneFailed {
  bool operator==(const RoomMicrophoneFailed&) const = default;
};

// The client library failed: the room cannot go on.
struct RoomFailed {
  bool operator==(const RoomFailed&) const = default;
};

using RoomSignal = std::variant<RoomJoined, RoomReconnecting, RoomReconnected, RoomLeft, RoomPeerChanged,
                                RoomPeerVideoChanged, RoomLocalVideoChanged, RoomQualityChanged, RoomCameraFailed,
                                RoomMicrophoneFailed, RoomFailed>;

}  // namespace talvio
