/*
 * Checks the choice of a mute duration from opening it to the value its task delivers. One call
 * picks the form by window width: a bottom sheet at 500 px, which finishes on the first tap, and a
 * dialog at 1000 px, which keeps a selection until it is confirmed. Both live inside the fixture's
 * window and are found there by object name. A task finishes through waitForTask, with nullopt
 * standing for a dismissal.
 */
#include "core/utils/wait_for.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/mute_duration.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_modal_route.h"
#include "core/widgets/tl_mute_choice.h"
#include "core/widgets/tl_mute_dialog.h"
#include "core/widgets/tl_mute_option.h"
#include "core/widgets/tl_mute_sheet.h"
#include "l10n/app_localizations.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

using namespace std::chrono_literals;

class TlMuteChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    // This shared mode is switched on for these tests, so code that needs pointer mode has to set
    // it again for itself.
    FocusHighlight::instance().setKeyboardMode(true);
  }

  // Waits until the window is active, because a widget gains focus only in an active window and
  // one test checks where focus lands. It returns void because a fatal gtest assertion requires
  // that.
  void open(int width) {
    window_.resize(width, 700);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  // Finds an option by its duration key, so it works just while a sheet or dialog is open and
  // gives null otherwise.
  MuteOption* option(MuteDuration value) const { return window_.findChild<MuteOption*>(MuteDurations::key(value)); }
  template <typename T = TlButton>
  T* find(const char* key) const {
    return window_.findChild<T*>(QString::fromLatin1(key));
  }

  QWidget window_;
};

TEST_F(TlMuteChoiceTest, DurationsHaveLengthsLabelsAndKeys) {
  struct Row {
    MuteDuration value;
    std::optional<std::chrono::seconds> length;
    const char* label;
    const char* key;
  };
  // Forever has no length at all, shown as nullopt, so callers must not treat it as a number of
  // seconds.
  for (const auto& row :
       {Row{MuteDuration::oneHour, 1h, "For 1 hour", "muteSheet.option.oneHour"},
        Row{MuteDuration::eightHours, 8h, "For 8 hours", "muteSheet.option.eightHours"},
        Row{MuteDuration::twoDays, 48h, "For 2 days", "muteSheet.option.twoDays"},
        Row{MuteDuration::forever, std::nullopt, "Until I turn it back on", "muteSheet.option.forever"}}) {
    EXPECT_EQ(MuteDurations::length(row.value), row.length);
    EXPECT_EQ(MuteDurations::label(row.value, AppLocalizations::english()), QString::fromLatin1(row.label));
    EXPECT_EQ(MuteDurations::key(row.value), QString::fromLatin1(row.key));
  }
}

TEST_F(TlMuteChoiceTest, NarrowWindowSheetClosesOnTheFirstTap) {
  open(500);
  auto task = showTlMuteChoice(&window_, QStringLiteral("Ana"));
  // The sheet can be looked up at once, so opening it does not wait for the task to be awaited.
  auto* sheet = find<TlMuteSheet>("muteSheet");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->accessibleName(), QStringLiteral("Mute Ana"));
  // At the bottom, full width.
  EXPECT_EQ(sheet->geometry().bottom(), 699);
  EXPECT_EQ(sheet->width(), 500);
  EXPECT_TRUE(option(MuteDuration::forever)->selected());
  EXPECT_FALSE(option(MuteDuration::eightHours)->selected());
  QTest::mouseClick(option(MuteDuration::eightHours), Qt::LeftButton);
  EXPECT_EQ(waitForTask(std::move(task), 2s), MuteDuration::eightHours);
}

TEST_F(TlMuteChoiceTest, WideWindowDialogMovesTheCheckUntilMute) {
  open(1000);
  auto task = showTlMuteChoice(&window_, QStringLiteral("Ana"));
  auto* dialog = find<TlMuteDialog>("muteSheet.dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->width(), 360);
  // Focus arrives after the dialog is built, hence the polling. It goes to the preselected option.
  ASSERT_EVENTUALLY(option(MuteDuration::forever)->hasFocus());
  QTest::mouseClick(option(MuteDuration::eightHours), Qt::LeftButton);
  EXPECT_FALSE(window_.findChild<TlModalRoute*>()->isClosed());
  EXPECT_TRUE(option(MuteDuration::eightHours)->selected());
  EXPECT_FALSE(option(MuteDuration::forever)->selected());
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(option(MuteDuration::eightHours))->state().checked);
  // The check is drawn at the row's end in brand-600.
  auto* chosen = option(MuteDuration::eightHours);
  const QImage image = grabTransparent(*chosen);
  // Searches a 20 px square near the row's end for one matching pixel, since the exact strokes of
  // the check are not fixed.
  bool check = false;
  for (int x = chosen->width() - 24; x < chosen->width() - 4; ++x) {
    for (int y = 14; y < 34; ++y) check |= sameColor(pixelAt(image, x, y), talvioLightColors().brand600, 40);
  }
  EXPECT_TRUE(check);
  QTest::mouseClick(find("muteSheet.confirm"), Qt::LeftButton);
  // The result is the option that was tapped, not the one preselected on opening.
  EXPECT_EQ(waitForTask(std::move(task), 2s), MuteDuration::eightHours);
}

TEST_F(TlMuteChoiceTest, CloseCancelAndBackdropReturnNothing) {
  for (const int width : {500, 1000}) {
    open(width);
    for (const char* way : {"muteSheet.cancel", "muteSheet.close", "backdrop"}) {
      SCOPED_TRACE(std::string(way) + " at " + std::to_string(width));
      // The sheet used below 840 px has no close button to click, so that pairing is skipped and
      // five of the six combinations run.
      if (width < 840 && std::string(way) == "muteSheet.close") continue;
      auto task = showTlMuteChoice(&window_, QStringLiteral("Ana"));
      auto* route = window_.findChild<TlModalRoute*>();
      if (std::string(way) == "backdrop") {
        // The point (2, 2) is in the window's top left corner, outside both the bottom sheet and
        // the dialog.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(2, 2));
      } else {
        QTest::mouseClick(find(way), Qt::LeftButton);
      }
      EXPECT_EQ(waitForTask(std::move(task), 2s), std::nullopt);
      // The old route must be gone before the next pass, or the lookup by type could return it
      // instead of the new one.
      ASSERT_EVENTUALLY_EQ(window_.findChild<TlModalRoute*>(), nullptr);
    }
  }
}

}  // namespace
}  // namespace talvio
