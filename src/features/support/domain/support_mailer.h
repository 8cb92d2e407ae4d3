#pragma once

#include <QCoroTask>
#include <QString>

namespace talvio {

// Opens the user's mail app with a message to support.
class SupportMailer {
 public:
  virtual ~SupportMailer() = default;
  // True when a mail app was opened with the message.
  virtual QCoro::Task<bool> compose(QString subject, QString body, QString address) = 0;
};

}  // namespace talvio
