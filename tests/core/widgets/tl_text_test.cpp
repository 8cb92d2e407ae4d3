#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_text.h"
#include "support/ui_kit.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A centred text narrower than its column wraps to the width it gets, not
// to the column's: its lines all show.
TEST(TlTextLayout, AnAlignedTextCappedInWidthTakesTheHeightOfItsLines) {
  ensureUiKit();
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  auto* text = new TlText(QStringLiteral("Choose a conversation from the list, or start a new one from the menu."),
                          TalvioTypography::body(), ColorRole::ink);
  text->setMaximumWidth(160);
  layout->addWidget(text, 0, Qt::AlignHCenter);
  layout->addStretch();
  column.resize(900, 600);
  column.show();
  layout->activate();

  EXPECT_LE(text->width(), 160);
  EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
  EXPECT_GT(text->height(), 2 * TalvioTypography::body().lineHeight());
}

const QString kLongText =
    QStringLiteral("Messages you send here are kept on this device until the other side has read them.");

// Layouts ask a text's height for the same width again and again: the text is
// laid out once for it, and paints from that layout.
TEST(TlTextLayout, LaysATextOutOncePerWidth) {
  ensureUiKit();
  TlText text(kLongText, TalvioTypography::body(), ColorRole::ink);
  text.resize(200, text.heightForWidth(200));
  const QSize hint = text.sizeHint();
  const std::uint64_t before = TextBlock::linesLaidOut();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text.heightForWidth(200), text.height());
  EXPECT_EQ(text.sizeHint(), hint);
  EXPECT_EQ(TextBlock::linesLaidOut() - before, 0u);
  text.grab();
  EXPECT_EQ(TextBlock::linesLaidOut() - before, 0u);
}

// A change that moves the lines shows at once at a width laid out before.
TEST(TlTextLayout, AChangeLaysTheTextOutAgain) {
  ensureUiKit();
  const struct {
    const char* name;
    std::function<void(TlText&)> change;
    int expectedLines;
  } cases[] = {
      {"shorter text", [](TlText& t) { t.setText(QStringLiteral("Hi")); }, 1},
      {"line limit", [](TlText& t) { t.setMaxLines(2); }, 2},
      {"larger style", [](TlText& t) { t.setStyle(TalvioTypography::body().withHeight(2.9334)); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlText text(kLongText, TalvioTypography::body(), ColorRole::ink);
    const int before = text.heightForWidth(200);
    const int linesBefore = text.block(200).lineCount();
    ASSERT_GT(linesBefore, 2);
    c.change(text);
    const TextBlock& after = text.block(200);
    if (c.expectedLines > 0) {
      EXPECT_EQ(after.lineCount(), c.expectedLines);
      EXPECT_LT(text.heightForWidth(200), before);
    } else {
      EXPECT_EQ(after.lineCount(), linesBefore);
      EXPECT_GT(text.heightForWidth(200), before);
    }
  }
}

}  // namespace
}  // namespace talvio
