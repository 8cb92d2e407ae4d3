/*
 * Draws a card of icon, title and text rows. The constructor stacks the rows in a column whose 1
 * px margins and 1 px spacing leave bare strips, and paintEvent() fills these with the outline and
 * the dividers. Margins, spacing and painting therefore have to change together.
 */
#include "features/account/presentation/delete_account_card.h"

#include "core/widgets/tl_card.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Hidden from assistive technology because the row around it already speaks for its content.
class RowIcon final : public KitWidget {
 public:
  RowIcon(QString icon, QWidget* parent) : KitWidget(parent), icon_(std::move(icon)) {
    setFixedSize(20, 20);
    setExcludedFromAccessibility(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TalvioIcons::paint(painter, QRectF(rect()), icon_, colors().inkMuted, 20);
  }

 private:
  QString icon_;
};

// One row: the icon 2 px down, 12 px gap, the title above the text. Spoken as one.
class CardRow final : public KitWidget {
 public:
  // The spoken label joins both texts: title "Groups" and text "You leave them" give "Groups. You
  // leave them".
  CardRow(const DeleteAccountCard::Row& row, QWidget* parent)
      : KitWidget(parent), label_(row.title + QStringLiteral(". ") + row.text) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    auto* iconBox = new QVBoxLayout;
    iconBox->setContentsMargins(0, 2, 0, 0);
    iconBox->addWidget(new RowIcon(row.icon, this));
    // Takes up the spare height, so the icon stays at the top when the text wraps.
    iconBox->addStretch(1);
    line->addLayout(iconBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new TlText(row.title, TalvioTypography::strongBody(), ColorRole::ink, this));
    texts->addWidget(new TlText(row.text, TalvioTypography::small(), ColorRole::inkMuted, this));
    line->addLayout(texts, 1);
  }

  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return label_; }

 private:
  QString label_;
};

}  // namespace

DeleteAccountCard::DeleteAccountCard(std::vector<Row> rows, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  // The outline stays clear of the rows.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(1);
  for (const Row& row : rows) {
    column->addWidget(new CardRow(row, this));
    ++rowCount_;
  }
}

void DeleteAccountCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const TalvioColors c = TalvioColorsContext::colors(this);
  TlCard::paintFrame(painter, rect(), c.border, c.surface);
  // Dividers in the 1 px gaps between rows.
  const auto* column = static_cast<QVBoxLayout*>(layout());
  // Starts at 1, as the first row has no divider above it. With two rows 60 px high, the first
  // covers y 1 to 60 and the second starts at 62, so the divider is drawn at 61.
  for (int i = 1; i < column->count(); ++i) {
    const QWidget* row = column->itemAt(i)->widget();
    painter.fillRect(QRectF(1, row->y() - 1, width() - 2, 1), c.border);
  }
}

}  // namespace talvio
