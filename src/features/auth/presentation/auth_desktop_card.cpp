/*
 * Builds a centred card in a scrollable page, from the inside out: the children go into the card,
 * the card between stretches, and the page into the scroll view that fills this widget.
 */
#include "features/auth/presentation/auth_desktop_card.h"

#include "core/widgets/tl_scroll.h"
#include "features/auth/presentation/auth_card_surface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvio {

AuthDesktopCard::AuthDesktopCard(const std::vector<QWidget*>& children, int gap, QWidget* parent) : QWidget(parent) {
  card_ = new AuthCardSurface;
  card_->setMaximumWidth(maxCardWidth);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(gap);
  for (QWidget* child : children) column->addWidget(child);

  auto* page = new QWidget;
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addStretch(1);
  // The large factor gives the card nearly all the width until its maximum stops it; the side
  // stretches then share the rest. In a page 1000 px wide, 968 lie inside the margins, so the card
  // takes 400 and each side 284.
  row->addWidget(card_, 1000);
  row->addStretch(1);
  auto* centred = new QVBoxLayout(page);
  centred->setContentsMargins(16, 32, 16, 32);
  centred->addStretch(1);
  // The row has no parent widget until now; this call makes the card a child of `page`.
  centred->addLayout(row);
  centred->addStretch(1);

  auto* scroll = new TlScrollView;
  scroll->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

}  // namespace talvio
