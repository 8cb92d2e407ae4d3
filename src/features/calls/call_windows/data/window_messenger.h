#pragma once

#include "features/calls/call_windows/domain/call_window_channel.h"

#include <QHash>
#include <QString>

namespace talvio {

// The two ends of a window method channel.
enum class CallWindowSide { main, callWindow };

// The process's messenger between window engines: a request made on one side
// of a named channel reaches the handler that the other side registered under
// that name, one event-loop turn later, as it would from another window's
// engine. With no handler on the other side the request fails with the code
// "NO_HANDLER"; a refusal the handler replies with fails it with the
// refusal's code.
class WindowMessenger {
 public:
  static WindowMessenger& instance();

  void registerHandler(const QString& channel, CallWindowSide side, CallWindowMessageHandler handler);
  void unregisterHandler(const QString& channel, CallWindowSide side);
  bool hasHandler(const QString& channel, CallWindowSide side) const;
  // Throws CallWindowChannelError.
  QCoro::Task<QVariant> invoke(QString channel, CallWindowSide from, QString method, QVariant arguments);

 private:
  QHash<QString, CallWindowMessageHandler> handlers_;
};

}  // namespace talvio
