#include "features/calls/call_windows/data/window_call_channel.h"

#include "core/utils/overloaded.h"

#include <QTimer>

namespace talvio {

namespace {

QString windowChannelKey(const QString& channel, CallWindowSide side) {
  return channel + (side == CallWindowSide::main ? QStringLiteral("#main") : QStringLiteral("#window"));
}

// Resumes on the next turn of the event loop, as a message from another engine would.
struct WindowChannelHop {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) const {
    QTimer::singleShot(0, [handle] { handle.resume(); });
  }
  void await_resume() const noexcept {}
};

}  // namespace

WindowMethodChannels& WindowMethodChannels::instance() {
  static WindowMethodChannels channels;
  return channels;
}

void WindowMethodChannels::registerHandler(const QString& channel, CallWindowSide side,
                                           CallWindowMessageHandler handler) {
  handlers_.insert(windowChannelKey(channel, side), std::move(handler));
}

void WindowMethodChannels::unregisterHandler(const QString& channel, CallWindowSide side) {
  handlers_.remove(windowChannelKey(channel, side));
}

bool WindowMethodChannels::hasHandler(const QString& channel, CallWindowSide side) const {
  return handlers_.contains(windowChannelKey(channel, side));
}

QCoro::Task<QVariant> WindowMethodChannels::invoke(QString channel, CallWindowSide from, QString method,
                                                   QVariant arguments) {
  co_await WindowChannelHop{};
  const CallWindowSide to = from == CallWindowSide::main ? CallWindowSide::callWindow : CallWindowSide::main;
  const auto found = handlers_.constFind(windowChannelKey(channel, to));
  if (found == handlers_.constEnd()) {
    throw CallWindowChannelError(QStringLiteral("NO_HANDLER"), QStringLiteral("no handler for ") + channel);
  }
  // A copy: the handler may replace itself while it runs.
  const CallWindowMessageHandler handler = *found;
  CallWindowReply reply;
  try {
    auto answering = handler(method, callWindowArguments(arguments));
    reply = co_await std::move(answering);
  } catch (...) {
    // A handler that fails outright, as the other engine's channel would report it.
    reply = CallWindowRefusal{QStringLiteral("error"), errorTypeName(std::current_exception())};
  }
  co_await WindowChannelHop{};
  // The requester hears of a refusal as a failed call.
  co_return std::visit(Overloaded{[](QVariant value) { return value; },
                                  [](const CallWindowRefusal& refusal) -> QVariant {
                                    throw CallWindowChannelError(refusal.code, refusal.message);
                                  }},
                       std::move(reply));
}

WindowCallChannel::WindowCallChannel(CallWindowSide side, WindowMethodChannels& channels)
    : side_(side), channels_(channels) {}

QCoro::Task<QVariant> WindowCallChannel::invoke(QString method, QVariantMap arguments) {
  try {
    auto asking = channels_.invoke(QString::fromLatin1(kCallWindowChannelName), side_, std::move(method),
                                   QVariant(std::move(arguments)));
    co_return co_await std::move(asking);
  } catch (const CallWindowChannelError& error) {
    if (isCallWindowGoneCode(error.code())) throw CallWindowGoneException(error.code());
    throw;
  }
}

void WindowCallChannel::setHandler(CallWindowMessageHandler handler) {
  channels_.registerHandler(QString::fromLatin1(kCallWindowChannelName), side_, std::move(handler));
}

void WindowCallChannel::close() { channels_.unregisterHandler(QString::fromLatin1(kCallWindowChannelName), side_); }

}  // namespace talvio
