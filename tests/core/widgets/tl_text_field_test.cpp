/*
 * Tests the text field: heights, outline and ring, the error line, the disabled and password
 * states, the callbacks, and the prefix and search variants. The widget stacks an optional label,
 * a box holding the editor, and a line for helper or error, so its height follows from what is
 * set. Tests that size it by hand therefore set the content first and then resize to the size
 * hint. The box is measured within the widget, but the editor within the box.
 */
#include "core/widgets/focus_ring.h"
#include "core/widgets/tl_text_field.h"
#include "support/eventually.h"
#include "support/ui_kit.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Keyboard mode is switched off in the shared highlight instance, so a ring seen in these tests
// comes from the field's own focus rule.
class TlTextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureUiKit();
    FocusHighlight::instance().setKeyboardMode(false);
  }
};

// The outline's colour: the middle of the field's left edge.
QColor outlineOf(TlTextField& field, const QImage& image) {
  // Halfway down, the edge is straight and clear of the corners. The image must be a grab of this
  // same field at its current size, or the point misses the outline.
  return pixelAt(image, field.fieldRect().left(), field.fieldRect().center().y());
}

TEST_F(TlTextFieldTest, SizesGiveExactFieldHeightsWithOrWithoutPrefix) {
  struct Row {
    TlTextFieldSize size;
    int height;
  };
  for (const auto& row :
       {Row{TlTextFieldSize::large, 48}, Row{TlTextFieldSize::medium, 44}, Row{TlTextFieldSize::compact, 40}}) {
    // The prefix must fit into the box without making it taller, so both variants share the same
    // expected numbers.
    for (const bool prefix : {false, true}) {
      TlTextField field;
      field.setLabel(QStringLiteral("Phone number"));
      field.setSize(row.size);
      if (prefix) field.setPrefixText(QStringLiteral("+358"));
      field.resize(300, field.sizeHint().height());
      EXPECT_EQ(field.fieldRect().height(), row.height);
      // Label 18 + gap 4 above the field, nothing below without a helper.
      EXPECT_EQ(field.fieldRect().top(), 22);
      EXPECT_EQ(field.height(), 22 + row.height);
      // The 22 px line sits in the middle.
      EXPECT_EQ(field.editor()->geometry().top(), (row.height - 22) / 2);
    }
  }
}

TEST_F(TlTextFieldTest, ErrorWinsOverHelperAndKeepsTheTextInPlace) {
  const auto& c = talvioLightColors();
  TlTextField field;
  field.setLabel(QStringLiteral("Password"));
  field.setHelper(QStringLiteral("At least 8 characters"));
  field.resize(300, field.sizeHint().height());
  field.show();
  // Kept for comparison: the typed text must not jump when an error replaces the helper.
  const QRect editorBefore = field.editor()->geometry();
  const int fieldTop = field.fieldRect().top();
  // The wide tolerance is needed because a thin outline may blend with what lies next to it.
  EXPECT_TRUE(sameColor(outlineOf(field, grabTransparent(field)), c.borderStrong, 40));

  field.setError(QStringLiteral("Wrong password"));
  // Sized again because the hint may change with the line below. The box is placed from the top,
  // so it stays put either way.
  field.resize(300, field.sizeHint().height());
  EXPECT_EQ(field.editor()->geometry(), editorBefore);
  EXPECT_EQ(field.fieldRect().top(), fieldTop);
  const QImage image = grabTransparent(field);
  EXPECT_TRUE(sameColor(outlineOf(field, image), c.danger, 40));
  // The line below is drawn in danger: some pixel of it is reddish.
  bool red = false;
  // Starting 5 px past the box's last row keeps its outline, which is in danger too, out of the
  // search. Alpha above 200 picks solid parts of the letters and skips their soft edges.
  for (int x = 0; x < 120; ++x) {
    for (int y = field.fieldRect().bottom() + 5; y < field.height(); ++y) {
      const QColor p = pixelAt(image, x, y);
      red |= p.alpha() > 200 && sameColor(p, c.danger, 30);
    }
  }
  EXPECT_TRUE(red);
}

TEST_F(TlTextFieldTest, MouseFocusShowsTheRingAndTheFocusOutline) {
  const auto& c = talvioLightColors();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // The margin leaves room for the ring, which is drawn outside the field.
  layout->setContentsMargins(20, 20, 20, 20);
  auto* field = new TlTextField(&window);
  field->setLabel(QStringLiteral("Name"));
  field->setKey(QStringLiteral("profile.name"));
  layout->addWidget(field);
  window.resize(360, 140);
  // The window keeps the focus until the field is clicked.
  window.setFocusPolicy(Qt::StrongFocus);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.setFocus();
  EXPECT_FALSE(field->focusRing()->isShown());
  QTest::mouseClick(field->editor(), Qt::LeftButton);
  // Set again after the click, so the ring checked below cannot be due to keyboard mode: a text
  // field shows it for mouse focus as well.
  FocusHighlight::instance().setKeyboardMode(false);
  // Focus may arrive after the click has returned, so the condition is polled.
  ASSERT_EVENTUALLY(field->fieldHasFocus());
  EXPECT_TRUE(field->focusRing()->isShown());
  const QImage image = grabTransparent(*field);
  EXPECT_TRUE(sameColor(outlineOf(*field, image), c.focus, 40));
  // The 2 px ring lies 1 to 3 px outside the field: seen on the window.
  const QImage shot = window.grab().toImage();
  const QPoint edge = field->mapTo(&window, QPoint(field->fieldRect().left(), field->fieldRect().center().y()));
  // Two pixels left of the edge is the middle of the band from 1 to 3 px.
  EXPECT_TRUE(sameColor(pixelAt(shot, edge.x() - 2, edge.y()), c.focus, 40));
  // The key also serves as the object name, which is what findChild looks for.
  EXPECT_EQ(window.findChild<TlTextField*>(QStringLiteral("profile.name")), field);
}

TEST_F(TlTextFieldTest, DisabledDimsTheOutlineAndTakesNoInput) {
  TlTextField field;
  field.setLabel(QStringLiteral("Name"));
  field.resize(300, field.sizeHint().height());
  // Taken before disabling, because the test asks for a fainter outline and not for an exact
  // alpha.
  const int restAlpha = outlineOf(field, grabTransparent(field)).alpha();
  field.setFieldEnabled(false);
  EXPECT_LT(outlineOf(field, grabTransparent(field)).alpha(), restAlpha);
  EXPECT_FALSE(field.editor()->isEnabled());
  EXPECT_EQ(field.cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(&field)->state().disabled);
}

TEST_F(TlTextFieldTest, PasswordsShowBulletsAndOfferNoSuggestions) {
  TlTextField field;
  field.setLabel(QStringLiteral("Password"));
  field.setObscure(true);
  field.setText(QStringLiteral("secret"));
  EXPECT_EQ(field.editor()->echoMode(), QLineEdit::Password);
  // "secret" has six characters, so six bullets (U+2022) must show.
  EXPECT_EQ(field.editor()->displayText(), QString(6, QChar(0x2022)));
  EXPECT_TRUE(field.editor()->inputMethodHints() & Qt::ImhNoPredictiveText);
  EXPECT_TRUE(field.editor()->inputMethodHints() & Qt::ImhSensitiveData);
  // Nor does assistive technology hear it.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&field)->text(QAccessible::Value), QString(6, QChar(0x2022)));
  field.setObscure(false);
  // Switching back must also undo the input hints, or plain text would go on without suggestions.
  EXPECT_FALSE(field.editor()->inputMethodHints() & Qt::ImhNoPredictiveText);
}

TEST_F(TlTextFieldTest, TypingAndEnterReachTheCallbacks) {
  QStringList changes;
  QString submitted;
  TlTextField field;
  field.setLabel(QStringLiteral("Name"));
  // The handler gets the whole text after each edit and not the typed character, hence "a" and
  // then "ab".
  field.setOnChanged([&](const QString& text) { changes << text; });
  field.setOnSubmitted([&](const QString& text) { submitted = text; });
  field.resize(300, field.sizeHint().height());
  QTest::keyClicks(field.editor(), QStringLiteral("ab"));
  QTest::keyClick(field.editor(), Qt::Key_Return);
  EXPECT_EQ(changes, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
  EXPECT_EQ(submitted, QStringLiteral("ab"));
  // A text set by code is not an edit.
  field.setText(QStringLiteral("x"));
  // Still the two typed edits. Because setText reports nothing, a change handler can write a text
  // back without calling itself again.
  EXPECT_EQ(changes.size(), 2);
}

TEST_F(TlTextFieldTest, PrefixAndSearchVariants) {
  TlTextField phone;
  phone.setLabel(QStringLiteral("Phone number"));
  phone.setPrefixText(QStringLiteral("+358"));
  phone.resize(300, phone.sizeHint().height());
  auto* prefix = phone.findChild<QWidget*>(QStringLiteral("tlTextField.prefix"));
  ASSERT_NE(prefix, nullptr);
  EXPECT_GE(prefix->width(), 40);
  // The editor starts exactly where the prefix ends, so a longer prefix moves it to the right.
  EXPECT_EQ(phone.editor()->geometry().left(), prefix->width());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&phone)->text(QAccessible::Name),
            QStringLiteral("Phone number, +358"));

  TlTextField search;
  // There is no visible label in this variant, so the box starts at 0 and the announced name must
  // come from the semantics label.
  search.setSearch(true);
  search.setSemanticsLabel(QStringLiteral("Search people"));
  search.setSize(TlTextFieldSize::compact);
  search.resize(300, search.sizeHint().height());
  EXPECT_EQ(search.height(), 40);
  EXPECT_EQ(search.fieldRect().top(), 0);
  // The glyph's slot ends at 32, and 8 px more separate it from the text.
  EXPECT_EQ(search.editor()->geometry().left(), 40);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&search)->text(QAccessible::Name), QStringLiteral("Search people"));
  // The glyph is drawn in ink-muted inside the 12..32 slot.
  const QImage image = grabTransparent(search);
  bool drawn = false;
  for (int x = 12; x < 32; ++x) {
    // The 20 px slot is centred in the 40 px field, so it spans 10 to 30. One matching pixel shows
    // that the glyph was drawn.
    for (int y = 10; y < 30; ++y) drawn |= sameColor(pixelAt(image, x, y), talvioLightColors().inkMuted, 40);
  }
  EXPECT_TRUE(drawn);
}

}  // namespace
}  // namespace talvio
