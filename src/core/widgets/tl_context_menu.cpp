#include "core/widgets/tl_context_menu.h"

#include "l10n/app_localizations.h"
#include "l10n/kit_texts.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace talvio {

namespace {

// What the route closes with: a pick carries its value in a list, so that a
// pick of a null value differs from a dismissal.
QVariant picked(const QVariant& value) { return QVariantList{value}; }

}  // namespace

QSize atPointerRoom(const QSize& window) {
  constexpr int m = TlContextMenuPage::margin;
  return {std::max(0, window.width() - 2 * m), std::max(0, window.height() - 2 * m)};
}

QPoint placeAtPointer(const QPoint& pointer, const QSize& card, const QSize& window) {
  constexpr int m = TlContextMenuPage::margin;
  int x = pointer.x();
  int y = pointer.y();
  if (x + card.width() > window.width() - m) x = window.width() - m - card.width();
  if (y + card.height() > window.height() - m) y = window.height() - m - card.height();
  x = std::clamp(x, m, std::max(m, window.width()));
  y = std::clamp(y, m, std::max(m, window.height()));
  return {x, y};
}

TlContextMenuPage::TlContextMenuPage(QPoint globalPosition, std::vector<TlMenuItem> items,
                                     std::optional<QString> semanticLabel, int width, QWidget* parent)
    : TlRouteContent(parent), globalPosition_(globalPosition) {
  card_ = new TlMenuCard(
      std::move(items), [this](const QVariant& value) { finish(value); }, width, true, std::move(semanticLabel), this);
  fade_.setDuration(fadeMs);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOpacity(v.toDouble()); });
  connect(&fade_, &QVariantAnimation::finished, this, [this] {
    if (!closing_) setOpacity(1.0);
  });
}

void TlContextMenuPage::showEvent(QShowEvent* event) {
  TlRouteContent::showEvent(event);
  if (closing_ || fade_.state() == QAbstractAnimation::Running) return;
  setOpacity(0.0);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  fade_.start();
}

void TlContextMenuPage::setOpacity(double opacity) {
  // At full strength the page draws directly; the effect costs an offscreen pass.
  if (opacity >= 1.0) {
    setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

void TlContextMenuPage::resizeEvent(QResizeEvent* event) {
  TlRouteContent::resizeEvent(event);
  const QSize room = atPointerRoom(size());
  const QSize wanted = card_->sizeHint();
  const QSize cardSize(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
  const QPoint pointer = mapFromGlobal(globalPosition_);
  card_->setGeometry(QRect(placeAtPointer(pointer, cardSize, size()), cardSize));
}

void TlContextMenuPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  TlMenuCard::paintShadow(painter, QRectF(card_->geometry()), this);
}

void TlContextMenuPage::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!card_->geometry().contains(event->position().toPoint())) finish(std::nullopt);
}

void TlContextMenuPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    finish(std::nullopt);
    return;
  }
  TlRouteContent::keyPressEvent(event);
}

void TlContextMenuPage::finish(std::optional<QVariant> value) {
  if (closing_) return;
  closing_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const QVariant result = value ? picked(*value) : QVariant();
  fade_.stop();
  disconnect(&fade_, &QVariantAnimation::finished, this, nullptr);
  connect(&fade_, &QVariantAnimation::finished, this, [this, result] {
    if (auto* route = TlModalRoute::of(this)) route->close(result);
  });
  const double from = graphicsEffect() ? static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->opacity() : 1.0;
  fade_.setStartValue(from);
  fade_.setEndValue(0.0);
  fade_.start();
}

QCoro::Task<std::optional<QVariant>> showTlContextMenu(QWidget* opener, QPoint globalPosition,
                                                       std::vector<TlMenuItem> items,
                                                       std::optional<QString> semanticLabel, int width) {
  auto* page = new TlContextMenuPage(globalPosition, std::move(items), std::move(semanticLabel), width);
  // The toolkit's barrier label for a menu.
  auto* route = TlModalRoute::open(opener, page, AppLocalizations::ofOrEnglish(opener).kit().dismiss());
  auto task = route->result();
  const QVariant result = co_await std::move(task);
  if (result.typeId() != QMetaType::QVariantList) co_return std::nullopt;
  co_return result.toList().value(0);
}

}  // namespace talvio
