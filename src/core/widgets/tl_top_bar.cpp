/*
 * Builds a fixed-height row once, in the constructor: an optional back button, a title that takes
 * the spare width, then the caller's actions. The parameters have no setter, so another title or
 * busy state needs a new bar; only the back handler can be set later. paintEvent fills the
 * background and draws the divider.
 */
#include "core/widgets/tl_top_bar.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dots_text.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QHBoxLayout>
#include <QPainter>

namespace talvio {

TlTopBar::TlTopBar(Params params, std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
  setFixedHeight(barHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  // The 1 px bottom margin keeps the row's widgets off the divider that paintEvent draws there.
  row->setContentsMargins(0, 0, 0, params_.divider ? 1 : 0);
  row->setSpacing(0);

  const bool back = params_.showBack && !params_.large;
  if (back) {
    // A 48 px leading area: 4 px, then the 44 px button.
    row->addSpacing(4);
    back_ = new TlButton(this);
    back_->setIcon(tlIcon("arrow-left"));
    back_->setTooltip(AppLocalizations::ofOrEnglish(parent).kit().back());
    back_->setVariant(TlButtonVariant::plain);
    back_->setSize(TlButtonSize::medium);
    back_->setKey(QStringLiteral("topBar.back"));
    // onBack_ is read at each press, so setOnBack may be called after construction or replace an
    // earlier handler.
    back_->setOnPressed([this] {
      if (onBack_) onBack_();
    });
    row->addWidget(back_, 0, Qt::AlignVCenter);
    row->addSpacing(4);
  } else {
    row->addSpacing(16);
  }

  const TextStyle style =
      params_.large ? TalvioTypography::sectionTitle() : TalvioTypography::heading().withHeight(25.0 / 17.0);
  if (params_.busy) {
    auto* busy = new QWidget(this);
    auto* busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    busyRow->setSpacing(10);
    busyRow->addWidget(new TlSpinner(20, busy), 0, Qt::AlignVCenter);
    auto* dots = new TlDotsText(params_.title, busy);
    dots->setStyle(style);
    dots->setMaxLines(1);
    dots->setOverflow(TextOverflow::ellipsis);
    dots->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    busyRow->addWidget(dots, 1, Qt::AlignVCenter);
    title_ = busy;
  } else {
    auto* text = new TlText(params_.title, style, ColorRole::ink, this);
    text->setMaxLines(1);
    // Only this branch marks the title as a heading; the busy title is a plain container with
    // spinner and dots.
    text->setHeading(true);
    title_ = text;
  }
  title_->setObjectName(QStringLiteral("topBar.title"));
  // The stretch of 1 gives the title all spare width, which pushes the actions to the trailing
  // edge.
  row->addWidget(title_, 1, Qt::AlignVCenter);
  for (QWidget* action : actions) {
    // Entries must not be null: each one is dereferenced and becomes a child of the bar, which
    // then deletes it.
    action->setParent(this);
    row->addWidget(action, 0, Qt::AlignVCenter);
  }
  row->addSpacing(4);
}

void TlTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto c = TalvioColorsContext::colors(this);
  painter.fillRect(rect(), c.surface);
  if (params_.divider) painter.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

}  // namespace talvio
