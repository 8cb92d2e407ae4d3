/*
 * Runs the modal dialogs from opening to result: a confirm dialog gives a bool, a framed dialog a
 * QVariant. Each test opens a dialog over the fixture's window, finds its parts by type or key
 * among the window's children, closes it by backdrop, key, button or route, and then reads the
 * task. Closing without a choice gives false or an invalid QVariant, while a value passed to the
 * route's close() comes out of the task.
 */
#include "core/utils/wait_for.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialog.h"
#include "core/widgets/tl_dialogs.h"
#include "core/widgets/tl_framed_dialog.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class TlDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // Set for each test, since the singleton keeps the mode that an earlier fixture left behind.
    FocusHighlight::instance().setKeyboardMode(true);
    // At 500 px a confirm dialog has 468 between its 16 px margins and is held at its limit of
    // 400, while a framed dialog has 452 between its 24 px margins.
    window_.resize(500, 600);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // Returns one match, or null once no modal is left. A test that opens a second dialog first
  // waits for null here.
  TlModalRoute* route() const { return window_.findChild<TlModalRoute*>(); }
  TlButton* button(const char* key) const { return window_.findChild<TlButton*>(QString::fromLatin1(key)); }

  QWidget window_;
};

TEST_F(TlDialogTest, BackdropDismissalIsFalseAndPaintsTheOverlay) {
  auto task = showTlConfirmDialog(&window_, QStringLiteral("Block Ana?"),
                                  QStringLiteral("She will not be able to message you."), QStringLiteral("Block"));
  ASSERT_NE(route(), nullptr);
  // The backdrop is announced as "Cancel" because clicking it has the same result as the cancel
  // button.
  EXPECT_EQ(route()->accessibleName(), QStringLiteral("Cancel"));
  auto* dialog = window_.findChild<TlDialog*>();
  ASSERT_NE(dialog, nullptr);
  // One-pane window: 16 px margins, at most 400 wide; the title names the alert.
  EXPECT_EQ(dialog->width(), 400);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name), QStringLiteral("Block Ana?"));
  const QImage shot = window_.grab().toImage();
  const auto& c = talvioLightColors();
  // The corner of the window is dimmed: the overlay over the window's background.
  EXPECT_NE(pixelAt(shot, 2, 2).rgb(), QColor(Qt::white).rgb());
  // 12 px in from the left edge and half-way down, the probe is clear of both the text and the
  // corners.
  EXPECT_TRUE(sameColor(pixelAt(shot, dialog->x() + 12, dialog->y() + dialog->height() / 2), c.surfaceRaised, 3));
  QTest::mouseClick(route(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(waitForTask(std::move(task), 2s));
}

TEST_F(TlDialogTest, CancelHasTheFocusSoEnterDeclines) {
  auto task = showTlConfirmDialog(&window_, QStringLiteral("Sign out?"), QStringLiteral("You can sign in again."),
                                  QStringLiteral("Sign out"), QStringLiteral("Stay"));
  auto* cancel = button("dialog.cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(*cancel->label(), QStringLiteral("Stay"));
  EXPECT_EQ(cancel->variant(), TlButtonVariant::secondary);
  EXPECT_EQ(button("dialog.confirm")->variant(), TlButtonVariant::primary);
  // The focus may arrive only after events have been processed, so it is polled.
  ASSERT_EVENTUALLY(cancel->hasFocus());
  // Cancel first, confirm at the end of the row.
  EXPECT_LT(cancel->mapTo(&window_, QPoint()).x(), button("dialog.confirm")->mapTo(&window_, QPoint()).x());
  // Sent to the focused widget and not to `cancel` directly, so the outcome depends on where the
  // dialog itself put the focus.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(waitForTask(std::move(task), 2s));
}

TEST_F(TlDialogTest, EnterConfirmsOnlyWhenNotDestructive) {
  {
    auto task = showTlConfirmDialog(&window_, QStringLiteral("Mute?"), QStringLiteral("Body"), QStringLiteral("Mute"));
    button("dialog.confirm")->setFocus();
    QTest::keyClick(button("dialog.confirm"), Qt::Key_Return);
    EXPECT_TRUE(waitForTask(std::move(task), 2s));
  }
  // Until the first route is gone, route() and button() could find parts of the closing dialog.
  ASSERT_EVENTUALLY_EQ(route(), nullptr);
  // The trailing `true` makes the dialog destructive, and the two keys replace `dialog.confirm`
  // and `dialog.cancel`.
  auto task =
      showTlKeyedConfirmDialog(&window_, QStringLiteral("Delete?"), QStringLiteral("Body"), QStringLiteral("Delete"),
                               QStringLiteral("block.confirm"), QStringLiteral("block.cancel"), true);
  auto* ok = button("block.confirm");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->variant(), TlButtonVariant::danger);
  EXPECT_EQ(*button("block.cancel")->label(), QStringLiteral("Cancel"));
  ok->setFocus();
  QTest::keyClick(ok, Qt::Key_Return);
  // Qt reports Return and the keypad's Enter as different keys, so both are tried. The route still
  // being open then shows that neither one confirmed or cancelled.
  QTest::keyClick(ok, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(route()->isClosed());
  // Space still activates it.
  QTest::keyClick(ok, Qt::Key_Space);
  EXPECT_TRUE(waitForTask(std::move(task), 2s));
}

TEST_F(TlDialogTest, ALongBodyScrollsWhileTheButtonsStay) {
  window_.resize(500, 300);
  QString body;
  for (int i = 0; i < 40; ++i) body += QStringLiteral("A long explanation of what happens next. ");
  auto task = showTlConfirmDialog(&window_, QStringLiteral("Title"), body, QStringLiteral("OK"));
  auto* dialog = window_.findChild<TlDialog*>();
  // 300 high window, 16 px margins: the card is 268 high.
  EXPECT_EQ(dialog->height(), 268);
  // The view is shorter than the page inside it, which means that the text scrolls.
  EXPECT_LT(dialog->textsView()->height(), dialog->textsView()->page()->height());
  // Of the 268 px, 48 are taken off first. The buttons may use half of the remaining 220, so at
  // most 110.
  EXPECT_LE(dialog->actionsView()->height(), (268 - 48) / 2);
  EXPECT_TRUE(button("dialog.confirm")->isVisible());
  // Closed with no value, which a confirm dialog reports as false.
  route()->close();
  EXPECT_FALSE(waitForTask(std::move(task), 2s));
}

TEST_F(TlDialogTest, FramedDialogFooterHeightAndTitle) {
  QVariant closedWith;
  auto task = showTlFramedDialog(&window_, [] {
    TlFramedDialog::Params params;
    params.title = QStringLiteral(
        "A very long title for a dialog that goes on and on and does not stop before "
        "it has filled more than two lines of the header");
    params.maxWidth = 420;
    params.height = 600;
    params.closeKey = QStringLiteral("members.close");
    auto* dialog = new TlFramedDialog(params, new QLabel(QStringLiteral("body")));
    // The route is looked up at the moment of the click. While this function is still building the
    // dialog, there is no route around it yet.
    dialog->closeButton()->setOnPressed([dialog] { TlModalRoute::of(dialog)->close(QStringLiteral("closed")); });
    return dialog;
  });
  auto* dialog = window_.findChild<TlFramedDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->footer(), nullptr);
  // 600 asked, 552 available (24 px margins in a 600 px window).
  EXPECT_EQ(dialog->height(), 552);
  EXPECT_EQ(dialog->width(), 420);
  // Laid out at the label's current width, the title stops at two lines, and exceededMaxLines()
  // tells that text was cut off.
  EXPECT_EQ(dialog->titleText()->block(dialog->titleText()->width()).lineCount(), 2);
  EXPECT_TRUE(dialog->titleText()->block(dialog->titleText()->width()).exceededMaxLines());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog)->role(), QAccessible::Dialog);
  QTest::mouseClick(button("members.close"), Qt::LeftButton);
  EXPECT_EQ(waitForTask(std::move(task), 2s).toString(), QStringLiteral("closed"));
}

TEST_F(TlDialogTest, FramedDialogWithActionsHasAFooterAndShrinksToContent) {
  auto task = showTlFramedDialog(&window_, [] {
    TlFramedDialog::Params params;
    params.title = QStringLiteral("Report");
    // 460 is more than the 452 available, so here the window sets the width; with 420 in the test
    // above it was the limit.
    params.maxWidth = 460;
    auto* body = new QWidget;
    body->setFixedHeight(100);
    return new TlFramedDialog(params, body, {new TlButton(QStringLiteral("Send"), [] {})});
  });
  auto* dialog = window_.findChild<TlFramedDialog*>();
  ASSERT_NE(dialog->footer(), nullptr);
  EXPECT_EQ(dialog->width(), 452);  // 500 - 2 × 24
  // No height was asked for, so the 100 px body, the header and the footer decide it, far below
  // the 552 the window would allow.
  EXPECT_LT(dialog->height(), 300);
  // focusWidget() may be null, and the key then goes to the dialog itself.
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
  EXPECT_FALSE(waitForTask(std::move(task), 2s).isValid());
}

}  // namespace
}  // namespace talvio
