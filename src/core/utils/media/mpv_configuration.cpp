/*
 * Builds the engine options and the log level of a player as a plain value. The "with" methods
 * copy the configuration, change the copy and return it, so calls can be chained and a shared base
 * stays as it was. Options sit in a map keyed by name: setting a name again replaces its value,
 * and iteration follows the order of the names. Values are kept as text and are not checked here;
 * the engine accepts or rejects them when a player sets them.
 */
#include "core/utils/media/mpv_configuration.h"

#include <QStringList>

namespace talvio {

namespace {
// Square brackets quote the list, whose items are separated by commas.
constexpr auto kProtocolWhitelist = "protocol_whitelist=[file,data,http,https,tcp,tls,udp,rtp,crypto]";
constexpr std::int64_t kDefaultBufferBytes = 32 * 1024 * 1024;
}  // namespace

MpvConfiguration MpvConfiguration::defaults() {
  MpvConfiguration configuration;
  configuration.options = {
      {QStringLiteral("vo"), QStringLiteral("null")},
      {QStringLiteral("keep-open"), QStringLiteral("yes")},
      {QStringLiteral("idle"), QStringLiteral("yes")},
      {QStringLiteral("demuxer-max-bytes"), QString::number(kDefaultBufferBytes)},
      {QStringLiteral("demuxer-lavf-o"), QString::fromLatin1(kProtocolWhitelist)},
      {QStringLiteral("stream-lavf-o"), QString::fromLatin1(kProtocolWhitelist)},
      {QStringLiteral("config"), QStringLiteral("no")},
      {QStringLiteral("load-scripts"), QStringLiteral("no")},
      {QStringLiteral("ytdl"), QStringLiteral("no")},
      {QStringLiteral("osc"), QStringLiteral("no")},
      {QStringLiteral("input-default-bindings"), QStringLiteral("no")},
      {QStringLiteral("input-vo-keyboard"), QStringLiteral("no")},
  };
  return configuration;
}

std::optional<QString> MpvConfiguration::option(const QString& name) const {
  // nullopt means not set, which differs from a value that is an empty string.
  auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

MpvConfiguration MpvConfiguration::withOption(const QString& name, const QString& value) const {
  MpvConfiguration copy = *this;
  copy.options[name] = value;
  return copy;
}

MpvConfiguration MpvConfiguration::withoutOption(const QString& name) const {
  MpvConfiguration copy = *this;
  // Erasing a name that is not set does nothing; without an entry the engine uses its own default.
  copy.options.erase(name);
  return copy;
}

MpvConfiguration MpvConfiguration::withLogLevel(const QString& level) const {
  MpvConfiguration copy = *this;
  copy.logLevel = level;
  return copy;
}

MpvConfiguration MpvConfiguration::withBufferSize(std::int64_t bytes) const {
  // Goes in as a decimal byte count: 16 MiB becomes "16777216".
  return withOption(QStringLiteral("demuxer-max-bytes"), QString::number(bytes));
}

MpvConfiguration MpvConfiguration::withTitle(const QString& title) const {
  return withOption(QStringLiteral("title"), title);
}

MpvConfiguration MpvConfiguration::withAudioOutput(const QString& output) const {
  return withOption(QStringLiteral("ao"), output);
}

QString MpvConfiguration::toString() const {
  QStringList parts;
  for (const auto& [name, value] : options) parts << name + QStringLiteral(": ") + value;
  return QStringLiteral("MpvConfiguration(logLevel: %1, options: {%2})")
      .arg(logLevel, parts.join(QStringLiteral(", ")));
}

// Changes only the options named here, so a vo or a buffer size set before stays. Both whitelists
// are replaced as a whole: compared with defaults(), passing false drops data, http, udp, rtp and
// crypto. tls and tcp must stay, as https is carried over them.
MpvConfiguration MpvConfiguration::forRemoteMedia(bool loopbackHttp) const {
  const QString protocols = loopbackHttp ? QStringLiteral("protocol_whitelist=[file,https,http,tls,tcp]")
                                         : QStringLiteral("protocol_whitelist=[file,https,tls,tcp]");
  return withOption(QStringLiteral("hwdec"), QStringLiteral("no"))
      .withOption(QStringLiteral("sid"), QStringLiteral("no"))
      .withOption(QStringLiteral("demuxer-lavf-o"), protocols)
      .withOption(QStringLiteral("stream-lavf-o"), protocols)
      .withOption(QStringLiteral("access-references"), QStringLiteral("no"))
      .withOption(QStringLiteral("ordered-chapters"), QStringLiteral("no"))
      .withOption(QStringLiteral("sub-auto"), QStringLiteral("no"))
      .withOption(QStringLiteral("audio-file-auto"), QStringLiteral("no"))
      .withOption(QStringLiteral("cover-art-auto"), QStringLiteral("no"));
}

}  // namespace talvio
