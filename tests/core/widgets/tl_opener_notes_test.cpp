/*
 * Checks where notices raised from a dialog appear. withOpenerNotes wraps a dialog builder so that
 * the messenger found from the dialog forwards to the opener's messenger, and falls back to the
 * dialog itself once the opener is gone. The tests control lifetimes on purpose, destroying either
 * the dialog or the screen first, and then look at which widget holds the notice. The last one
 * covers the plain messenger's queue and timeout.
 */
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_opener_notes.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlOpenerNotesTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureUiKit(); }
};

// A minute is far longer than a test runs, so such a notice does not time out by itself.
SnackBar notice(const QString& text) { return {text, std::chrono::milliseconds(60000), QStringLiteral("note")}; }

// A dialog's content built through withOpenerNotes from `opener`.
QWidget* dialogFrom(const QWidget* opener) {
  // The wrapper returns another builder, which is called at once. The new widget has no parent, so
  // the caller must own it.
  return withOpenerNotes(opener, [] { return new QWidget; })();
}

TEST_F(TlOpenerNotesTest, NoticesFromADialogShowOnTheOpenerAndOutliveTheDialog) {
  QWidget screen;
  screen.resize(400, 300);
  auto* screenNotes = new SnackBarMessenger(&screen);
  // The opener is a child without a messenger of its own, so the lookup has to climb to the
  // screen's.
  auto* child = new QWidget(&screen);
  std::unique_ptr<QWidget> dialog(dialogFrom(child));
  auto* notes = qobject_cast<TlOpenerNotes*>(SnackBarMessenger::of(dialog.get()));
  ASSERT_NE(notes, nullptr);
  EXPECT_TRUE(notes->forward());
  auto* controller = SnackBarMessenger::of(dialog.get())->showSnackBar(notice(QStringLiteral("Could not block")));
  ASSERT_NE(screenNotes->currentView(), nullptr);
  EXPECT_EQ(screenNotes->currentView()->parentWidget(), &screen);
  EXPECT_EQ(screenNotes->current(), controller);
  // Floating 16 px above the bottom, 16 from the sides.
  EXPECT_EQ(screenNotes->currentView()->geometry().left(), 16);
  // QRect::bottom() is the last row inside the rectangle, which explains the extra 1: 300 - 16 - 1
  // = 283.
  EXPECT_EQ(screenNotes->currentView()->geometry().bottom(), 300 - 16 - 1);
  dialog.reset();
  // The notice view belongs to the screen, so deleting the dialog leaves it standing.
  EXPECT_NE(screenNotes->currentView(), nullptr);
  // Hiding through the screen closes it with the reason given.
  screenNotes->hideCurrentSnackBar();
  EXPECT_EQ(screenNotes->currentView(), nullptr);
}

TEST_F(TlOpenerNotesTest, WithTheOpenerGoneTheDialogShowsItsOwnNotices) {
  // Held by pointer so that the screen, together with its messenger, can be destroyed while the
  // dialog lives on.
  auto screen = std::make_unique<QWidget>();
  new SnackBarMessenger(screen.get());
  std::unique_ptr<QWidget> dialog(dialogFrom(screen.get()));
  screen.reset();
  auto* notes = qobject_cast<TlOpenerNotes*>(SnackBarMessenger::of(dialog.get()));
  ASSERT_NE(notes, nullptr);
  EXPECT_FALSE(notes->forward());
  notes->showSnackBar(notice(QStringLiteral("Saved")));
  ASSERT_NE(notes->currentView(), nullptr);
  EXPECT_EQ(notes->currentView()->parentWidget(), dialog.get());
  notes->removeCurrentSnackBar(SnackBarClosedReason::remove);
  EXPECT_EQ(notes->currentView(), nullptr);
}

TEST_F(TlOpenerNotesTest, ADialogFromADialogReachesTheScreenBeneathBoth) {
  QWidget screen;
  screen.resize(400, 300);
  auto* screenNotes = new SnackBarMessenger(&screen);
  std::unique_ptr<QWidget> first(dialogFrom(&screen));
  std::unique_ptr<QWidget> second(dialogFrom(first.get()));
  auto* notes = qobject_cast<TlOpenerNotes*>(SnackBarMessenger::of(second.get()));
  ASSERT_NE(notes, nullptr);
  // The chain is resolved to its end: the second dialog points at the screen's messenger and not
  // at the first dialog's forwarding one.
  EXPECT_EQ(notes->opener(), screenNotes);
  notes->showSnackBar(notice(QStringLiteral("Done")));
  EXPECT_NE(screenNotes->currentView(), nullptr);
}

// With no messenger to forward to, the builder adds none, and a lookup from the dialog finds
// nothing.
TEST_F(TlOpenerNotesTest, WithoutAMessengerTheBuilderIsUnchanged) {
  QWidget lonely;
  std::unique_ptr<QWidget> dialog(dialogFrom(&lonely));
  EXPECT_EQ(SnackBarMessenger::of(dialog.get()), nullptr);
}

TEST_F(TlOpenerNotesTest, NoticesQueueAndTimeOut) {
  QWidget screen;
  screen.resize(400, 300);
  // Declared after the screen, its parent, so it is destroyed first; in the other order the parent
  // would try to delete an object on the stack.
  SnackBarMessenger notes(&screen);
  auto* first = notes.showSnackBar({QStringLiteral("One"), std::chrono::milliseconds(20), {}});
  std::optional<SnackBarClosedReason> reason;
  // Connecting after the notice is shown is early enough, because its 20 ms timer cannot fire
  // until the event loop runs in the polling below.
  QObject::connect(first, &SnackBarController::closed, [&](SnackBarClosedReason r) { reason = r; });
  auto* second = notes.showSnackBar(notice(QStringLiteral("Two")));
  EXPECT_EQ(notes.current(), first);
  ASSERT_EVENTUALLY_EQ(notes.current(), second);
  EXPECT_EQ(reason, SnackBarClosedReason::timeout);
}

}  // namespace
}  // namespace talvio
