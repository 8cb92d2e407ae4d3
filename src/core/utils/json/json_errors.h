#pragma once

#include <QString>

#include <stdexcept>

namespace talvio {

// A field of a JSON record could not be read: it is missing where required, has
// the wrong JSON type, or holds a word or date the reader does not accept.
// Names the record type and the key; a failure inside a nested record read
// strictly keeps the nested record's type and key. The key is "?" when the
// value itself was not an object. Never carries the value.
class JsonFieldError : public std::runtime_error {
 public:
  JsonFieldError(QString typeName, QString key, QString message);

  const QString& typeName() const { return typeName_; }
  const QString& key() const { return key_; }
  // What was wrong, without the value ("expected a string").
  const QString& message() const { return message_; }

 private:
  QString typeName_;
  QString key_;
  QString message_;
};

// A whole answer or record has the wrong shape ("expected a JSON list"); what()
// is the fixed message text.
class JsonFormatError : public std::runtime_error {
 public:
  explicit JsonFormatError(const QString& message);
};

}  // namespace talvio
