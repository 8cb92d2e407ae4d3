#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace talvio {

// A failure of the platform's secure store. Carries the operation ("read",
// "write", "delete" or "containsKey"), the key and the platform's
// "code: message", never a stored value.
class SecureStoreException : public std::exception {
 public:
  SecureStoreException(QString operation, QString key, QString detail);

  const QString& operation() const noexcept { return operation_; }
  const QString& key() const noexcept { return key_; }
  const QString& detail() const noexcept { return detail_; }

  // SecureStoreException: read "talvio.session.v1" failed: 7: <platform message>
  QString toString() const;
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString operation_;
  QString key_;
  QString detail_;
  QByteArray what_;
};

}  // namespace talvio
