/*
 * Exercises a message composer in a real, active window: typing, sending, the trailing button's
 * modes, recording, limits, banner, notice and theme. The composer edits a text document owned by
 * the fixture, so tests check both the widget and the document. What it can do follows from the
 * values and callbacks it is given: with no send callback nothing can be sent, whatever the text.
 * Geometry that settles later is awaited with the eventually macros, while state that has to
 * change at once is checked directly. Pixels are read from a grab of the whole window, with points
 * mapped into it.
 */
#include "core/domain/text_length_limit_formatter.h"
#include "core/theme/desktop_appearance.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_composer.h"
#include "core/widgets/tl_composer_banner.h"
#include "core/widgets/tl_composer_field.h"
#include "core/widgets/tl_composer_recording_bar.h"
#include "core/widgets/tl_composer_trailing_button.h"
#include "core/widgets/tl_text.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlComposerTest : public ::testing::Test {
 protected:
  // Showing and activating the window comes before setting focus, because the tests type into the
  // editor and check focus and rings. If activation fails, the fatal assertion in SetUp keeps the
  // test body from running.
  void SetUp() override {
    ensureUiKit();
    FocusHighlight::instance().setKeyboardMode(false);
    composer_ = new TlComposer(&document_);
    composer_->setObjectName(QStringLiteral("chat.composer"));
    composer_->setSendOnEnter(true);
    auto* column = new QVBoxLayout(&window_);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height above, so the composer keeps to the bottom and its field
    // can grow without the window being resized.
    column->addStretch(1);
    // Adding it to the layout makes the window its parent, so the window deletes it.
    column->addWidget(composer_);
    window_.resize(480, 320);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    editor()->setFocus();
  }

  QTextEdit* editor() const { return composer_->editor(); }
  TlComposer::TrailingButton* trailing() const { return composer_->trailingButton(); }
  // Where `widget`'s point lies in the window.
  QPoint at(QWidget* widget, QPoint point) const { return widget->mapTo(&window_, point); }
  void press(int key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(editor(), Qt::Key(key), modifiers); }

  // Must stay above window_: members are destroyed in reverse order, so the window and the
  // composer inside it go first, while the document they show still exists.
  QTextDocument document_;
  QWidget window_;
  TlComposer* composer_ = nullptr;
  int sent_ = 0;
};

TEST_F(TlComposerTest, KeysAndTheLookOfAnEmptyComposer) {
  EXPECT_EQ(editor()->objectName(), QStringLiteral("chat.composer.field"));
  EXPECT_EQ(trailing()->objectName(), QStringLiteral("chat.composer.send"));
  EXPECT_EQ(static_cast<TlComposer::Editor*>(editor())->hint(), QStringLiteral("Message"));
  // One line: the field box is 44 high, the editor 42.
  EXPECT_EQ(editor()->height(), 42);
  const auto& c = talvioLightColors();
  const QImage shot = window_.grab().toImage();
  const QPoint top = composer_->mapTo(&window_, QPoint(200, 0));
  // The bar's first pixel row is its border; four pixels further down is the plain surface.
  EXPECT_TRUE(sameColor(pixelAt(shot, top.x(), top.y()), c.border, 3));
  EXPECT_TRUE(sameColor(pixelAt(shot, top.x(), top.y() + 4), c.surface, 3));
  // Nothing can be sent: an outlined disc, not the brand fill.
  const QPoint disc = at(trailing(), QPoint(22, 22));
  // The button's centre is (22, 22); 14 px to its right is still on the disc but away from the
  // middle, where the icon is. The same point is sampled again once sending is possible.
  EXPECT_FALSE(sameColor(pixelAt(shot, disc.x() + 14, disc.y()), c.brand600, 40));
  EXPECT_TRUE(sameColor(pixelAt(shot, at(trailing(), QPoint(0, 22)).x(), disc.y()), c.borderStrong, 60));
  // The field is outlined in `border-strong` and rings in `focus` while the editor has focus, after a click too.
  auto* field = editor()->parentWidget();
  const QPoint fieldLeft = at(field, QPoint(0, field->height() / 2));
  EXPECT_TRUE(sameColor(pixelAt(shot, fieldLeft.x(), fieldLeft.y()), c.borderStrong, 30));
  // Keyboard mode is off here, so this ring follows the editor's focus alone, unlike the ring of a
  // button.
  EXPECT_TRUE(composer_->fieldRing()->isShown());
  EXPECT_TRUE(sameColor(pixelAt(shot, fieldLeft.x() - 3, fieldLeft.y()), c.focus, 30));

  // The callback makes the button live, not the typed letter; the letter is there to bring the
  // caret into its visible phase.
  composer_->setOnSend([this] { ++sent_; });
  QTest::keyClicks(editor(), QStringLiteral("a"));
  const QImage sendable = window_.grab().toImage();
  EXPECT_TRUE(sameColor(pixelAt(sendable, disc.x() + 14, disc.y()), c.brand600, 3));
  // The caret is 2 px of `brand-600`, shown right after typing.
  const QRect caret = editor()->cursorRect();
  // cursorRect() is in viewport coordinates, so the point is mapped from the viewport and not from
  // the editor's frame.
  const QPoint caretAt = editor()->viewport()->mapTo(&window_, QPoint(caret.left(), caret.center().y()));
  EXPECT_TRUE(sameColor(pixelAt(sendable, caretAt.x(), caretAt.y()), c.brand600, 3));
  EXPECT_TRUE(sameColor(pixelAt(sendable, caretAt.x() + 1, caretAt.y()), c.brand600, 3));
}

TEST_F(TlComposerTest, TheTrailingModeFollowsTheValues) {
  struct Case {
    bool onSend, onRecord, hold, recording;
    TrailingMode mode;
    const char* key;
    bool enabled;
  };
  // Read from the top: with nothing set the button is a disabled send; send wins over record and
  // hold; either a record callback or a hold alone gives record; and a running recording wins over
  // everything else.
  for (const auto& c : {Case{false, false, false, false, TrailingMode::send, "chat.composer.send", false},
                        Case{true, true, true, false, TrailingMode::send, "chat.composer.send", true},
                        Case{false, true, false, false, TrailingMode::record, "chat.composer.record", true},
                        Case{false, false, true, false, TrailingMode::record, "chat.composer.record", true},
                        Case{true, true, true, true, TrailingMode::sendVoice, "chat.composer.sendVoice", true}}) {
    SCOPED_TRACE(c.key);
    composer_->setOnSend(c.onSend ? std::function<void()>([] {}) : nullptr);
    composer_->setOnRecord(c.onRecord ? std::function<void()>([] {}) : nullptr);
    // An empty hold still counts: its presence selects the record mode, not the callbacks in it.
    composer_->setHold(c.hold ? std::optional<TlComposerHold>(TlComposerHold{}) : std::nullopt);
    // The first callback discards the recording, the second sends it.
    composer_->setRecording(
        c.recording ? std::optional<TlComposerRecording>(TlComposerRecording{
                          QStringLiteral("0:03"), QStringLiteral("Recording…"), QStringLiteral("Discard recording"),
                          QStringLiteral("Send voice message"), [] {}, [] {}, false})
                    : std::nullopt);
    EXPECT_EQ(composer_->trailingMode(), c.mode);
    EXPECT_EQ(trailing()->objectName(), QString::fromLatin1(c.key));
    EXPECT_EQ(trailing()->interactive(), c.enabled);
    // The composer and its button are both asked for the mode, as the two must not drift apart.
    EXPECT_EQ(trailing()->mode(), c.mode);
  }
}

TEST_F(TlComposerTest, EnterSendsShiftEnterBreaksTheLineAndAnUnsendableEnterIsSwallowed) {
  QTest::keyClicks(editor(), QStringLiteral("hi"));
  // Nothing to send: Enter does nothing and adds no line.
  press(Qt::Key_Return);
  EXPECT_EQ(document_.toPlainText(), QStringLiteral("hi"));
  composer_->setOnSend([this] { ++sent_; });
  press(Qt::Key_Return);
  // Keypad Enter and Ctrl+Enter send like plain Return, giving 3 sends, and none of them may leave
  // a line break in the text.
  press(Qt::Key_Enter, Qt::KeypadModifier);
  press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(sent_, 3);
  EXPECT_EQ(document_.toPlainText(), QStringLiteral("hi"));
  // A click on the send button sends and leaves the focus in the field.
  QTest::mouseClick(trailing(), Qt::LeftButton, {}, QPoint(22, 22));
  EXPECT_EQ(sent_, 4);
  // Focus has to stay in the field after the click, so that the user can go on typing.
  EXPECT_TRUE(editor()->hasFocus());
  press(Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(editor(), QStringLiteral("there"));
  EXPECT_EQ(sent_, 4);
  EXPECT_EQ(document_.toPlainText(), QStringLiteral("hi\nthere"));
  // toPlainText() shows a soft line separator as a newline too, so the block count is what proves
  // that Shift+Enter starts a real new block.
  EXPECT_EQ(document_.blockCount(), 2);
  // Without sendOnEnter, Enter is the field's own: a new line.
  composer_->setSendOnEnter(false);
  press(Qt::Key_Return);
  EXPECT_EQ(sent_, 4);
  EXPECT_EQ(document_.blockCount(), 3);
}

TEST_F(TlComposerTest, TabReachesTheSendButtonWhichShowsItsRingAndSendsWithSpace) {
  composer_->setOnSend([this] { ++sent_; });
  // Tab must leave the field instead of inserting a tab character. It also turns on keyboard mode,
  // which is why the button's ring shows.
  QTest::keyClick(editor(), Qt::Key_Tab);
  EXPECT_TRUE(trailing()->hasFocus());
  EXPECT_TRUE(trailing()->focusRing()->isShown());
  QTest::keyClick(trailing(), Qt::Key_Space);
  EXPECT_EQ(sent_, 1);
  // Without anything to send the button is out of the Tab order.
  composer_->setOnSend(nullptr);
  // Removing the callback while the button is focused must also take the focus away, or keys would
  // go to a button that can do nothing.
  EXPECT_FALSE(trailing()->hasFocus());
  EXPECT_EQ(trailing()->focusPolicy(), Qt::NoFocus);
}

TEST_F(TlComposerTest, EnterWhileAnInputMethodComposesGoesToTheField) {
  composer_->setOnSend([this] { ++sent_; });
  std::vector<bool> composingSeen;
  // The hook records the flag and returns ignored, so the key carries on down the normal path.
  composer_->setOnKey([&](const QKeyEvent&, bool composing) {
    composingSeen.push_back(composing);
    return KeyEventResult::ignored;
  });
  // Preedit text is still held by the input method and is not yet part of the document.
  QInputMethodEvent preedit(QStringLiteral("ni"), {});
  QApplication::sendEvent(editor(), &preedit);
  EXPECT_TRUE(composer_->composing());
  press(Qt::Key_Return);
  // During composition Enter belongs to the input method, typically to accept a candidate, so
  // sending here would cut a word off halfway.
  EXPECT_EQ(sent_, 0);
  ASSERT_FALSE(composingSeen.empty());
  EXPECT_TRUE(composingSeen.front());
  // An event with a commit string and no preedit text ends the composition and puts the text into
  // the document.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你"));
  QApplication::sendEvent(editor(), &commit);
  EXPECT_FALSE(composer_->composing());
  // Checks for containment, not equality, because the Enter pressed during composition went on to
  // the field and its effect there is not pinned.
  EXPECT_TRUE(document_.toPlainText().contains(QStringLiteral("你")));
  const int before = sent_;
  press(Qt::Key_Return);
  EXPECT_EQ(sent_, before + 1);
}

TEST_F(TlComposerTest, TheKeyHookSeesKeysFirstAndHandledStopsThem) {
  composer_->setOnSend([this] { ++sent_; });
  bool pickerOpen = true;
  std::vector<std::pair<QEvent::Type, int>> seen;
  // Stands in for an open suggestion list: Enter and Tab pick, the arrows and Escape steer, and
  // other keys are ignored so that letters still reach the field. Releases are noted but not
  // claimed.
  composer_->setOnKey([&](const QKeyEvent& event, bool composing) {
    seen.emplace_back(event.type(), event.key());
    if (event.type() == QEvent::KeyRelease || !pickerOpen) return KeyEventResult::ignored;
    const bool pick =
        (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter || event.key() == Qt::Key_Tab) && !composing;
    const bool move = event.key() == Qt::Key_Up || event.key() == Qt::Key_Down || event.key() == Qt::Key_Escape;
    return pick || move ? KeyEventResult::handled : KeyEventResult::ignored;
  });
  QTest::keyClicks(editor(), QStringLiteral("@an"));
  press(Qt::Key_Return);
  press(Qt::Key_Tab);
  // Return would have sent and Tab would have moved the focus; handled stops both before the
  // composer acts.
  EXPECT_EQ(sent_, 0);
  EXPECT_EQ(document_.toPlainText(), QStringLiteral("@an"));
  EXPECT_TRUE(editor()->hasFocus());
  // Releases reach the hook too.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
                          [](const auto& e) { return e.first == QEvent::KeyRelease && e.second == Qt::Key_Return; }));
  // With the list closed the same hook ignores Return, and it sends again.
  pickerOpen = false;
  press(Qt::Key_Return);
  EXPECT_EQ(sent_, 1);
}

TEST_F(TlComposerTest, TheLimitFormatterCutsTypingAndPastingAndTheCounterShowsTheLimit) {
  composer_->setInputFormatters({std::make_shared<TextLengthLimitFormatter>(10)});
  QTest::keyClicks(editor(), QStringLiteral("abcdefghijkl"));
  // Twelve letters typed against a limit of 10: the last two are dropped.
  EXPECT_EQ(document_.toPlainText(), QStringLiteral("abcdefghij"));
  editor()->selectAll();
  // Typing over the full selection replaces it, so a text already at the limit can still be
  // overwritten.
  QTest::keyClicks(editor(), QStringLiteral("12345"));
  QTextCursor cursor = editor()->textCursor();
  cursor.setPosition(2);
  editor()->setTextCursor(cursor);
  // The text is 5 long with the cursor after "12", which leaves room for 5 of the 8 pasted
  // characters: 2 + 5 + 3 = 10. The cursor ends at 2 + 5 = 7.
  QApplication::clipboard()->setText(QStringLiteral("xxxxxxxx"));
  editor()->paste();
  // The old text stays; only the insertion is cut, and the cursor follows it.
  EXPECT_EQ(document_.toPlainText(), QStringLiteral("12xxxxx345"));
  EXPECT_EQ(editor()->textCursor().position(), 7);
  // One undo takes the cut paste back whole.
  editor()->undo();
  EXPECT_EQ(document_.toPlainText(), QStringLiteral("12345"));

  composer_->setFooterHint(QStringLiteral("Enter to send · Shift + Enter for a new line"));
  // The composer does not work out the counter's text; the caller supplies the wording.
  composer_->setCounter(QStringLiteral("3 characters left"));
  auto* counter = composer_->findChild<TlText*>(QStringLiteral("chat.composer.counter"));
  ASSERT_NE(counter, nullptr);
  EXPECT_TRUE(counter->isVisible());
  EXPECT_EQ(counter->colorRole(), ColorRole::inkMuted);
  EXPECT_FALSE(counter->isLiveRegion());
  // Hint and counter share the row, the counter at the end.
  const QRect counterBox(counter->mapTo(composer_, QPoint()), counter->size());
  // QRect::right() is the last pixel inside, hence the + 1; the end padding is 16.
  EXPECT_EQ(counterBox.right() + 1, composer_->width() - 16);
  composer_->setCounter(QStringLiteral("Limit of 4,096 characters reached"));
  // Colour and live region follow this flag, not the wording. As a live region, the limit message
  // can be announced without having focus, which the ordinary countdown is not.
  composer_->setCounterAtLimit(true);
  EXPECT_EQ(counter->colorRole(), ColorRole::danger);
  EXPECT_TRUE(counter->isLiveRegion());
  const QImage shot = window_.grab().toImage();
  bool danger = false;
  const QPoint origin = counter->mapTo(&window_, QPoint());
  // Looks for one pixel in the danger colour anywhere in the counter, since the exact place of the
  // glyphs depends on the font.
  for (int y = 0; y < counter->height() && !danger; ++y) {
    for (int x = 0; x < counter->width() && !danger; ++x) {
      danger = sameColor(pixelAt(shot, origin.x() + x, origin.y() + y), talvioLightColors().danger, 30);
    }
  }
  EXPECT_TRUE(danger);
}

TEST_F(TlComposerTest, TheFieldGrowsToFiveLinesThenScrolls) {
  document_.setPlainText(QStringLiteral("1\n2\n3"));
  // Each line adds 24 px to a fixed 18: one line gives 42, three give 90. The height follows the
  // document a little later, so it is awaited.
  ASSERT_EVENTUALLY_EQ(editor()->height(), 3 * 24 + 18);
  EXPECT_EQ(editor()->verticalScrollBar()->maximum(), 0);
  document_.setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
  // Growth stops at five lines, 5 × 24 + 18 = 138, although the text has eight.
  ASSERT_EVENTUALLY_EQ(editor()->height(), 5 * 24 + 18);
  // The three lines past the fifth are reached by scrolling.
  EXPECT_GE(editor()->verticalScrollBar()->maximum(), 3 * 24);
}

TEST_F(TlComposerTest, FieldButtonsShowWhenTheyHaveActions) {
  auto* stickers = composer_->findChild<TlComposer::FieldButton*>(QStringLiteral("chat.composer.stickers"));
  auto* attach = composer_->findChild<TlComposer::FieldButton*>(QStringLiteral("chat.composer.attach"));
  ASSERT_NE(stickers, nullptr);
  ASSERT_NE(attach, nullptr);
  // Both buttons exist from the start and are merely hidden, so they can be found before they have
  // an action.
  EXPECT_FALSE(stickers->isVisible());
  EXPECT_FALSE(attach->isVisible());
  int stickerTaps = 0;
  QRect attachedAt;
  composer_->setOnStickers([&] { ++stickerTaps; });
  composer_->setOnAttach([&](QRect rect) { attachedAt = rect; });
  composer_->setStickersOpen(true);
  // Waits for the layout as well as for visibility, because the clicks below aim at points inside
  // a 44 px wide button.
  ASSERT_EVENTUALLY(attach->isVisible() && attach->width() == 44);
  EXPECT_EQ(stickers->accessibleLabel(), QStringLiteral("Stickers"));
  // Stickers is a toggle that mirrors setStickersOpen, while attach is a plain button and must not
  // be announced as checkable.
  EXPECT_TRUE(stickers->accessibleState().checked);
  EXPECT_TRUE(stickers->active());
  EXPECT_FALSE(attach->accessibleState().checkable);
  QTest::mouseClick(stickers, Qt::LeftButton, {}, QPoint(22, 21));
  EXPECT_EQ(stickerTaps, 1);
  QTest::mouseClick(attach, Qt::LeftButton, {}, QPoint(22, 21));
  // The attach callback gets the button's own rectangle in window coordinates, so that a menu can
  // be anchored to it.
  EXPECT_EQ(attachedAt, QRect(attach->mapTo(&window_, QPoint()), QSize(44, 42)));
}

TEST_F(TlComposerTest, HoldStartsAfterAPressMovesAndEndsAcrossTheSwitchToRecording) {
  std::vector<QString> calls;
  double lastMove = 0;
  // The callbacks come in the order start, move, end, cancel; each notes its name so that the
  // sequence can be checked.
  TlComposerHold hold{[&] { calls.push_back(QStringLiteral("start")); },
                      [&](double dx) {
                        lastMove = dx;
                        calls.push_back(QStringLiteral("move"));
                      },
                      [&] { calls.push_back(QStringLiteral("end")); },
                      [&] { calls.push_back(QStringLiteral("cancel")); }};
  composer_->setHold(hold);
  ASSERT_EQ(composer_->trailingMode(), TrailingMode::record);
  ASSERT_TRUE(trailing()->interactive());
  // A short tap without onRecord runs nothing.
  QTest::mouseClick(trailing(), Qt::LeftButton, {}, QPoint(22, 22));
  // The click is released before the hold delay has passed, so not even start may run.
  EXPECT_TRUE(calls.empty());

  QTest::mousePress(trailing(), Qt::LeftButton, {}, QPoint(22, 22));
  // Start comes a while after the press and without further input, so the test waits for it with
  // the button still down.
  ASSERT_EVENTUALLY_EQ(calls.size(), std::size_t(1));
  EXPECT_EQ(calls.front(), QStringLiteral("start"));
  // The chat composer starts recording: the button becomes sendVoice and the hold goes on.
  composer_->setRecording(TlComposerRecording{QStringLiteral("0:00"), QStringLiteral("Recording…"),
                                              QStringLiteral("Discard recording"), QStringLiteral("Send voice message"),
                                              [] {}, [&] { calls.push_back(QStringLiteral("tap send")); }, false});
  EXPECT_EQ(trailing()->objectName(), QStringLiteral("chat.composer.sendVoice"));
  QTest::mouseMove(trailing(), QPoint(-100, 22));
  // The offset is measured from the press point, not from the button's edge: -100 - 22 = -122.
  EXPECT_EQ(lastMove, -122);
  QTest::mouseRelease(trailing(), Qt::LeftButton, {}, QPoint(-100, 22));
  EXPECT_EQ(calls.back(), QStringLiteral("end"));
  // The button is now in sendVoice mode, where a click would send. The release that ends a hold
  // must not count as such a click as well.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), QStringLiteral("tap send")), 0);
  EXPECT_FALSE(trailing()->holding());
}

TEST_F(TlComposerTest, RecordingReplacesTheFieldAndHidesTheFooter) {
  composer_->setFooterHint(QStringLiteral("Enter to send · Shift + Enter for a new line"));
  int discarded = 0;
  TlComposerRecording recording{QStringLiteral("0:07"),
                                QStringLiteral("Recording…"),
                                QStringLiteral("Discard recording"),
                                QStringLiteral("Send voice message"),
                                [&] { ++discarded; },
                                [] {},
                                false};
  composer_->setRecording(recording);
  EXPECT_FALSE(editor()->isVisible());
  auto* pill = composer_->findChild<QWidget*>(QStringLiteral("chat.composer.recording"));
  ASSERT_NE(pill, nullptr);
  ASSERT_EVENTUALLY(pill->isVisible());
  EXPECT_GE(pill->height(), 44);
  auto* time = composer_->findChild<TlText*>(QStringLiteral("chat.composer.recordingTime"));
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->text(), QStringLiteral("0:07"));
  EXPECT_NE(composer_->findChild<QWidget*>(QStringLiteral("chat.composer.recordingDot")), nullptr);
  auto* hint = composer_->findChild<TlText*>(QStringLiteral("chat.composer.counter"));
  ASSERT_NE(hint, nullptr);
  // The counter is looked up to reach its parent, the footer row, which has to be hidden as a
  // whole while recording.
  EXPECT_FALSE(hint->parentWidget()->isVisible());

  auto* discard = composer_->findChild<KitWidget*>(QStringLiteral("chat.composer.discardVoice"));
  ASSERT_NE(discard, nullptr);
  EXPECT_EQ(discard->accessibleLabel(), QStringLiteral("Discard recording"));
  const auto& c = talvioLightColors();
  // A point near the left edge of the button, clear of the icon in its middle. It is sampled
  // before and after, so the tint can be put down to overDiscard alone.
  const QPoint inside = at(discard, QPoint(8, 22));
  EXPECT_FALSE(sameColor(pixelAt(window_.grab().toImage(), inside.x(), inside.y()), c.danger100, 3));
  recording.overDiscard = true;
  // The composer shows what it is given; the caller passes the recording again to change its look.
  composer_->setRecording(recording);
  EXPECT_TRUE(sameColor(pixelAt(window_.grab().toImage(), inside.x(), inside.y()), c.danger100, 3));
  QTest::mouseClick(discard, Qt::LeftButton, {}, QPoint(22, 22));
  EXPECT_EQ(discarded, 1);
}

TEST_F(TlComposerTest, BannerAndNotice) {
  int dismissed = 0;
  // The banner is created without a parent; setBanner() puts it into the composer.
  composer_->setBanner(new TlComposerBanner(
      QStringLiteral("arrow-back-up"), QStringLiteral("Reply to Ana"), QStringLiteral("<b>See you</b> at noon"),
      QStringLiteral("Cancel reply"), [&] { ++dismissed; }, QStringLiteral("chat.composer.cancelReply")));
  composer_->banner()->setObjectName(QStringLiteral("chat.composer.replyBanner"));
  composer_->setNotice(QStringLiteral("You can't send messages to this chat."));
  auto* notice = composer_->findChild<KitWidget*>(QStringLiteral("chat.composer.notice"));
  ASSERT_NE(notice, nullptr);
  ASSERT_EVENTUALLY(notice->isVisible());
  EXPECT_TRUE(notice->isLiveRegion());
  // Outside text is shown as it is, never as markup.
  EXPECT_EQ(composer_->banner()->subtitle()->text(), QStringLiteral("<b>See you</b> at noon"));
  auto* close = composer_->findChild<TlButton*>(QStringLiteral("chat.composer.cancelReply"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->accessibleLabel(), QStringLiteral("Cancel reply"));
  EXPECT_EQ(close->variant(), TlButtonVariant::plain);
  // Notice above the banner above the field.
  ASSERT_EVENTUALLY(close->isVisible());
  // The notice is nested, so its position is mapped into the composer before the two are compared.
  EXPECT_LT(notice->mapTo(composer_, QPoint()).y(), composer_->banner()->y());
  EXPECT_LT(composer_->banner()->y(), editor()->mapTo(composer_, QPoint()).y());
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  EXPECT_EQ(dismissed, 1);
  composer_->setBanner(nullptr);
  composer_->setNotice(std::nullopt);
  // The banner must be out of the widget tree as soon as setBanner(nullptr) returns, so the banner
  // and its close button are not touched after that. The notice differs: its widget stays and is
  // hidden, which is why its pointer is still used.
  EXPECT_EQ(composer_->findChild<TlComposerBanner*>(), nullptr);
  EXPECT_FALSE(notice->isVisible());
}

TEST_F(TlComposerTest, PressFeedbackAndTheRecordingDotFollowTheMotionSetting) {
  composer_->setOnSend([] {});
  // The dot belongs to the recording bar, so a recording is set before it is looked up.
  composer_->setRecording(TlComposerRecording{QStringLiteral("0:01"), QStringLiteral("Recording…"),
                                              QStringLiteral("Discard recording"), QStringLiteral("Send voice message"),
                                              [] {}, [] {}, false});
  auto* dot = composer_->findChild<TlComposer::RecordingDot*>(QStringLiteral("chat.composer.recordingDot"));
  ASSERT_NE(dot, nullptr);
  ASSERT_NE(trailing()->findChild<QWidget*>(QStringLiteral("chat.composer.trailingScale")), nullptr);
  EXPECT_EQ(trailing()->accessibleLabel(), QStringLiteral("Send voice message"));

  // The setting is shared by the whole process; the old value is remembered here and put back at
  // the end.
  const bool reducedBefore = DesktopAppearance::instance().reducedMotion();
  DesktopAppearance::instance().setReducedMotion(true);
  EXPECT_FALSE(dot->moving());
  EXPECT_EQ(dot->opacity(), 1.0);
  QTest::mousePress(trailing(), Qt::LeftButton, {}, QPoint(22, 22));
  // With reduced motion a press must not shrink the button at all, and the dot stays still at full
  // opacity.
  EXPECT_EQ(trailing()->scale(), 1.0);
  QTest::mouseRelease(trailing(), Qt::LeftButton, {}, QPoint(22, 22));

  DesktopAppearance::instance().setReducedMotion(false);
  // Both changes of the setting reach a dot that already exists, with no need to set the recording
  // again.
  EXPECT_TRUE(dot->moving());
  QTest::mousePress(trailing(), Qt::LeftButton, {}, QPoint(22, 22));
  // This fixture has no fake clock, so the scaling runs in real time and its end value is awaited
  // in both directions.
  ASSERT_EVENTUALLY_EQ(trailing()->scale(), TlComposer::TrailingButton::pressedScale);
  QTest::mouseRelease(trailing(), Qt::LeftButton, {}, QPoint(22, 22));
  ASSERT_EVENTUALLY_EQ(trailing()->scale(), 1.0);
  DesktopAppearance::instance().setReducedMotion(reducedBefore);
}

TEST_F(TlComposerTest, DarkThemeColoursTheBar) {
  // The theme is installed after the composer was built and shown, so existing widgets must take
  // on the new colours.
  ThemeScope::install(&window_, talvioDarkTheme());
  composer_->setOnSend([] {});
  const auto& d = talvioDarkColors();
  const QImage shot = window_.grab().toImage();
  const QPoint top = composer_->mapTo(&window_, QPoint(200, 0));
  EXPECT_TRUE(sameColor(pixelAt(shot, top.x(), top.y() + 4), d.surface, 3));
  // Point (36, 22) is the spot the empty composer test uses, 14 px right of the disc's centre and
  // clear of the icon.
  const QPoint disc = at(trailing(), QPoint(36, 22));
  EXPECT_TRUE(sameColor(pixelAt(shot, disc.x(), disc.y()), d.brand600, 3));
}

}  // namespace
}  // namespace talvio
