/*
 * Ties one side of the call channel to the shared messenger: requests leave marked with this side,
 * and the messenger passes them to whatever handler the opposite side registered.
 */
#include "features/calls/call_windows/data/window_call_channel.h"

namespace talvio {

WindowCallChannel::WindowCallChannel(CallWindowSide side, WindowMessenger& messenger)
    : side_(side), messenger_(messenger) {}

QCoro::Task<QVariant> WindowCallChannel::invoke(QString method, QVariantMap arguments) {
  try {
    auto asking = messenger_.invoke(QString::fromLatin1(kCallWindowChannelName), side_, std::move(method),
                                    QVariant(std::move(arguments)));
    // The await stays inside the try because a failure of the request surfaces here, not where the
    // task is made.
    co_return co_await std::move(asking);
  } catch (const CallWindowChannelError& error) {
    if (isCallWindowGoneCode(error.code())) throw CallWindowGoneException(error.code());
    throw;
  }
}

void WindowCallChannel::setHandler(CallWindowMessageHandler handler) {
  messenger_.registerHandler(QString::fromLatin1(kCallWindowChannelName), side_, std::move(handler));
}

void WindowCallChannel::close() { messenger_.unregisterHandler(QString::fromLatin1(kCallWindowChannelName), side_); }

}  // namespace talvio
