/*
 * Forwards notices raised inside a route's content to the messenger of the screen beneath it, or
 * handles them locally once that messenger is gone. target() picks the destination for showing,
 * hiding and removing alike, so a notice is closed where it was shown.
 */
#include "core/widgets/tl_opener_notes.h"

namespace talvio {

TlOpenerNotes::TlOpenerNotes(QWidget* host, SnackBarMessenger* opener) : SnackBarMessenger(host), opener_(opener) {}

SnackBarMessenger* TlOpenerNotes::target() const {
  if (!opener_) return nullptr;
  // An opener that forwards too is skipped in favour of its own opener, if that still exists.
  auto* chained = qobject_cast<TlOpenerNotes*>(opener_.data());
  if (!chained) return opener_;
  // The intermediate messenger shows it itself when its own opener is gone.
  return chained->opener_ ? chained->opener_.data() : chained;
}

SnackBarController* TlOpenerNotes::showSnackBar(SnackBar notice) {
  SnackBarMessenger* to = target();
  if (!to) return showHere(std::move(notice));
  // showHere() ends the forwarding at this messenger; its showSnackBar() would look for a target
  // again.
  if (auto* chained = qobject_cast<TlOpenerNotes*>(to)) return chained->showHere(std::move(notice));
  return to->showSnackBar(std::move(notice));
}

void TlOpenerNotes::hideCurrentSnackBar(SnackBarClosedReason reason) {
  SnackBarMessenger* to = target();
  if (!to) return hideHere(reason);
  if (auto* chained = qobject_cast<TlOpenerNotes*>(to)) return chained->hideHere(reason);
  to->hideCurrentSnackBar(reason);
}

void TlOpenerNotes::removeCurrentSnackBar(SnackBarClosedReason reason) {
  SnackBarMessenger* to = target();
  if (!to) return hideHere(reason);
  if (auto* chained = qobject_cast<TlOpenerNotes*>(to)) return chained->hideHere(reason);
  to->removeCurrentSnackBar(reason);
}

ContentBuilder withOpenerNotes(const QWidget* openerContext, ContentBuilder builder) {
  SnackBarMessenger* nearest = SnackBarMessenger::of(openerContext);
  if (!nearest) return builder;
  // A dialog opened from a dialog points at the screen beneath both.
  QPointer<SnackBarMessenger> opener = nearest;
  // This may be null when the screen is gone; notices then show in the new content.
  if (auto* chained = qobject_cast<TlOpenerNotes*>(nearest)) opener = chained->opener();
  // The guarded pointer is captured, so an opener deleted before the builder runs is noticed.
  return [builder = std::move(builder), opener]() -> QWidget* {
    QWidget* content = builder();
    if (content) new TlOpenerNotes(content, opener);
    return content;
  };
}

}  // namespace talvio
