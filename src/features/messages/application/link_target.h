#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <utility>

namespace talvio {

// A link that may be opened, with what the user is shown before it opens:
// the host (or the address of a mail link) first, then the whole link.
struct LinkTarget {
  QUrl url;
  QString host;
  QString full;

  bool operator==(const LinkTarget&) const = default;
};

// Only http, https (with a host) and mailto links open; anything else
// (javascript:, file:, custom schemes, text that is no link) gives none.
std::optional<LinkTarget> safeLinkTarget(const QString& raw);

// Where links stand in a text: [start, end) of each "scheme:..." or
// "www." run, without trailing punctuation. Found whatever their scheme, so
// that the ones refused can say so.
QList<std::pair<qsizetype, qsizetype>> findLinks(QStringView text);

}  // namespace talvio
