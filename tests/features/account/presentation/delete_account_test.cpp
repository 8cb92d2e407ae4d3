// Deleting the account against the dev backend: the dialog's outcomes, its
// guard while the request runs, and a final button that Enter never presses.

#include "core/widgets/tl_banner.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_text_field.h"
#include "features/account/presentation/delete_account_dialog.h"
#include "features/account/presentation/delete_account_form.h"
#include "features/account/signed_in_app.h"

#include <QTest>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const QString kMePath = QStringLiteral("/api/v1/mobile/users/me");

// Opens the delete dialog for a signed-in user before each test. This dialog's task carries no
// value, so outcomes are read from the gate, the form's error and the dialog's own lifetime.
class DeleteAccountTest : public accounttest::SignedInApp {
 protected:
  void SetUp() override {
    SignedInApp::SetUp();
    // The base SetUp() can skip or fail and still return here; going on would use an app that is
    // not signed in.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(signIn());
    showing.emplace(showDeleteAccountDialog(&window, *container));
    dialog = window.findChild<DeleteAccountDialog*>(QStringLiteral("deleteAccount.dialog"));
    ASSERT_NE(dialog, nullptr);
  }

  DeleteAccountForm& form() { return *dialog->form(); }

  void confirmWith(const QString& password) {
    form().passwordField()->setText(password);
    QTest::mouseClick(form().confirmButton(), Qt::LeftButton);
  }

  // Waits for the task first and looks at the pointer afterwards, so true means that the dialog
  // object is gone, not merely hidden. The task is moved out, so call this once per test.
  bool dialogClosed() {
    waitForTask(std::move(*showing), std::chrono::seconds(15));
    return dialog.isNull();
  }

  // Counts DELETE requests that reached the server, whether they were accepted or refused.
  std::size_t deletions() { return server().requests(QStringLiteral("DELETE"), kMePath).size(); }

  std::optional<QCoro::Task<>> showing;
  QPointer<DeleteAccountDialog> dialog;
};

TEST_F(DeleteAccountTest, TheRightPasswordDeletesTheAccountAndBlocksTheGate) {
  confirmWith(demoPassword);
  EXPECT_TRUE(dialogClosed());
  EXPECT_EQ(gate(), AppGate::blocked(BlockedReason::accountDeleted()));
  EXPECT_EQ(deletions(), 1u);
}

TEST_F(DeleteAccountTest, FailuresShowTheirBannerAndKeepTheAccount) {
  // Enter on the focused button and in the field deletes nothing.
  form().passwordField()->setText(demoPassword);
  form().confirmButton()->setFocus();
  QTest::keyClick(form().confirmButton(), Qt::Key_Return);
  // The keypad's Enter is a different key code from Return, so both are tried.
  QTest::keyClick(form().confirmButton(), Qt::Key_Enter, Qt::KeypadModifier);
  // Keys go to the inner editor, the widget that takes the typing, rather than to the field around
  // it.
  QTest::keyClick(form().passwordField()->editor(), Qt::Key_Return);
  EXPECT_FALSE(form().busy());
  EXPECT_EQ(deletions(), 0u);

  struct Case {
    const char* name;
    QString password;
    DeleteAccountProblem problem;
    // Whether the problem is shown in a banner; a missing password is reported without one.
    bool banner;
  };
  // Set for all three cases, yet the wrong password is still reported as such: the owner rule
  // shows up only once the password is right.
  updateDemoUser({{"lastActiveOwner", true}});
  const Case cases[] = {
      {"empty", QString(), DeleteAccountProblem::passwordRequired, false},
      {"wrong", QStringLiteral("not-the-password"), DeleteAccountProblem::wrongPassword, true},
      {"last owner", demoPassword, DeleteAccountProblem::lastOwner, true},
  };
  for (const Case& c : cases) {
    // The field still holds the right password from the Enter checks, so the empty case depends on
    // this call overwriting it.
    confirmWith(c.password);
    ASSERT_TRUE(processEventsUntil([&] { return !form().busy(); }, std::chrono::seconds(15))) << c.name;
    // Stops the test here, because the next line reads through the optional.
    ASSERT_TRUE(form().error().has_value()) << c.name;
    EXPECT_EQ(form().error()->problem, c.problem) << c.name;
    EXPECT_EQ(form().errorBanner()->findChild<TlBanner*>(QStringLiteral("deleteAccount.error")) != nullptr, c.banner)
        << c.name;
    // The password is cleared after each failure, even when it was the right one, as in the last
    // case.
    EXPECT_TRUE(form().passwordField()->text().isEmpty()) << c.name;
  }
  EXPECT_EQ(gate(), AppGate::signedIn());
  EXPECT_FALSE(dialog.isNull());
}

TEST_F(DeleteAccountTest, AnEndedSessionClosesTheDialogAndTheGateTakesOver) {
  revokeSessions();
  confirmWith(demoPassword);
  EXPECT_TRUE(dialogClosed());
  EXPECT_TRUE(std::holds_alternative<AppGateBlocked>(gate().variant())) << gate().toString().toStdString();
  // The gate is blocked here too, but for another reason: an ended session must not pass for a
  // deleted account.
  EXPECT_FALSE(gate() == AppGate::blocked(BlockedReason::accountDeleted()));
}

TEST_F(DeleteAccountTest, WhileBusyNothingClosesItAndAnAbortShowsAnError) {
  // Has to come before the click that sends the request; the form then stays busy while Escape,
  // the backdrop and Close are tried.
  delay(QStringLiteral("DELETE"), kMePath, 600);
  confirmWith(demoPassword);
  ASSERT_TRUE(form().busy());
  TlModalRoute* route = TlModalRoute::of(dialog);
  ASSERT_NE(route, nullptr);
  QTest::keyClick(route, Qt::Key_Escape);
  QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  EXPECT_FALSE(route->isClosed());

  replaceController();
  ASSERT_TRUE(processEventsUntil([&] { return !form().busy(); }, std::chrono::seconds(15)));
  ASSERT_TRUE(form().error().has_value());
  // The request's outcome is not known once the controller is replaced, so the form reports
  // neither a wrong password nor a deletion, and the dialog stays open.
  EXPECT_EQ(form().error()->problem, DeleteAccountProblem::unknown);
  EXPECT_FALSE(route->isClosed());
}

}  // namespace
}  // namespace talvio
