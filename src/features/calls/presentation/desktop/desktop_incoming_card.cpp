/*
 * Announces a ringing call and turns a press on one of its buttons into a CallWindowAction for the
 * host's callback. The constructor installs an empty column, rebuild() fills it from the card's
 * own copy of the call, and setCall() comes back to rebuild() when the caller's name or the kind
 * of call differs. The buttons paint themselves, and pointer, keyboard and assistive technology
 * all end in the same stored callback. The column has to exist before the first rebuild(), which
 * reads it back through layout().
 */
#include "features/calls/presentation/desktop/desktop_incoming_card.h"

#include "core/widgets/focus_ring.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/tl_avatar.h"
#include "features/calls/domain/call_window_host.h"
#include "features/calls/presentation/widgets/call_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/call_texts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace talvio {

namespace {

// One of the card's buttons: a button for assistive technology, with the
// kit's focus ring (radius 10).
class CardButton final : public KitWidget {
 public:
  CardButton(QString label, QColor background, QColor foreground, bool outlined, std::function<void()> onPressed,
             QString key)
      : label_(std::move(label)),
        background_(background),
        foreground_(foreground),
        outlined_(outlined),
        onPressed_(std::move(onPressed)) {
    setKey(key);
    setAccessibleName(label_);
    setMinimumHeight(40);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    new FocusRing(this, FocusRingOptions{.radius = 10});
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  // Runs a copy of the callback: the press may lead to the card being rebuilt or closed, which
  // would destroy this button and onPressed_ in the middle of the call.
  bool accessiblePress() override {
    const auto action = onPressed_;
    action();
    return true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the box is moved in by half a pixel. On a button
    // 100 wide it runs from 0.5 to 99.5 and the line covers whole pixels instead of being cut at
    // the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(outlined_ ? QPen(QColor(255, 255, 255, 0x66), 1) : Qt::NoPen);
    painter.setBrush(background_);
    painter.drawRoundedRect(box, 10, 10);
    QFont font = painter.font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(foreground_);
    // Leaves 8 pixels free on each side; on a button 110 wide a label longer than 94 pixels ends
    // in an ellipsis.
    const QRect text = rect().adjusted(8, 0, -8, 0);
    painter.drawText(text, Qt::AlignCenter, painter.fontMetrics().elidedText(label_, Qt::ElideRight, text.width()));
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    const auto action = onPressed_;
    action();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      const auto action = onPressed_;
      action();
      return;
    }
    KitWidget::keyPressEvent(event);
  }

 private:
  QString label_;
  QColor background_;
  QColor foreground_;
  bool outlined_;
  std::function<void()> onPressed_;
};

}  // namespace

DesktopIncomingCard::DesktopIncomingCard(Call call, std::function<void(CallWindowAction)> onAction, QWidget* parent)
    : KitContainer(parent), call_(std::move(call)), onAction_(std::move(onAction)) {
  setObjectName(QStringLiteral("call.card"));
  // A route of its own for assistive technology, named for the call.
  setAccessibleRole(QAccessible::Dialog);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  rebuild();
}

int DesktopIncomingCard::cardWidth(const Call& call) { return callCardSize(call).width(); }

// The comparison has to come before the assignment, or old and new would be equal every time. The
// copy is replaced even when nothing visible changed, so call_ does not fall behind the caller's
// state.
void DesktopIncomingCard::setCall(const Call& call) {
  // Built again only for what it shows: its buttons keep the focus otherwise.
  const bool same = call.peer.name == call_.peer.name && call.isVideo() == call_.isVideo();
  call_ = call;
  if (!same) rebuild();
}

void DesktopIncomingCard::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Created while the old buttons still exist, since clearLayout() takes them away, and in scope
  // until the new ones are in place.
  const FocusKeeper keeper(this);
  clearLayout(column);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const CallTexts& words = texts.calls();
  const bool video = call_.isVideo();
  setAccessibleName(video ? texts.callCardVideoSemantics(call_.peer.name) : texts.callCardVoiceSemantics(call_.peer.name));
  setFixedWidth(cardWidth(call_));
  auto* who = new QHBoxLayout;
  who->setSpacing(12);
  who->addWidget(new TlAvatar(call_.peer.name, TlAvatarSize::list));
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  QLabel* name = callLabel(call_.peer.name, 17, 600, Qt::white, Qt::AlignLeft);
  name->setObjectName(QStringLiteral("call.card.name"));
  names->addWidget(name);
  names->addWidget(callLabel(video ? words.incomingVideoCall() : words.incomingVoiceCall(), 13, 400, CallPalette::grey,
                             Qt::AlignLeft));
  who->addLayout(names, 1);
  column->addLayout(who);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  // Makes one closure for each button. onAction_ is looked up at the press, and a card without a
  // callback ignores the press.
  auto act = [this](CallWindowAction action) {
    return [this, action] {
      if (onAction_) onAction_(action);
    };
  };
  // The buttons share the row with equal stretch. A voice card 340 wide has 340 - 32 - 8 = 300
  // pixels for two, about 150 each; a video card 380 wide has 380 - 32 - 16 = 332 for three, about
  // 110 each.
  buttons->addWidget(new CardButton(words.decline(), CallPalette::red, Qt::white, false,
                                    act(CallWindowAction::decline), QStringLiteral("call.card.decline")),
                     1);
  if (video) {
    buttons->addWidget(new CardButton(words.voiceOnly(), Qt::transparent, Qt::white, true,
                                      act(CallWindowAction::acceptVoiceOnly), QStringLiteral("call.card.voiceOnly")),
                       1);
  }
  buttons->addWidget(new CardButton(words.accept(), CallPalette::teal, CallPalette::navy, false,
                                    act(CallWindowAction::accept), QStringLiteral("call.card.accept")),
                     1);
  column->addLayout(buttons);
  // The width is fixed above, so this fits the height to the new content.
  adjustSize();
}

void DesktopIncomingCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(CallPalette::navy);
  painter.drawRoundedRect(rect(), 16, 16);
}

}  // namespace talvio
