#pragma once

#include "core/di/provider_container.h"
#include "core/domain/app_failure.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace talvio {

class AppLocalizations;
class SnackBarMessenger;

// Short notes of the block and unblock flows (4 s, replacing the note shown);
// nothing without a messenger, nothing for a revoked session.
void showBlockFailedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, const AppFailure& failure,
                         const QString& name);
void showUnblockFailedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, const AppFailure& failure,
                           const QString& name);
void showUnblockedNote(SnackBarMessenger* messenger, const AppLocalizations& texts, const QString& name);

// "Block {name}?": true only when the user confirms.
QCoro::Task<bool> showBlockPersonDialog(QWidget* opener, QString name);

// Confirms, then blocks without waiting; a failure is noted on the messenger
// taken before the dialog. True when the user confirmed.
QCoro::Task<bool> confirmAndBlock(QWidget* context, ProviderContainer& container, QString name, QString userId);

// Unblocks (no confirmation) and notes the outcome.
QCoro::Task<> unblockWithNote(QWidget* context, ProviderContainer& container, QString name, QString userId);

}  // namespace talvio
