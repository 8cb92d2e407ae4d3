#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

namespace talvio {

// The one-line description of an error that may leave the device: the error's
// type and the shape of its message, with URLs cut to scheme and host and
// queries, e-mail addresses, quoted text, ids, tokens, phone numbers, long
// numbers and Khmer text masked. At most 200 UTF-16 units.
QString redactedErrorText(std::exception_ptr error);

// The same from an error's type name and text form; `text` is empty when the
// text form could not be produced. `keepQuotes` is for errors whose quoted
// parts are code names (type errors).
QString redactedErrorText(const QString& typeName, const std::optional<QString>& text, bool keepQuotes);

// The masking of one line, without the type name and the length limit.
QString redactLine(const QString& line, bool keepQuotes);

// What a crash-reporting service receives in place of the reported error: the
// redacted text and nothing else.
class RedactedError final : public std::exception {
 public:
  explicit RedactedError(QString text);
  // From an error, through redactedErrorText.
  static RedactedError of(std::exception_ptr error);

  const QString& text() const noexcept { return text_; }
  QString toString() const { return text_; }
  const char* what() const noexcept override { return utf8_.constData(); }

  friend bool operator==(const RedactedError& a, const RedactedError& b) { return a.text_ == b.text_; }

 private:
  QString text_;
  QByteArray utf8_;
};

}  // namespace talvio
