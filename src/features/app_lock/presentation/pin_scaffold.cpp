/*
 * Lays out a PIN page inside a scroll view: logo, title, message line, pad, then the footer pushed
 * down by a stretch. The constructor builds the tree once; afterwards setTexts changes the wording
 * and resizeEvent switches between normal and tight paddings. The back button is a child of the
 * frame, not of the page, so it stays put while the page scrolls.
 */
#include "features/app_lock/presentation/pin_scaffold.h"

#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/talvio_logo.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "features/app_lock/presentation/pin_pad.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

namespace {
constexpr int logoSize = 120;
// The band the logo is laid out in (17/30 of it); the artwork reaches past it
// by its transparent margins, 30 px above and 22 px below.
constexpr int logoBand = 68;
// Subtracted from the band's top to place the logo: with a band at y = 72 the logo starts at 42.
constexpr int logoAbove = 30;
constexpr int kPinScaffoldPadding = 24;
constexpr int topPadding = 72;
constexpr int padGap = 32;
constexpr int shortPadGap = 24;
}  // namespace

// Holds the logo's place in the column and keeps the logo over it.
class PinScaffold::LogoBand final : public QWidget {
 public:
  // The band takes part in the layout in place of the logo, which is taller and would push the
  // title down.
  LogoBand(TalvioLogo* logo, QWidget* parent) : QWidget(parent), logo_(logo) { setFixedHeight(logoBand); }

 protected:
  void moveEvent(QMoveEvent*) override { follow(); }
  void resizeEvent(QResizeEvent*) override { follow(); }

 private:
  // Band and logo share the same parent, so the band's own position can be used directly. The logo
  // is outside the layout and must be moved again on each move or resize; a 464 px band puts it
  // (464 - 120) / 2 = 172 px in.
  void follow() { logo_->move(x() + (width() - logoSize) / 2, y() - logoAbove); }
  TalvioLogo* logo_;
};

PinScaffold::PinScaffold(PinPad* pad, QWidget* footer, TlButton* back, QWidget* parent)
    : QWidget(parent), pad_(pad), back_(back) {
  page_ = new QWidget;
  logo_ = new TalvioLogo(logoSize, page_);
  logo_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* band = new LogoBand(logo_, page_);
  title_ = new TlText(QString(), TalvioTypography::sectionTitle(), ColorRole::ink, page_);
  title_->setAlignment(Qt::AlignHCenter);
  title_->setHeading(true);
  message_ = new TlText(QString(), TalvioTypography::body(), ColorRole::inkMuted, page_);
  message_->setAlignment(Qt::AlignHCenter);
  message_->setKey(QStringLiteral("pin.message"));

  auto* column = new QVBoxLayout(page_);
  column->setSpacing(0);
  column->addWidget(band);
  column->addSpacing(8);
  column->addWidget(title_);
  column->addSpacing(8);
  column->addWidget(message_);
  // Kept as a member because applyPaddings changes its height later; the layout owns it.
  padGap_ = new QSpacerItem(0, padGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addSpacerItem(padGap_);
  column->addWidget(pad_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  if (footer) {
    column->addSpacing(24);
    column->addWidget(footer);
  }
  // The artwork's margins may overlap the title; the title paints over them.
  logo_->lower();

  scroll_ = new TlScrollView(this);
  scroll_->setPage(page_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);
  if (back_) {
    back_->setParent(this);
    back_->move(4, 4);
    back_->raise();
  }
  applyPaddings();
}

void PinScaffold::setTexts(const QString& title, const QString& subtitle, const std::optional<QString>& message,
                           bool messageIsError) {
  title_->setText(title);
  // Message and subtitle share one line, so a message hides the subtitle until it is gone.
  message_->setText(message.value_or(subtitle));
  message_->setColorRole(message && messageIsError ? ColorRole::danger : ColorRole::inkMuted);
  // Only a message is marked as a live region; the plain subtitle is not.
  message_->setLiveRegion(message.has_value());
}

// Records the mode it applied in short_, which resizeEvent compares with the current height. The
// short mode saves 48 px above the logo and 8 px above the pad.
void PinScaffold::applyPaddings() {
  short_ = isShort();
  page_->layout()->setContentsMargins(kPinScaffoldPadding, short_ ? kPinScaffoldPadding : topPadding, kPinScaffoldPadding, kPinScaffoldPadding);
  padGap_->changeSize(0, short_ ? shortPadGap : padGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
  // A spacer changed with changeSize takes effect only once the layout is invalidated.
  page_->layout()->invalidate();
}

void PinScaffold::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TalvioColorsContext::colors(this).surface);
}

void PinScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The paddings change only when the height crosses the limit: 699 is short, 700 is not.
  if (isShort() != short_) applyPaddings();
  if (back_) back_->raise();
}

}  // namespace talvio
