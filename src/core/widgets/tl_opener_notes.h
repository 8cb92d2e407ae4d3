#pragma once

#include "core/widgets/snack_bar_messenger.h"

#include <functional>

namespace talvio {

// The messenger of a dialog, sheet or picker: notices raised inside it go to
// the messenger of the screen that opened it while that screen still exists,
// so they show on the screen and outlive the dialog; once the opener is gone
// they show inside the dialog itself.
class TlOpenerNotes final : public SnackBarMessenger {
  Q_OBJECT

 public:
  TlOpenerNotes(QWidget* host, SnackBarMessenger* opener);

  SnackBarMessenger* opener() const { return opener_; }
  void setOpener(SnackBarMessenger* opener) { opener_ = opener; }
  // True while the opener exists.
  bool forward() const { return !opener_.isNull(); }

  SnackBarController* showSnackBar(SnackBar notice) override;
  void hideCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::hide) override;
  void removeCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::remove) override;

 private:
  // Where an operation goes: the opener, the opener's own opener, or nullptr for here.
  SnackBarMessenger* target() const;

  QPointer<SnackBarMessenger> opener_;
};

using ContentBuilder = std::function<QWidget*()>;

// Wraps a route's builder so that its content gets a TlOpenerNotes pointing
// at the messenger of `openerContext` (through a dialog's messenger to the
// screen beneath it). Without a messenger the builder comes back unchanged.
ContentBuilder withOpenerNotes(const QWidget* openerContext, ContentBuilder builder);

}  // namespace talvio
