/*
 * Splits location text into its parts and converts between plain and percent-encoded text. parse()
 * leaves path and query encoded; queryParameters() decodes names and values after splitting. The
 * encoders and decoders pair up: the query pair writes a space as "+", the path pair as "%20", so
 * they must not be mixed.
 */
#include "core/router/location_text.h"

#include <QRegularExpression>
#include <QUrl>

#include <cstring>

namespace talvio {

namespace {

// Works on UTF-8 bytes, so "é" becomes "%C3%A9".
QString percentEncode(const QString& text, const char* keep, bool spaceAsPlus) {
  const QByteArray bytes = text.toUtf8();
  QString out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // strchr also finds the terminating zero, hence the extra test that gets a zero byte encoded.
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       (byte < 0x80 && std::strchr(keep, c) != nullptr && c != '\0');
    if (plain) {
      out += QLatin1Char(c);
    } else if (spaceAsPlus && c == ' ') {
      out += QLatin1Char('+');
    } else {
      out += QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
  }
  return out;
}

}  // namespace

std::optional<LocationText> LocationText::parse(const QString& text) {
  // QUrl serves to validate and to find the scheme; the other parts are cut from the text itself
  // and keep their spelling. Empty text counts as invalid.
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;

  LocationText location;
  QString rest = text;
  // The fragment goes first, so a "?" inside it is not taken for the start of a query.
  if (const int hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.truncate(hash);
  if (!url.scheme().isEmpty()) {
    location.scheme = url.scheme();
    rest = rest.mid(rest.indexOf(QLatin1Char(':')) + 1);
  }
  if (rest.startsWith(QLatin1String("//"))) {
    // The authority ends at the first "/" or "?"; with neither, it takes all the rest and the path
    // stays empty.
    const int end = rest.indexOf(QRegularExpression(QStringLiteral("[/?]")), 2);
    location.authority = rest.mid(2, end < 0 ? -1 : end - 2);
    rest = end < 0 ? QString() : rest.mid(end);
  }
  if (const int question = rest.indexOf(QLatin1Char('?')); question >= 0) {
    location.query = rest.mid(question + 1);
    rest.truncate(question);
  }
  location.path = rest;
  return location;
}

// A repeated name keeps its last value: "a=1&a=2" gives 2. Pairs without a name are skipped, and a
// name without "=" gets a null string.
QMap<QString, QString> LocationText::queryParameters() const {
  QMap<QString, QString> parameters;
  if (query.isEmpty()) return parameters;
  const auto pairs = query.split(QLatin1Char('&'));
  for (const QString& pair : pairs) {
    const int equals = pair.indexOf(QLatin1Char('='));
    if (equals == 0 || pair.isEmpty()) continue;
    if (equals < 0) {
      parameters.insert(decodeQueryComponent(pair), QString());
    } else {
      // Decoding after the split lets a value contain separators: "a=x%26y" gives "x&y".
      parameters.insert(decodeQueryComponent(pair.left(equals)), decodeQueryComponent(pair.mid(equals + 1)));
    }
  }
  return parameters;
}

QString encodeUriComponent(const QString& text) { return percentEncode(text, "-_.!~*'()", false); }

QString encodeQueryValue(const QString& text) { return percentEncode(text, "-._~", true); }

QString decodeQueryComponent(const QString& text) {
  QByteArray bytes = text.toUtf8();
  // Must precede percent-decoding, or a real plus sent as "%2B" would turn into a space.
  bytes.replace('+', ' ');
  return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

// A "+" stays a plus here, since in a path it does not stand for a space.
QString decodePathSegment(const QString& text) {
  return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

}  // namespace talvio
