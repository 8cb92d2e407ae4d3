// The change-password dialog against the dev backend: each way a change ends,
// and a dialog that stays while its request runs.

#include "core/widgets/tl_button.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text_field.h"
#include "features/account/presentation/change_password_dialog.h"
#include "features/account/presentation/change_password_form.h"
#include "features/account/signed_in_app.h"
#include "features/auth/presentation/auth_inline_error.h"

#include <QTest>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const QString kChangePath = QStringLiteral("/api/v1/mobile/users/me/change-password");

// Opens the dialog for a signed-in user before each test. The test then drives the form and reads
// the outcome from the dialog's task, the gate and the requests the server saw.
class ChangePasswordTest : public accounttest::SignedInApp {
 protected:
  void SetUp() override {
    SignedInApp::SetUp();
    // A skip or fatal failure in the base SetUp() returns from that function alone, so it has to
    // be checked here before the container is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(signIn());
    // The coroutine runs up to its first suspension before the call returns, which is why the
    // dialog can be looked up at once.
    showing.emplace(showChangePasswordDialog(&window, *container));
    dialog = window.findChild<ChangePasswordDialog*>(QStringLiteral("changePassword.dialog"));
    ASSERT_NE(dialog, nullptr);
  }

  ChangePasswordForm& form() { return *dialog->form(); }

  // Puts the same new password in both fields, so the form's confirmation matches and the outcome
  // depends on the current password and the server.
  void fillAndSave(const QString& current, const QString& next) {
    form().currentField()->setText(current);
    form().newField()->setText(next);
    form().confirmField()->setText(next);
    QTest::mouseClick(form().saveButton(), Qt::LeftButton);
  }

  bool dialogOpen() { return window.findChild<ChangePasswordDialog*>() != nullptr; }

  // Moves the task out of the optional, so a test can call this once, after the step that should
  // close the dialog.
  bool result() { return waitForTask(std::move(*showing), std::chrono::seconds(15)); }

  bool fieldsEmpty() {
    return form().currentField()->text().isEmpty() && form().newField()->text().isEmpty() &&
           form().confirmField()->text().isEmpty();
  }

  std::optional<QCoro::Task<bool>> showing;
  // Becomes null by itself when the dialog is destroyed, so it never dangles after a close.
  QPointer<ChangePasswordDialog> dialog;
};

TEST_F(ChangePasswordTest, ASuccessfulChangeClosesTheDialogWithTrue) {
  fillAndSave(demoPassword, QStringLiteral("brand-new-1"));
  EXPECT_TRUE(result());
  EXPECT_EQ(gate(), AppGate::signedIn());
  // One click sends exactly one request.
  EXPECT_EQ(server().requests(QStringLiteral("POST"), kChangePath).size(), 1u);
}

TEST_F(ChangePasswordTest, AWrongCurrentPasswordEmptiesTheFieldsAndStays) {
  fillAndSave(QStringLiteral("not-the-password"), QStringLiteral("brand-new-1"));
  ASSERT_TRUE(processEventsUntil([&] { return !form().busy(); }, std::chrono::seconds(15)));
  EXPECT_TRUE(dialogOpen());
  EXPECT_TRUE(fieldsEmpty());
  // The error is tied to the current password field, not to the form as a whole, so that field is
  // marked and takes the focus.
  EXPECT_EQ(form().error(),
            std::optional<AuthFormError>(AuthFieldErrors{{{AuthField::currentPassword, FieldProblem::incorrect}}}));
  EXPECT_TRUE(form().currentField()->hasError());
  EXPECT_TRUE(form().currentField()->fieldHasFocus());
  // A wrong current password does not end the session.
  EXPECT_EQ(gate(), AppGate::signedIn());
}

TEST_F(ChangePasswordTest, AnEndedSessionClosesWithoutClaimingSuccess) {
  revokeSessions();
  fillAndSave(demoPassword, QStringLiteral("brand-new-1"));
  EXPECT_FALSE(result());
  // The gate may carry any blocked reason; the test asks just for the blocked state and prints the
  // gate if it differs.
  EXPECT_TRUE(std::holds_alternative<AppGateBlocked>(gate().variant())) << gate().toString().toStdString();
}

TEST_F(ChangePasswordTest, WhileBusyTheDialogCannotBeDismissedAndAnAbortShowsAnError) {
  // Set before the click, since the request starts with it. The late answer leaves time for the
  // attempts to dismiss the dialog.
  delay(QStringLiteral("POST"), kChangePath, 600);
  fillAndSave(demoPassword, QStringLiteral("brand-new-1"));
  ASSERT_TRUE(form().busy());
  // Escape, the backdrop, Close and Cancel all leave it open.
  TlModalRoute* route = TlModalRoute::of(dialog);
  ASSERT_NE(route, nullptr);
  QTest::keyClick(route, Qt::Key_Escape);
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  QTest::mouseClick(dialog->findChild<TlButton*>(QStringLiteral("changePassword.cancel")), Qt::LeftButton);
  EXPECT_TRUE(dialogOpen());
  EXPECT_FALSE(route->isClosed());
  EXPECT_TRUE(form().saveButton()->busy());

  // The controller goes away before the answer: nothing is claimed.
  replaceController();
  ASSERT_TRUE(processEventsUntil([&] { return !form().busy(); }, std::chrono::seconds(15)));
  EXPECT_TRUE(dialogOpen());
  EXPECT_TRUE(fieldsEmpty());
  // With no answer to go by, the error names no field, so it shows in the inline error instead.
  EXPECT_EQ(form().error(), std::optional<AuthFormError>(AuthUnknownError{}));
  EXPECT_TRUE(form().inlineError()->isVisible());

  // Idle again: the backdrop closes it, with false.
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
  // The task is still pending up to here: neither the blocked attempts nor the abort finished it.
  EXPECT_FALSE(result());
}

}  // namespace
}  // namespace talvio
