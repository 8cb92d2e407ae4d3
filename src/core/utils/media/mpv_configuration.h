#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace talvio {

// How a player of the media engine is set up: engine options by their libmpv
// name ("vo", "ao", "demuxer-max-bytes"), set before the engine starts, and
// the lowest level of engine messages the player reports.
//
// The defaults (MpvConfiguration::defaults()):
// - vo=null: no video output; a video view attaches its own.
// - ao: not set, so the engine picks the system's audio output.
// - keep-open=yes: at the end the file stays loaded (paused at its end), so a
//   viewer can seek back; the end shows as MpvPlayer::completedChanged(true).
// - idle=yes: the player lives on between files.
// - demuxer-max-bytes=33554432: a 32 MiB read-ahead buffer.
// - demuxer-lavf-o / stream-lavf-o protocol_whitelist: local files, data URLs
//   and the plain and secure web protocols (with tcp, tls, udp, rtp, crypto).
// - config=no, load-scripts=no, ytdl=no, osc=no, input-default-bindings=no,
//   input-vo-keyboard=no: no user configuration, scripts, helper programs or
//   key handling of the engine's own.
// - log level "error".
struct MpvConfiguration {
  std::map<QString, QString> options;
  // One of libmpv's levels: "no", "fatal", "error", "warn", "info", "v", "debug", "trace".
  QString logLevel = QStringLiteral("error");

  static MpvConfiguration defaults();

  std::optional<QString> option(const QString& name) const;
  MpvConfiguration withOption(const QString& name, const QString& value) const;
  MpvConfiguration withoutOption(const QString& name) const;
  MpvConfiguration withLogLevel(const QString& level) const;
  // The read-ahead buffer ("demuxer-max-bytes").
  MpvConfiguration withBufferSize(std::int64_t bytes) const;
  // The player's title ("title"), which the system may show for its audio.
  MpvConfiguration withTitle(const QString& title) const;
  // The audio output ("ao"), "null" for none.
  MpvConfiguration withAudioOutput(const QString& output) const;
  // For media from other people's messages: only local files and https (with
  // loopback http where `loopbackHttp` allows it), and nothing the media
  // names is opened (playlists, references, chapters, side files).
  MpvConfiguration forRemoteMedia(bool loopbackHttp) const;

  bool operator==(const MpvConfiguration&) const = default;
  // "MpvConfiguration(logLevel: error, options: {ao: null, ...})"
  QString toString() const;
};

}  // namespace talvio
