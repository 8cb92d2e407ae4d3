/*
 * Builds the mute choice as a card of two scroll views: top_ with the header and options, footer_
 * with the buttons. A tap on an option goes through choose() and changes choice_, and the confirm
 * button closes the surrounding route with that value. The card's height comes from the layouts of
 * both pages: placeIn() caps their sum to the window, and resizeEvent() shares out what was
 * granted.
 */
#include "core/widgets/tl_mute_dialog.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/tl_ruled_strip.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_dialog.h"
#include "core/widgets/tl_mute_option.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvio {

namespace {

constexpr int kMuteDialogMargin = 24;

}  // namespace

TlMuteDialog::TlMuteDialog(const QString& title, MuteDuration initial, QWidget* parent)
    : TlRouteContent(parent), choice_(initial) {
  setObjectName(QStringLiteral("muteSheet.dialog"));
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(title);
  const KitTexts& words = AppLocalizations::ofOrEnglish(parent).kit();

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new TlRuledStrip(false, page);
  header->setMinimumHeight(56);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(4, 0, 4, 1);
  headerRow->setSpacing(0);
  headerRow->addSpacing(12);
  auto* heading = new TlText(title, TalvioTypography::heading().withHeight(25.0 / 17.0), ColorRole::ink, header);
  heading->setHeading(true);
  headerRow->addWidget(heading, 1, Qt::AlignVCenter);
  headerRow->addSpacing(4);
  auto* close = new TlButton(header);
  close->setIcon(tlIcon("x"));
  close->setTooltip(words.close());
  close->setVariant(TlButtonVariant::plain);
  close->setSize(TlButtonSize::medium);
  close->setKey(QStringLiteral("muteSheet.close"));
  // closeFrom() climbs from the button to its route, so the dialog needs no pointer to the route.
  // The empty result means dismissed.
  close->setOnPressed([close] { TlModalRoute::closeFrom(close, {}); });
  headerRow->addWidget(close, 0, Qt::AlignVCenter);
  column->addWidget(header);

  auto* list = new QVBoxLayout;
  list->setContentsMargins(16, 4, 16, 8);
  list->setSpacing(0);
  for (MuteDuration value : allMuteDurations) {
    // The initial value is both checked and given the focus when its row is shown.
    auto* option = new MuteOption(
        value, value == initial, [this, value] { choose(value); }, value == initial, page);
    // Plain pointers for choose(); the page owns the rows.
    options_.push_back(option);
    list->addWidget(option);
  }
  column->addLayout(list);
  top_ = TlDialog::scrolling(page);
  top_->setParent(this);

  auto* footer = new TlRuledStrip(true, nullptr);
  auto* footerBox = new QVBoxLayout(footer);
  footerBox->setContentsMargins(16, 13, 16, 12);
  auto* cancel = new TlButton(words.cancel(), {}, TlButtonVariant::secondary, TlButtonSize::desktop);
  cancel->setKey(QStringLiteral("muteSheet.cancel"));
  cancel->setOnPressed([cancel] { TlModalRoute::closeFrom(cancel, {}); });
  auto* mute = new TlButton(words.muteConfirm(), {}, TlButtonVariant::primary, TlButtonSize::desktop);
  mute->setKey(QStringLiteral("muteSheet.confirm"));
  // choice_ is read when the button is pressed, so it holds the latest tap. It travels as an int,
  // which showTlMuteChoice() casts back.
  mute->setOnPressed([this, mute] { TlModalRoute::closeFrom(mute, int(choice_)); });
  footerBox->addWidget(new TlWrap({cancel, mute}, 8, 8, Qt::AlignRight, footer));
  footer_ = TlDialog::scrolling(footer);
  footer_->setParent(this);
}

void TlMuteDialog::choose(MuteDuration value) {
  // Updating the whole group clears the earlier check; the route stays open until a button is
  // pressed.
  choice_ = value;
  for (MuteOption* option : options_) option->setSelected(option->value() == value);
}

// Asks the layouts for a given width, since a narrower card can wrap the title or the buttons onto
// more lines.
int TlMuteDialog::naturalHeight(int width) const {
  return top_->page()->layout()->totalHeightForWidth(width) + footer_->page()->layout()->totalHeightForWidth(width);
}

// A 1000x700 window and a natural height of 420 give 360x420 at (320, 140). A 300x300 window gives
// a width of 252 and a height of at most 252.
QRect TlMuteDialog::placeIn(const QSize& window) const {
  const int width = std::min(maxWidth, std::max(0, window.width() - 2 * kMuteDialogMargin));
  const int height = std::min(naturalHeight(width), std::max(0, window.height() - 2 * kMuteDialogMargin));
  return {(window.width() - width) / 2, (window.height() - height) / 2, width, height};
}

void TlMuteDialog::resizeEvent(QResizeEvent* event) {
  TlRouteContent::resizeEvent(event);
  int footer = footer_->page()->layout()->totalHeightForWidth(width());
  int top = top_->page()->layout()->totalHeightForWidth(width());
  // Too little height: with 252 px, a top of 380 and a footer of 160, both get 126. A footer of 69
  // keeps its 69 and leaves 183 to the top. Whatever does not fit scrolls.
  if (top + footer > height()) {
    footer = std::min(footer, height() / 2);
    top = height() - footer;
  }
  top_->setGeometry(0, 0, width(), top);
  footer_->setGeometry(0, top, width(), footer);
}

void TlMuteDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  // This radius has to match cardRadius(), which the route uses for the shadow. The corners stay
  // unpainted, so the backdrop shows there.
  card.addRoundedRect(QRectF(rect()), 16, 16);
  painter.fillPath(card, TalvioColorsContext::colors(this).surface);
}

}  // namespace talvio
