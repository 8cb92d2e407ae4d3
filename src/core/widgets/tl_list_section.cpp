/*
 * Stacks the given rows in a card with a thin line between neighbours, under an optional heading.
 * The constructor does all the building and takes over the rows in order; afterwards the section
 * only offers its parts for reading.
 */
#include "core/widgets/tl_list_section.h"

#include "core/widgets/tl_card.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvio {

namespace {

class Divider final : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tlListSection.divider"));
    setFixedHeight(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TalvioColorsContext::colors(this).border); }
};

}  // namespace

TlListSection::TlListSection(std::vector<QWidget*> children, std::optional<QString> title, QWidget* parent)
    : KitContainer(parent) {
  setAccessibleRole(QAccessible::Grouping);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Without a title, title_ stays null and no accessible name is set here.
  if (title) {
    TextStyle style = TalvioTypography::caption().withLetterSpacing(0);
    title_ = new TlText(*title, style, ColorRole::inkMuted, this);
    title_->setHeading(true);
    setAccessibleName(*title);
    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(4, 0, 4, 0);
    heading->addWidget(title_);
    column->addLayout(heading);
    column->addSpacing(8);
  }
  card_ = new TlCard(this);
  auto* rows = new QVBoxLayout(card_);
  rows->setContentsMargins(1, 1, 1, 1);
  rows->setSpacing(0);
  for (std::size_t i = 0; i < children.size(); ++i) {
    // The line goes before each row but the first, so three rows get two dividers and a single row
    // none.
    if (i > 0) {
      rows->addWidget(new Divider(card_));
      ++dividers_;
    }
    children[i]->setParent(card_);
    rows->addWidget(children[i]);
    // The rows are clipped to the card's inner 15 px corners.
    if (auto* row = qobject_cast<TlTapTarget*>(children[i])) {
      // With several rows the first gets (15, 0), the last (0, 15) and those between (0, 0); a
      // single row gets (15, 15).
      row->setHighlightCorners(i == 0 ? 15 : 0, i + 1 == children.size() ? 15 : 0);
    }
  }
  column->addWidget(card_);
}

}  // namespace talvio
