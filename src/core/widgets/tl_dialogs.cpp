#include "core/widgets/tl_dialogs.h"

#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialog.h"
#include "core/widgets/tl_modal_route.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QKeyEvent>

namespace talvio {

namespace {

class EnterSwallower final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
        event->type() != QEvent::ShortcutOverride) {
      return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    event->accept();
    return true;
  }
};

QCoro::Task<bool> confirm(QWidget* opener, QString title, QString body, QString confirmLabel, QString cancelLabel,
                          QString confirmKey, QString cancelKey, bool destructive) {
  // Filled in by the builder; the buttons close the route they sit in.
  auto builder = [=]() -> QWidget* {
    auto* cancel = new TlButton(cancelLabel, {}, TlButtonVariant::secondary, TlButtonSize::adaptive);
    cancel->setKey(cancelKey);
    cancel->setAutofocus(true);
    cancel->setOnPressed([cancel] {
      if (auto* route = TlModalRoute::of(cancel)) route->close(false);
    });
    auto* ok = new TlButton(confirmLabel, {}, destructive ? TlButtonVariant::danger : TlButtonVariant::primary,
                            TlButtonSize::adaptive);
    ok->setKey(confirmKey);
    ok->setOnPressed([ok] {
      if (auto* route = TlModalRoute::of(ok)) route->close(true);
    });
    if (destructive) ignoreEnterKeys(ok);
    return new TlDialog(title, body, {cancel, ok});
  };
  auto* route = TlModalRoute::open(opener, withOpenerNotes(opener, builder)(), cancelLabel);
  const QVariant result = co_await route->result();
  co_return result.isValid() && result.toBool();
}

}  // namespace

void ignoreEnterKeys(QWidget* button) { button->installEventFilter(new EnterSwallower(button)); }

QCoro::Task<bool> showTlConfirmDialog(QWidget* opener, QString title, QString body, QString confirmLabel,
                                      std::optional<QString> cancelLabel, bool destructive) {
  return confirm(opener, std::move(title), std::move(body), std::move(confirmLabel),
                 cancelLabel.value_or(AppLocalizations::ofOrEnglish(opener).kit().cancel()),
                 QStringLiteral("dialog.confirm"), QStringLiteral("dialog.cancel"), destructive);
}

QCoro::Task<bool> showTlKeyedConfirmDialog(QWidget* opener, QString title, QString body, QString confirmLabel,
                                           QString confirmKey, QString cancelKey, bool destructive) {
  return confirm(opener, std::move(title), std::move(body), std::move(confirmLabel),
                 AppLocalizations::ofOrEnglish(opener).kit().cancel(), std::move(confirmKey), std::move(cancelKey),
                 destructive);
}

QCoro::Task<QVariant> showTlFramedDialog(QWidget* opener, ContentBuilder builder) {
  auto* route = TlModalRoute::open(opener, withOpenerNotes(opener, std::move(builder))());
  co_return co_await route->result();
}

}  // namespace talvio
