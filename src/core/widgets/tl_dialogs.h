#pragma once

#include "core/widgets/tl_opener_notes.h"

#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvio {

// Asks a yes/no question in a TlDialog over the opener's window: "Cancel"
// (or `cancelLabel`, key "dialog.cancel", focused first) and the confirm
// button (key "dialog.confirm", danger when `destructive`). True only when
// the confirm button was pressed; a dismissal is false. A destructive
// confirm button ignores Enter and numpad Enter.
QCoro::Task<bool> showTlConfirmDialog(QWidget* opener, QString title, QString body, QString confirmLabel,
                                      std::optional<QString> cancelLabel = std::nullopt, bool destructive = false);

// The same with the caller's keys on the two buttons and "Cancel" as the cancel label.
QCoro::Task<bool> showTlKeyedConfirmDialog(QWidget* opener, QString title, QString body, QString confirmLabel,
                                           QString confirmKey, QString cancelKey, bool destructive = false);

// Shows what `builder` returns (normally a TlFramedDialog) as a modal route
// over the opener's window; completes with the value the content closed the
// route with (TlModalRoute::of(widget)->close(value)), null when dismissed.
QCoro::Task<QVariant> showTlFramedDialog(QWidget* opener, ContentBuilder builder);

// Keeps Enter and numpad Enter (with no other modifier, repeats too) from
// reaching `button`, so they never activate it; other keys are untouched.
void ignoreEnterKeys(QWidget* button);

}  // namespace talvio
