#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace talvio {

// A location of the application as text ("/chats/42?q=a%20b"), split into its
// parts as written: nothing is decoded or re-encoded.
struct LocationText {
  QString scheme;
  // Present when the text names a host ("//host/..."), even an empty one.
  std::optional<QString> authority;
  QString path;
  QString query;
  bool operator==(const LocationText&) const = default;

  // None when the text is not a valid URI reference.
  static std::optional<LocationText> parse(const QString& text);

  // The form-decoded query parameters; for a repeated name the last one counts.
  QMap<QString, QString> queryParameters() const;
};

// Percent-encodes an identifier for a path segment: letters, digits and
// - _ . ! ~ * ' ( ) stay; every other UTF-8 byte becomes %XX.
QString encodeUriComponent(const QString& text);

// Form-encodes a query value: letters, digits and - . _ ~ stay, a space becomes
// "+", every other UTF-8 byte becomes %XX.
QString encodeQueryValue(const QString& text);

// The reverse of encodeQueryValue ("+" is a space).
QString decodeQueryComponent(const QString& text);

// Decodes %XX sequences of a path segment.
QString decodePathSegment(const QString& text);

}  // namespace talvio
