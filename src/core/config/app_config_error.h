#pragma once

#include <QString>

#include <exception>
#include <string>

namespace talvio {

// An inconsistent build. Start-up lets it end the process, with a message that
// says how to build correctly.
class AppConfigError : public std::exception {
 public:
  explicit AppConfigError(QString message);

  const QString& message() const { return message_; }
  // "AppConfigError: " + message
  QString toString() const;
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  QString message_;
  std::string utf8_;
};

}  // namespace talvio
