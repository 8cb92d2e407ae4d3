#pragma once

#include "features/calls/call_windows/domain/call_window_channel.h"

#include <QHash>
#include <QString>

namespace talvio {

// The two ends of a window method channel.
enum class CallWindowSide { main, callWindow };

// The process's window method channels: a request made on one side of a named
// channel reaches the handler that the other side registered under that name,
// one event-loop turn later, as it would from another window's engine. With no
// handler on the other side the request fails with the code "NO_HANDLER".
class WindowMethodChannels {
 public:
  static WindowMethodChannels& instance();

  void registerHandler(const QString& channel, CallWindowSide side, CallWindowMessageHandler handler);
  void unregisterHandler(const QString& channel, CallWindowSide side);
  bool hasHandler(const QString& channel, CallWindowSide side) const;
  // Throws CallWindowChannelError with the code of the other side's refusal, or "NO_HANDLER".
  QCoro::Task<QVariant> invoke(QString channel, CallWindowSide from, QString method, QVariant arguments);

 private:
  QHash<QString, CallWindowMessageHandler> handlers_;
};

// One side of the "talvio/call" channel. Gone codes become
// CallWindowGoneException, other codes stay CallWindowChannelError.
class WindowCallChannel final : public CallWindowChannel {
 public:
  explicit WindowCallChannel(CallWindowSide side, WindowMethodChannels& channels = WindowMethodChannels::instance());
  QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;
  void setHandler(CallWindowMessageHandler handler) override;
  void close() override;

 private:
  CallWindowSide side_;
  WindowMethodChannels& channels_;
};

}  // namespace talvio
