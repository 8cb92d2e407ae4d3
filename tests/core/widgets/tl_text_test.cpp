#include "core/theme/talvio_typography.h"
#include "core/widgets/tl_text.h"
#include "support/ui_kit.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace talvio
