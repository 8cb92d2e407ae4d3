#include "features/calls/call_windows/data/window_messenger.h"

#include "core/diagnostics/uncaught_errors.h"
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

WindowMessenger& WindowMessenger::instance() {
  static WindowMessenger messenger;
  return messenger;
}

void WindowMessenger::registerHandler(const QString& channel, CallWindowSide side, CallWindowMessageHandler handler) {
  handlers_.insert(windowChannelKey(channel, side), std::move(handler));
}

void WindowMessenger::unregisterHandler(const QString& channel, CallWindowSide side) {
  handlers_.remove(windowChannelKey(channel, side));
}

bool WindowMessenger::hasHandler(const QString& channel, CallWindowSide side) const {
  return handlers_.contains(windowChannelKey(channel, side));
}

QCoro::Task<QVariant> WindowMessenger::invoke(QString channel, CallWindowSide from, QString method,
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

}  // namespace talvio
