#pragma once

#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace talvio {

class AppRouter;
class ProviderContainer;

// How the conversation reports a message: opens the report form over `from`
// as a dialog, or pushes its page on `router` when one is given, and answers
// what to do once it closed (the note naming `senderName`), or nothing when it
// was cancelled. Reports sit above the conversation, so the wiring fills it.
using ReportMessageFlow = std::function<QCoro::Task<std::function<void()>>(
    QWidget* from, ProviderContainer& container, AppRouter* router, QString chatId, Message message,
    QString senderName)>;
ReportMessageFlow& reportMessageFlow();

}  // namespace talvio
