#pragma once

#include <QString>
#include <QUrl>

namespace talvio {

// The WebSocket address of the realtime channel for an API base URL: "ws" for
// an "http" base and "wss" otherwise, the base's host and explicit port, the
// path "/socket.io/" and the query "EIO=4&transport=websocket". Any path, query
// or fragment of the base URL is dropped.
QUrl realtimeUri(const QString& apiBaseUrl);

}  // namespace talvio
