/*
 * Shows one message in one of three presentations, built from the stored parameters. rebuild()
 * picks the presentation from the layout and the window's width class, discards the old widget
 * tree and makes a new one; it runs from the constructor and again when the watcher reports a
 * change. The content widget survives this: it is moved out before the old tree is deleted, and
 * into the new page if that shows it.
 */
#include "core/widgets/tl_full_screen_state.h"

#include "core/widgets/tl_card.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_icons.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_scroll.h"
#include "core/widgets/tl_text.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace talvio {

namespace {

// The tinted circle with the tone's icon.
class StateCircle final : public KitWidget {
 public:
  StateCircle(QString icon, TlStateTone tone, int circle, int iconSize, QWidget* parent)
      : KitWidget(parent), icon_(std::move(icon)), tone_(tone), iconSize_(iconSize) {
    setFixedSize(circle, circle);
    setExcludedFromAccessibility(true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    const auto tone = stateToneColors(tone_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.role(tone.circle));
    painter.drawEllipse(QRectF(rect()));
    TalvioIcons::paint(painter, QRectF(rect()), icon_, c.role(tone.icon), iconSize_);
  }

 private:
  QString icon_;
  TlStateTone tone_;
  int iconSize_;
};

// Centres a widget in a column, as wide as the column up to `maxWidth`.
void addCentered(QVBoxLayout* column, QWidget* widget, int maxWidth = QWIDGETSIZE_MAX) {
  // The check matters for widgets with a limit of their own: StateCircle has a fixed size, and
  // setting QWIDGETSIZE_MAX would lift its maximum width.
  if (maxWidth < QWIDGETSIZE_MAX) widget->setMaximumWidth(maxWidth);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // With a limit of 280 in a 600 px column, 320 px are left over, 160 on each side.
  row->addStretch(1);
  // The widget wins the room; what its limit leaves goes to both sides alike.
  row->addWidget(widget, 1000);
  row->addStretch(1);
  column->addLayout(row);
}

}  // namespace

TlStateToneColors stateToneColors(TlStateTone tone) {
  switch (tone) {
    case TlStateTone::brand:
      return {ColorRole::brand100, ColorRole::brand700};
    case TlStateTone::neutral:
      return {ColorRole::surfaceSunken, ColorRole::inkMuted};
    case TlStateTone::danger:
      return {ColorRole::danger100, ColorRole::danger};
    case TlStateTone::warning:
      return {ColorRole::warning100, ColorRole::warning};
  }
  // Reached only by a value outside the enumerators, which gets the neutral colours.
  return {ColorRole::surfaceSunken, ColorRole::inkMuted};
}

TlFullScreenState::TlFullScreenState(TlFullScreenStateParams params, QWidget* content, QWidget* parent)
    : QWidget(parent), params_(std::move(params)), content_(content) {
  if (content_) {
    content_->setParent(this);
    content_->hide();
  }
  // rebuild() adds to this layout and asks the watcher for the width class, so both must exist
  // before the first call.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  watcher_ = new WidthClassWatcher(this);
  connect(watcher_, &WidthClassWatcher::changed, this, &TlFullScreenState::rebuild);
  rebuild();
}

TlFullScreenState::~TlFullScreenState() = default;

void TlFullScreenState::rebuild() {
  Presentation next = Presentation::centered;
  if (params_.layout == TlStateLayout::page) {
    next = watcher_->isTwoPane() ? Presentation::card : Presentation::phonePage;
  }
  // body_ is null on the first call, so that call builds even though presentation_ already starts
  // as centered. Later calls with the same outcome keep the widgets as they are.
  if (body_ && next == presentation_) return;
  presentation_ = next;
  // Keep the caller's content across presentations.
  if (content_) {
    // The content may be a child of the old page, so it has to move back to this widget before
    // body_ is deleted, or it would be destroyed along with it.
    content_->hide();
    content_->setParent(this);
  }
  delete body_;

  const bool compact = params_.compact && presentation_ == Presentation::centered;
  auto* scroll = new TlScrollView(this);
  body_ = scroll;
  layout()->addWidget(scroll);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setSpacing(0);
  // Where the parts below go: the page's own column, or the card's layout once the card case swaps
  // it.
  QVBoxLayout* inner = column;

  TextStyle titleStyle = TalvioTypography::sectionTitle();
  TextStyle bodyStyle = TalvioTypography::body();
  int titleGap = 16, bodyGap = 8, contentGap = 0, actionsGap = 24, buttonGap = 8;
  TlButtonSize buttonSize = TlButtonSize::adaptive;
  int textWidth = 280;
  switch (presentation_) {
    case Presentation::centered:
      column->setContentsMargins(24, 24, 24, 24);
      column->addStretch(1);
      if (compact) {
        titleStyle = TalvioTypography::heading();
        bodyStyle = TalvioTypography::small().withHeight(20.0 / 13.0);
        textWidth = QWIDGETSIZE_MAX;
      }
      break;
    case Presentation::card: {
      column->setContentsMargins(16, 32, 16, 32);
      column->addStretch(1);
      auto* card = new TlCard(page);
      addCentered(column, card, 400);
      // The card is the column's only item, so both stretches go in here; the centered case gets
      // its closing one after its parts are added.
      column->addStretch(1);
      inner = new QVBoxLayout(card);
      inner->setContentsMargins(32, 32, 32, 32);
      inner->setSpacing(0);
      titleGap = 12, bodyGap = 12, contentGap = 20, actionsGap = 20, buttonGap = 4;
      buttonSize = TlButtonSize::desktop;
      textWidth = QWIDGETSIZE_MAX;
      break;
    }
    case Presentation::phonePage:
      column->setContentsMargins(24, 96, 24, 24);
      titleGap = 16, bodyGap = 16, contentGap = 24, actionsGap = 24, buttonGap = 4;
      buttonSize = TlButtonSize::large;
      textWidth = QWIDGETSIZE_MAX;
      break;
  }

  const int circle = compact ? 64 : 72;
  addCentered(inner, new StateCircle(params_.icon, params_.tone, circle, compact ? 28 : 32, page));
  inner->addSpacing(titleGap);
  auto* title = new TlText(params_.title, titleStyle, ColorRole::ink, page);
  title->setAlignment(Qt::AlignHCenter);
  title->setHeading(true);
  title->setObjectName(QStringLiteral("tlFullScreenState.title"));
  addCentered(inner, title);
  if (params_.body) {
    inner->addSpacing(bodyGap);
    auto* body = new TlText(*params_.body, bodyStyle, ColorRole::inkMuted, page);
    body->setAlignment(Qt::AlignHCenter);
    body->setObjectName(QStringLiteral("tlFullScreenState.body"));
    addCentered(inner, body, textWidth);
  }
  // In the centered presentation the content stays hidden and parented to this widget. content_ is
  // a QPointer, so it also reads as null once the content has been deleted elsewhere.
  if (content_ && presentation_ != Presentation::centered) {
    inner->addSpacing(contentGap);
    content_->setParent(page);
    inner->addWidget(content_);
    content_->show();
  }
  // Takes up the spare height, which pushes the buttons to the bottom of the page.
  if (presentation_ == Presentation::phonePage) inner->addStretch(1);
  if (!params_.actions.empty()) {
    inner->addSpacing(actionsGap);
    bool first = true;
    for (const auto& action : params_.actions) {
      // The gap goes between buttons only: three in the centered presentation take 24 before the
      // first and 8 before each of the other two.
      if (!first) inner->addSpacing(buttonGap);
      first = false;
      auto* button = new TlButton(action.label, action.onPressed, action.variant, buttonSize, page);
      button->setKey(action.key);
      button->setBusy(action.busy);
      button->setFullWidth(true);
      addCentered(inner, button, presentation_ == Presentation::centered ? 280 : QWIDGETSIZE_MAX);
    }
  }
  if (presentation_ == Presentation::centered) column->addStretch(1);
  scroll->setPage(page);
}

}  // namespace talvio
