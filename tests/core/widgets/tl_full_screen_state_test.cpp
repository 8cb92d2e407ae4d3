/*
 * Tests a view that fills a window with an icon circle, a title and optional body, actions and
 * extra content, either centred or laid out as a page. Tests start from the minimal notFound()
 * parameters, add what they need, and let host() show the result in a window of known size.
 * Positions are mapped to that window before they are compared with its edges. The page form
 * changes its presentation with the window's width, so one test resizes a live window and waits
 * for the switch.
 */
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_full_screen_state.h"
#include "core/widgets/tl_text.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlFullScreenStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    FocusHighlight::instance().setKeyboardMode(false);
  }

  // A shown window of `width` holding the state.
  static std::unique_ptr<QWidget> host(TlFullScreenState* state, int width, int height = 700) {
    auto window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    // With no margins the state fills the window, so distances to the window's edges are the
    // state's own.
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window the state's parent. The caller has to keep the returned window
    // for as long as it uses the state.
    layout->addWidget(state);
    window->resize(width, height);
    window->show();
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this function
    // returns the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
};

// Sets no body, actions or layout. The tests that leave the layout alone get the centred form.
TlFullScreenStateParams notFound() {
  TlFullScreenStateParams p;
  p.icon = QStringLiteral("alert-circle");
  p.title = QStringLiteral("Page not found");
  p.tone = TlStateTone::neutral;
  return p;
}

TEST_F(TlFullScreenStateTest, TitleOnlyStateLeavesNoGaps) {
  auto* state = new TlFullScreenState(notFound());
  auto window = host(state, 500);
  EXPECT_EQ(state->findChild<TlText*>(QStringLiteral("tlFullScreenState.body")), nullptr);
  EXPECT_TRUE(state->findChildren<TlButton*>().isEmpty());
  auto* title = state->findChild<TlText*>(QStringLiteral("tlFullScreenState.title"));
  ASSERT_NE(title, nullptr);
  // Circle 72, then 16 px, then the title: centred as one column in the window.
  const QPoint titleTop = title->mapTo(window.get(), QPoint(0, 0));
  // Works back from the title: 16 px of gap and the 72 px circle lie above it, so the circle
  // itself need not be looked up.
  const int columnTop = titleTop.y() - 16 - 72;
  const int columnBottom = titleTop.y() + title->height();
  // Equal space above and below means centred; the 2 px allow for rounding.
  EXPECT_NEAR(columnTop, window->height() - columnBottom, 2);
  // The circle is drawn in the tone's colour, the icon in its middle in ink-muted.
  const QImage image = window->grab().toImage();
  const auto& c = talvioLightColors();
  // x = 250 is the middle of the 500 px window, and 6 px below the circle's top the probe is still
  // above the icon.
  EXPECT_TRUE(sameColor(pixelAt(image, 250, columnTop + 6), c.surfaceSunken, 3));
  // A 72 px circle: 40 px left of the middle lies outside it.
  EXPECT_FALSE(sameColor(pixelAt(image, 250 - 40, columnTop + 36), c.surfaceSunken, 3));
}

TEST_F(TlFullScreenStateTest, TonesPickTheirRoles) {
  EXPECT_EQ(stateToneColors(TlStateTone::brand).circle, ColorRole::brand100);
  EXPECT_EQ(stateToneColors(TlStateTone::brand).icon, ColorRole::brand700);
  EXPECT_EQ(stateToneColors(TlStateTone::danger).circle, ColorRole::danger100);
  EXPECT_EQ(stateToneColors(TlStateTone::warning).icon, ColorRole::warning);
  EXPECT_EQ(stateToneColors(TlStateTone::neutral).icon, ColorRole::inkMuted);
}

TEST_F(TlFullScreenStateTest, ActionsBecomeKeyedButtonsThatHonourBusyAndMissingCallbacks) {
  // "Retry" and "Wait" both count here, so a total of 1 after the clicks shows that the busy
  // button ignored its own.
  int retried = 0;
  auto p = notFound();
  p.body = QStringLiteral("This page does not exist or is no longer available.");
  p.actions = {
      {QStringLiteral("Retry"), [&] { ++retried; }, TlButtonVariant::primary, QStringLiteral("chat.retry"), false},
      {QStringLiteral("Wait"), [&] { ++retried; }, TlButtonVariant::secondary, QStringLiteral("chat.wait"), true},
      {QStringLiteral("Off"), {}, TlButtonVariant::ghost, QStringLiteral("chat.off"), false}};
  auto* state = new TlFullScreenState(p);
  auto window = host(state, 500);
  auto* retry = state->findChild<TlButton*>(QStringLiteral("chat.retry"));
  auto* wait = state->findChild<TlButton*>(QStringLiteral("chat.wait"));
  auto* off = state->findChild<TlButton*>(QStringLiteral("chat.off"));
  ASSERT_TRUE(retry && wait && off);
  // Centred buttons are 280 wide and adaptive (44 in a one-pane window), 8 apart.
  EXPECT_EQ(retry->width(), 280);
  EXPECT_EQ(retry->height(), 44);
  // bottom() is the last pixel inside the button, hence the further - 1 to get the true gap.
  EXPECT_EQ(wait->y() - retry->geometry().bottom() - 1, 8);
  QTest::mouseClick(retry, Qt::LeftButton);
  QTest::mouseClick(wait, Qt::LeftButton);
  QTest::mouseClick(off, Qt::LeftButton);
  EXPECT_EQ(retried, 1);
  EXPECT_TRUE(wait->busy());
  // "Off" was given an empty callback, which makes it non-interactive even though it is not busy.
  EXPECT_FALSE(off->interactive());
  // The body is limited to 280 px.
  EXPECT_LE(state->findChild<TlText*>(QStringLiteral("tlFullScreenState.body"))->width(), 280);
}

TEST_F(TlFullScreenStateTest, PageSwitchesBetweenCardAndPhonePageKeepingItsContent) {
  auto p = notFound();
  p.layout = TlStateLayout::page;
  p.actions = {
      {QStringLiteral("Check status"), [] {}, TlButtonVariant::primary, QStringLiteral("pending.checkStatus"), false}};
  auto* content = new QWidget;
  // The name lets the content be found again after each switch. Comparing the pointers then shows
  // that the same widget was kept and not replaced.
  content->setObjectName(QStringLiteral("details"));
  content->setMinimumHeight(30);
  auto* state = new TlFullScreenState(p, content);
  auto window = host(state, 500, 700);
  EXPECT_EQ(state->presentation(), TlFullScreenState::Presentation::phonePage);
  auto* button = state->findChild<TlButton*>(QStringLiteral("pending.checkStatus"));
  ASSERT_NE(button, nullptr);
  // Large buttons at the bottom of the page: 24 px above the window's bottom edge.
  EXPECT_EQ(button->height(), 48);
  // The button's lower edge is expected at 676, give or take a pixel.
  EXPECT_NEAR(button->mapTo(window.get(), QPoint(0, 0)).y() + 48, 700 - 24, 1);
  EXPECT_TRUE(content->isVisible());

  window->resize(1000, 700);
  // The switch follows the resize through the event loop, so the presentation has to be polled
  // before the new geometry is read.
  ASSERT_EVENTUALLY_EQ(state->presentation(), TlFullScreenState::Presentation::card);
  EXPECT_EQ(state->findChild<QWidget*>(QStringLiteral("details")), content);
  ASSERT_EVENTUALLY(content->isVisible());
  // Looked up again because the pointer from the phone page need not be the button the card shows.
  // The height also differs, 40 here against 48 there.
  button = state->findChild<TlButton*>(QStringLiteral("pending.checkStatus"));
  EXPECT_EQ(button->height(), 40);
  // The card is at most 400 wide: the button inside its 32 px padding is 336.
  EXPECT_EQ(button->width(), 336);

  // Goes back to the first width to check that the content survives the switch in both directions.
  window->resize(500, 700);
  ASSERT_EVENTUALLY_EQ(state->presentation(), TlFullScreenState::Presentation::phonePage);
  EXPECT_EQ(state->findChild<QWidget*>(QStringLiteral("details")), content);
}

TEST_F(TlFullScreenStateTest, CenteredIgnoresContent) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("details"));
  auto* state = new TlFullScreenState(notFound(), content);
  auto window = host(state, 500);
  // Content handed to the centred form is accepted but stays hidden, even though the window is
  // shown.
  EXPECT_FALSE(content->isVisible());
}

TEST_F(TlFullScreenStateTest, LongPhonePageContentScrollsAndButtonsFollowIt) {
  auto p = notFound();
  p.layout = TlStateLayout::page;
  p.actions = {{QStringLiteral("Go"), [] {}, TlButtonVariant::primary, QStringLiteral("page.go"), false}};
  auto* content = new QWidget;
  // Twice the window's height, so the page has to scroll and the button cannot stay at the
  // window's lower edge.
  content->setMinimumHeight(1200);
  auto* state = new TlFullScreenState(p, content);
  auto window = host(state, 500, 600);
  auto* button = state->findChild<TlButton*>(QStringLiteral("page.go"));
  // Mapping (0, height) gives the first pixel below the content. The result lies outside the 600
  // px window, but the difference to the button's top is still the plain gap of 24.
  const int contentBottom = content->mapTo(window.get(), QPoint(0, content->height())).y();
  const int buttonTop = button->mapTo(window.get(), QPoint(0, 0)).y();
  EXPECT_EQ(buttonTop - contentBottom, 24);
}

}  // namespace
}  // namespace talvio
