/*
 * Drives a push button the way a user would and reads the outcome from its size hint, resolved
 * style, accessibility node and drawn pixels. Most tests build a button that is not shown, resize
 * it to its hint and sample single points of a grab. Colour changes run on a fake clock, so a test
 * steps past them with settle() before it samples. The focus test needs a real, active window,
 * because focus and Tab order depend on one. Handing the button an empty press callback is what
 * disables it, which is why tests that need a live button pass a lambda that does nothing.
 */
#include "core/theme/theme_scope.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_button.h"
#include "support/event_loop.h"
#include "support/fake_animations.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

class TlButtonTest : public ::testing::Test {
 protected:
  // The highlight mode sits in one shared instance. The focus ring test ends with keyboard mode
  // on, so without this reset a later test would start with rings enabled.
  void SetUp() override {
    ensureUiKit();
    FocusHighlight::instance().setKeyboardMode(false);
  }

  // A settled button: its 120 ms state change has run out.
  void settle() { animations_.run(std::chrono::milliseconds(TalvioButtonStyle::stateAnimationMs + 32)); }

  // Declared before animations_, which is built from its clock; members are initialised in
  // declaration order and destroyed in reverse, so the clock also outlives its user.
  FakeTime time_;
  FakeAnimations animations_{time_.clock()};
};

// The middle of the left padding: background only, no text or icon.
QColor background(QWidget& w) { return pixelAt(grabTransparent(w), 6, w.height() / 2); }
// Just inside the left edge, on the outline.
QColor outline(QWidget& w) { return pixelAt(grabTransparent(w), 0, w.height() / 2); }

TEST_F(TlButtonTest, SizesResolveToTheirHeights) {
  struct Row {
    TlButtonSize size;
    int height;
  };
  for (const auto& row : {Row{TlButtonSize::large, 48}, Row{TlButtonSize::medium, 44}, Row{TlButtonSize::desktop, 40},
                          Row{TlButtonSize::small, 32}}) {
    // The callback does nothing but must be there: without one the button would count as disabled.
    TlButton button(
        QStringLiteral("Save"), [] {}, TlButtonVariant::primary, row.size);
    EXPECT_EQ(button.sizeHint().height(), row.height);
  }
  // An icon-only large button is a 48 × 48 circle: its corners stay clear.
  TlButton round;
  round.setIcon(QStringLiteral("x"));
  round.setOnPressed([] {});
  round.setSize(TlButtonSize::large);
  round.resize(round.sizeHint());
  EXPECT_EQ(round.size(), QSize(48, 48));
  const QImage image = grabTransparent(round);
  // Pixel (1, 1) lies about 32 px from the centre (24, 24), outside the 24 px radius. Pixel (24,
  // 4) lies about 19.5 px from it, so it falls on the filled disc.
  EXPECT_EQ(pixelAt(image, 1, 1).alpha(), 0);
  EXPECT_TRUE(sameColor(pixelAt(image, 24, 4), talvioLightColors().brand600));
}

TEST_F(TlButtonTest, AdaptiveFollowsTheWindowWidth) {
  // The window is not shown; the hint has to follow from its width at the moment of the call. At
  // 500 px the button takes the medium height, at 900 px the desktop one, so the switch lies
  // somewhere between and its exact place is not pinned here.
  QWidget window;
  auto* button = new TlButton(
      QStringLiteral("Go"), [] {}, TlButtonVariant::primary, TlButtonSize::adaptive, &window);
  window.resize(500, 300);
  EXPECT_EQ(button->sizeHint().height(), 44);
  window.resize(900, 300);
  EXPECT_EQ(button->sizeHint().height(), 40);
}

TEST_F(TlButtonTest, VariantsPaintTheirColoursAtRestAndWhenActive) {
  const auto& c = talvioLightColors();
  struct Row {
    TlButtonVariant variant;
    QColor rest;
    QColor active;
  };
  // Danger has the same colour twice: hovering must leave its fill as it is. Ghost, dangerText and
  // plain have no fill at rest and gain one under the pointer.
  const Row rows[] = {{TlButtonVariant::primary, c.brand600, c.brand700},
                      {TlButtonVariant::secondary, c.surface, c.surfaceSunken},
                      {TlButtonVariant::ghost, Qt::transparent, c.brand100},
                      {TlButtonVariant::danger, c.danger, c.danger},
                      {TlButtonVariant::dangerText, Qt::transparent, c.danger100},
                      {TlButtonVariant::plain, Qt::transparent, c.surfaceSunken}};
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.variant));
    TlButton button(
        QStringLiteral("Label"), [] {}, row.variant);
    button.resize(button.sizeHint());
    EXPECT_TRUE(sameColor(background(button), row.rest)) << background(button).name(QColor::HexArgb).toStdString();
    QTest::mouseMove(&button, QPoint(5, 5));
    // The button is not on screen, so the enter event is sent by hand instead of being left to the
    // window system.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    // Steps the fake clock 152 ms, past the end of the transition; a sample taken earlier could
    // catch a blend of the rest and active colours.
    settle();
    EXPECT_TRUE(button.hovered());
    EXPECT_TRUE(sameColor(background(button), row.active)) << background(button).name(QColor::HexArgb).toStdString();
  }
}

TEST_F(TlButtonTest, SecondaryKeepsItsOutlineAndDimsWhenDisabled) {
  const auto& c = talvioLightColors();
  TlButton button(
      QStringLiteral("Label"), [] {}, TlButtonVariant::secondary);
  button.resize(button.sizeHint());
  const QColor restOutline = outline(button);
  EXPECT_GT(restOutline.alpha(), 100);
  // Clearing the callback is the whole switch to disabled: style, cursor and focus policy below
  // all follow from it.
  button.setOnPressed({});
  EXPECT_FALSE(button.interactive());
  const auto style = button.currentStyle();
  EXPECT_NEAR(style.borderColor.alphaF(), 0.45, 0.01);
  EXPECT_NEAR(style.background.alphaF(), 0.45, 0.01);
  EXPECT_NEAR(style.foreground.alphaF(), 0.45, 0.01);
  // QColor::rgb() leaves the alpha out, so this shows that dimming changed the opacity and not the
  // colour itself.
  EXPECT_EQ(style.borderColor.rgb(), c.borderStrong.rgb());
  EXPECT_LT(outline(button).alpha(), restOutline.alpha());
  EXPECT_EQ(button.cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST_F(TlButtonTest, BusyIgnoresPressesAndShowsTheSpinner) {
  int pressed = 0;
  TlButton button(QStringLiteral("Send"), [&] { ++pressed; });
  const int restWidth = button.sizeHint().width();
  button.setBusy(true);
  // A labelled button without an icon gains the 20 px spinner and the 8 px gap.
  EXPECT_EQ(button.sizeHint().width(), restWidth + 28);
  // Sized again after setBusy, because the hint has grown and the pixel check below counts on the
  // spinner having its full place.
  button.resize(button.sizeHint());
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(pressed, 0);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&button)->state().busy);
  // Something is drawn in the spinner's place in the dimmed foreground.
  const QImage image = grabImage(button);
  bool drawn = false;
  // The scanned box is the spinner's 20 px square: it starts after 16 px of padding and, in a 44
  // px high button, at (44 - 20) / 2 = 12. The reference pixel (6, 22) is plain background, and
  // one clearly different pixel is enough, since the spinner's angle is not fixed.
  for (int x = 16; x < 36; ++x) {
    for (int y = 12; y < 32; ++y) drawn |= !sameColor(pixelAt(image, x, y), pixelAt(image, 6, 22), 30);
  }
  EXPECT_TRUE(drawn);
}

TEST_F(TlButtonTest, ClicksAndKeysPress) {
  int pressed = 0;
  TlButton button(QStringLiteral("Send"), [&] { ++pressed; });
  // The key comes back as the object name, checked at the end, so the button can be found with
  // findChild.
  button.setKey(QStringLiteral("chat.composer.send"));
  button.resize(button.sizeHint());
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::keyClick(&button, Qt::Key_Return);
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(pressed, 3);
  // A press dragged off the button does nothing.
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(500, 5));
  EXPECT_EQ(pressed, 3);
  EXPECT_EQ(button.objectName(), QStringLiteral("chat.composer.send"));
}

TEST_F(TlButtonTest, OneAccessibleNodeWithRoleAndName) {
  int pressed = 0;
  TlButton button;
  button.setIcon(QStringLiteral("x"));
  // There is no label, so the tooltip has to supply the accessible name.
  button.setTooltip(QStringLiteral("Close"));
  button.setOnPressed([&] { ++pressed; });
  auto* node = QAccessible::queryAccessibleInterface(&button);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Close"));
  EXPECT_EQ(node->childCount(), 0);
  EXPECT_EQ(button.toolTip(), QStringLiteral("Close"));
  // An assistive tool's press goes through the same callback as a click. The node is kept and
  // asked again after the callback is cleared, so its state must be read live from the button.
  node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(pressed, 1);
  button.setOnPressed({});
  EXPECT_TRUE(node->state().disabled);
}

TEST_F(TlButtonTest, FocusRingShowsOnlyInKeyboardNavigation) {
  QWidget window;
  ThemeScope::install(&window, talvioLightTheme());
  auto* layout = new QHBoxLayout(&window);
  // The ring is drawn outside the button's own rectangle; the margins leave room for it in the
  // window.
  layout->setContentsMargins(20, 20, 20, 20);
  auto* first = new TlButton(
      QStringLiteral("One"), [] {}, TlButtonVariant::primary, TlButtonSize::medium, &window);
  auto* second = new TlButton(
      QStringLiteral("Two"), [] {}, TlButtonVariant::secondary, TlButtonSize::medium, &window);
  layout->addWidget(first);
  layout->addWidget(second);
  window.show();
  window.activateWindow();
  // Focus is given to widgets of the active window, so going on without activation would make the
  // checks below meaningless.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  QTest::mouseClick(first, Qt::LeftButton);
  first->setFocus(Qt::MouseFocusReason);
  processEventsUntil([&] { return first->hasFocus(); });
  EXPECT_FALSE(first->focusRing()->isShown());
  // Three pixels left of the button, where the ring would be. The point is mapped to the window
  // and read from a grab of the window, as a grab of the button would not contain it.
  const QPoint ringPoint = first->mapTo(&window, QPoint(-3, first->height() / 2));
  EXPECT_TRUE(sameColor(pixelAt(grabImage(window), ringPoint.x(), ringPoint.y()), talvioLightColors().bg));

  // Tab does two things at once: it moves the focus to the next button and switches the shared
  // highlight to keyboard mode.
  QTest::keyClick(&window, Qt::Key_Tab);
  ASSERT_TRUE(processEventsUntil([&] { return second->hasFocus(); }));
  EXPECT_TRUE(FocusHighlight::instance().keyboardMode());
  EXPECT_TRUE(second->focusRing()->isShown());
  EXPECT_FALSE(first->focusRing()->isShown());
  const QPoint secondRing = second->mapTo(&window, QPoint(-3, second->height() / 2));
  EXPECT_TRUE(sameColor(pixelAt(grabImage(window), secondRing.x(), secondRing.y()), talvioLightColors().focus, 40));
  // A focused primary button is not active: it keeps brand-600.
  QTest::keyClick(&window, Qt::Key_Backtab);
  ASSERT_TRUE(processEventsUntil([&] { return first->hasFocus(); }));
  EXPECT_TRUE(sameColor(background(*first), talvioLightColors().brand600));
}

}  // namespace
}  // namespace talvio
