/*
 * Builds the deletion dialog from a list of consequences, the form's banner slot and password
 * field, and the cancel and confirm buttons. The public constructor creates the form and passes it
 * to the private one, which hands its widgets to the framed dialog and then wires the signals.
 * While the form is busy the close handlers are removed and dismissible() returns false. Once the
 * form has ended, the dialog closes its own modal route.
 */
#include "features/account/presentation/delete_account_dialog.h"

#include "core/theme/talvio_typography.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "features/account/presentation/delete_account_form.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

// A 5 px filled circle centred in a 20 px box.
class Bullet final : public KitWidget {
 public:
  explicit Bullet(QWidget* parent) : KitWidget(parent) {
    setFixedSize(20, 20);
    setExcludedFromAccessibility(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors().ink);
    // The offset is (20 - 5) / 2 = 7.5 on both axes.
    painter.drawEllipse(QRectF(7.5, 7.5, 5, 5));
  }
};

// 14 px on a 20 px line.
TextStyle pointStyle() {
  TextStyle style = TalvioTypography::body();
  style.size = 14;
  // The line height is a factor of the font size: 14 * 20 / 14 gives 20 px, the same as the
  // bullet's box, so the dot sits level with the middle of the first line.
  style.height = 20.0 / 14.0;
  return style;
}

// What deleting the account does, as bulleted rows 8 px apart.
QWidget* points(const std::vector<QString>& lines) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("deleteAccount.points"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  for (const QString& line : lines) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // Aligned to the top so that the bullet stays at the first line when the text wraps.
    row->addWidget(new Bullet(box), 0, Qt::AlignTop);
    row->addWidget(new TlText(line, pointStyle(), ColorRole::ink, box), 1);
    column->addLayout(row);
  }
  return box;
}

QWidget* bodyOf(DeleteAccountForm* form, const AppLocalizations& texts) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  column->addWidget(points({texts.deleteAccountPointProfile(), texts.deleteAccountSignInsText(),
                            texts.deleteAccountGroupsText(), texts.deleteAccountPointMessages()}));
  // The banner slot and the field now belong to the page, so the form's destructor, which deletes
  // only widgets without a parent, leaves them alone.
  form->errorBanner()->setParent(page);
  column->addWidget(form->errorBanner());
  form->passwordField()->setParent(page);
  column->addWidget(form->passwordField());
  column->addWidget(new TlText(texts.deleteAccountDialogNote(), TalvioTypography::small(), ColorRole::inkMuted, page));
  auto* scroll = new TlScrollView;
  scroll->setPage(page);
  return scroll;
}

TlButton* cancelButton(const AppLocalizations& texts) {
  auto* cancel = new TlButton(texts.accountFormsCancel(), {}, TlButtonVariant::secondary, TlButtonSize::desktop);
  cancel->setKey(QStringLiteral("deleteAccount.cancel"));
  // The initial focus goes to the harmless choice, not to the button that deletes.
  cancel->setAutofocus(true);
  return cancel;
}

}  // namespace

// The form has to exist before the base class is constructed, because the base takes its widgets
// as arguments. A member would be initialised too late for that, hence the delegation.
DeleteAccountDialog::DeleteAccountDialog(ProviderContainer& container, QWidget* parent)
    : DeleteAccountDialog(
          new DeleteAccountForm(container, {AppLocalizations::ofOrEnglish(parent).deleteAccountPasswordHintDialog(),
                                            TlTextFieldSize::medium, TlButtonSize::desktop, false}),
          parent) {}

DeleteAccountDialog::DeleteAccountDialog(DeleteAccountForm* form, QWidget* parent)
    : TlFramedDialog({AppLocalizations::ofOrEnglish(parent).deleteAccountDialogTitle(),
                      {},
                      maxWidth,
                      std::nullopt,
                      QStringLiteral("deleteAccount.close"),
                      std::nullopt},
                     bodyOf(form, AppLocalizations::ofOrEnglish(parent)),
                     {cancelButton(AppLocalizations::ofOrEnglish(parent)), form->confirmButton()}, parent),
      form_(form) {
  setObjectName(QStringLiteral("deleteAccount.dialog"));
  form_->setParent(this);
  // The button was created inside the base class arguments, so no pointer to it was kept. It is
  // found by the key given in cancelButton(), and the two strings must stay equal.
  auto* cancelAction = findChild<TlButton*>(QStringLiteral("deleteAccount.cancel"));
  // The argument is the busy state, so true removes both close handlers and false puts them back.
  // It matches busyChanged and can be connected directly.
  auto setClosable = [this, cancelAction](bool busy) {
    const std::function<void()> close = busy ? std::function<void()>() : std::function<void()>([this] { cancel(); });
    cancelAction->setOnPressed(close);
    closeButton()->setOnPressed(close);
  };
  // Called once by hand: cancel was made without a handler, and busyChanged is not emitted until a
  // request starts.
  setClosable(false);
  connect(form_, &DeleteAccountForm::busyChanged, this, setClosable);
  // Closes for either end, whether the deletion is done or the session ended. The form is idle by
  // then, as it emits busyChanged(false) before ended.
  connect(form_, &DeleteAccountForm::ended, this, [this] {
    if (TlModalRoute* route = TlModalRoute::of(this)) route->close();
  });
}

bool DeleteAccountDialog::dismissible() const { return !form_->busy(); }

// The form goes first, so that it empties the field while it still exists.
DeleteAccountDialog::~DeleteAccountDialog() { delete form_; }

void DeleteAccountDialog::cancel() {
  // Checks the state again at the moment of the press, in addition to the handlers being removed.
  if (form_->busy()) return;
  if (TlModalRoute* route = TlModalRoute::of(this)) route->close();
}

// The container is held by reference across the wait and by the dialog's form, so it must live
// until the dialog has closed.
QCoro::Task<> showDeleteAccountDialog(QWidget* opener, ProviderContainer& container) {
  auto showing = showTlFramedDialog(opener, [&container]() -> QWidget* { return new DeleteAccountDialog(container); });
  co_await std::move(showing);
}

}  // namespace talvio
