/*
 * Builds the strip above the message field from an icon, an optional leading widget, two stacked
 * texts and a close button. The close button runs the caller's callback and the banner does not
 * remove itself. The icon has no widget that draws it: an empty box reserves its place in the
 * layout and paintEvent() paints into that box's rectangle.
 */
#include "core/widgets/tl_composer_banner.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

TlComposerBanner::TlComposerBanner(QString icon, QString title, QString subtitle, QString dismissLabel,
                                   std::function<void()> onDismiss, QString dismissKey, QWidget* leading,
                                   QWidget* parent)
    : KitContainer(parent), icon_(std::move(icon)) {
  // Has to come before the title is moved into its label below, which may leave the string empty.
  setAccessibleName(title);
  iconBox_ = new QWidget(this);
  iconBox_->setFixedSize(TalvioIcons::controlSize, TalvioIcons::controlSize);
  const TextStyle small = TalvioTypography::small().withHeight(19.0 / 13.0);
  title_ = new TlText(std::move(title), small.withWeight(600), ColorRole::brand600, this);
  title_->setMaxLines(2);
  subtitle_ = new TlText(std::move(subtitle), small, ColorRole::inkMuted, this);
  subtitle_->setMaxLines(1);
  dismiss_ = new TlButton(this);
  dismiss_->setIcon(tlIcon("x"));
  // With no label the button shows its icon alone; the tooltip carries the words.
  dismiss_->setLabel(std::nullopt);
  dismiss_->setVariant(TlButtonVariant::plain);
  dismiss_->setSize(TlButtonSize::medium);
  dismiss_->setTooltip(dismissLabel);
  dismiss_->setOnPressed(std::move(onDismiss));
  dismiss_->setKey(dismissKey);

  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 4, 0);
  row->setSpacing(12);
  row->addWidget(iconBox_, 0, Qt::AlignVCenter);
  // The layout belongs to the banner, so adding the widget makes it the banner's child, deleted
  // with it.
  if (leading) row->addWidget(leading, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addWidget(dismiss_, 0, Qt::AlignVCenter);
}

void TlComposerBanner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  TalvioIcons::paint(painter, QRectF(iconBox_->geometry()), icon_, TalvioColorsContext::colors(this).brand600);
}

}  // namespace talvio
