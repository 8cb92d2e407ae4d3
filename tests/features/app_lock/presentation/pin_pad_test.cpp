/*
 * Tests the PIN pad without an app lock behind it, together with the PIN message texts and the
 * digit buffer. The pad is told how many digits there are, not which: a key press calls back into
 * the fixture, which changes the buffer and hands the pad new parameters. Each key is thus handled
 * against the count left by the one before.
 */
#include "core/widgets/tl_tap_target.h"
#include "features/app_lock/presentation/pin_buffer.h"
#include "features/app_lock/presentation/pin_dots.h"
#include "features/app_lock/presentation/pin_pad.h"
#include "features/app_lock/presentation/pin_texts.h"
#include "l10n/app_localizations.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A pad driven the way the screens drive it: digits go into a buffer and the
// pad is rebuilt after each change.
class PinPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    rebuild();
    pad.resize(pad.sizeHint());
    pad.show();
    pad.setFocus();
  }

  // Has to run after each change to digits, enabled or biometric, since the pad knows only what
  // setParams last gave it. Both callbacks call it as their last step, because it replaces the
  // pad's callbacks while one of them is still running.
  void rebuild() {
    PinPad::Params p;
    p.entered = digits.size();
    p.onDigit = [this](const QString& d) {
      typed += d;
      digits.append(d.front());
      rebuild();
    };
    p.onDelete = [this] {
      ++deletes;
      digits.removeLast();
      rebuild();
    };
    p.enabled = enabled;
    p.biometric = biometric;
    pad.setParams(std::move(p));
  }

  TlTapTarget* key(const char* name) { return pad.keypad()->keyNamed(QString::fromLatin1(name)); }

  PinPad pad;
  PinBuffer digits;
  QString typed;
  int deletes = 0;
  bool enabled = true;
  std::optional<PinBiometricKey> biometric;
};

TEST_F(PinPadTest, KeysAndKeyboardTypeDigitsAndDeleteOnlyWhatIsThere) {
  QTest::mouseClick(key("pin.key.1"), Qt::LeftButton);
  QTest::keyClick(&pad, Qt::Key_7);
  // The keypad modifier only says where the key sits, so this 3 counts like one from the top row,
  // while Control+5 further down does not.
  QTest::keyClick(&pad, Qt::Key_3, Qt::KeypadModifier);
  EXPECT_EQ(typed, QStringLiteral("173"));
  EXPECT_EQ(pad.dots()->filled(), 3);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(pad.dots())->text(QAccessible::Name),
            AppLocalizations::english().pinDotsLabel(3));

  QTest::keyClick(&pad, Qt::Key_Backspace);
  QTest::mouseClick(key("pin.delete"), Qt::LeftButton);
  QTest::keyClick(&pad, Qt::Key_Backspace);
  // Three digits were typed and three removed, by keyboard and by key. The two tries that follow
  // must not reach onDelete, so the count stays at 3.
  EXPECT_EQ(deletes, 3);
  // Nothing left: the delete key is inert and Backspace does nothing.
  EXPECT_FALSE(key("pin.delete")->interactive());
  QTest::keyClick(&pad, Qt::Key_Backspace);
  QTest::mouseClick(key("pin.delete"), Qt::LeftButton);
  EXPECT_EQ(deletes, 3);
  // Letters and digits with a modifier are not PIN digits.
  QTest::keyClick(&pad, Qt::Key_A);
  QTest::keyClick(&pad, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(typed, QStringLiteral("173"));
}

TEST_F(PinPadTest, ADisabledPadTakesNoDigitsButTheBiometricKeyStillWorks) {
  int prompts = 0;
  enabled = false;
  // The true selects the wording for face unlock, which the accessible name below confirms.
  biometric = PinBiometricKey{true, [&] { ++prompts; }};
  rebuild();
  QTest::keyClick(&pad, Qt::Key_4);
  QTest::mouseClick(key("pin.key.4"), Qt::LeftButton);
  EXPECT_TRUE(typed.isEmpty());
  EXPECT_FALSE(key("pin.key.4")->interactive());
  ASSERT_TRUE(key("pin.biometric")->isVisible());
  QTest::mouseClick(key("pin.biometric"), Qt::LeftButton);
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(key("pin.biometric"))->text(QAccessible::Name),
            AppLocalizations::english().pinUnlockWithFace());
  // Without a biometric key its place stays empty.
  biometric.reset();
  rebuild();
  EXPECT_FALSE(key("pin.biometric")->isVisible());
}

TEST_F(PinPadTest, TheMessagesOfAWaitAndOfWrongPins) {
  const AppLocalizations& texts = AppLocalizations::english();
  using std::chrono::microseconds;
  EXPECT_EQ(pinWaitText(texts, std::chrono::seconds(30)),
            QStringLiteral("Too many wrong PINs. Try again in 30 seconds."));
  // Whole milliseconds, rounded up to seconds.
  EXPECT_EQ(pinWaitText(texts, std::chrono::milliseconds(29001)), texts.pinWait(30));
  // 29000999 µs is first cut to 29000 ms, which is exactly 29 s. Rounding up straight from
  // microseconds would give 30.
  EXPECT_EQ(pinWaitText(texts, microseconds(29000999)), texts.pinWait(29));
  // 1 µs is cut to 0 ms, yet the text says 1 second and not 0.
  EXPECT_EQ(pinWaitText(texts, microseconds(1)), QStringLiteral("Too many wrong PINs. Try again in 1 second."));
  // With 6 tries left the text gives no number; from 5 it warns of the sign-out.
  EXPECT_EQ(pinWrongText(texts, 6), QStringLiteral("Wrong PIN. Try again."));
  EXPECT_EQ(pinWrongText(texts, 5), QStringLiteral("Wrong PIN. 5 more wrong PINs sign this phone out."));
  EXPECT_EQ(pinTriesLeftText(texts, 0), QStringLiteral("Wrong PIN. One more wrong PIN signs this phone out."));
}

TEST(PinBufferTest, HoldsFourDigitsAndWipesThemWhenCleared) {
  PinBuffer a;
  // The buffer is full at four digits, so the 5 is dropped and does not push out an earlier digit.
  for (QChar c : QStringLiteral("12345")) a.append(c);
  EXPECT_TRUE(a.isFull());
  EXPECT_EQ(a.toPin(), QStringLiteral("1234"));
  PinBuffer b;
  // Moves the digits instead of copying them: the source ends up empty and can take a second entry
  // to compare with this one.
  b.takeFrom(a);
  EXPECT_TRUE(a.isEmpty());
  for (QChar c : QStringLiteral("1234")) a.append(c);
  EXPECT_TRUE(a.sameAs(b));
  // Now 1233 against 1234: equal in length and different only in the last digit.
  a.removeLast();
  a.append(QLatin1Char('3'));
  EXPECT_FALSE(a.sameAs(b));
  a.clear();
  EXPECT_EQ(a.toPin(), QString());

  QString pin = b.toPin();
  // toPin() gives out a string apart from the buffer, so it needs a wipe of its own, which also
  // leaves it empty.
  wipePin(pin);
  EXPECT_TRUE(pin.isEmpty());
}

}  // namespace
}  // namespace talvio
