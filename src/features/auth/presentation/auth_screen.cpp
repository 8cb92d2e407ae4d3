/*
 * Keeps one content widget in a layout without margins and paints a colour role behind it. A
 * change of width class calls rebuild(), which swaps the content whole for what the subclass's
 * build() returns. The constructor builds nothing, because build() is still pure virtual at that
 * point; a subclass calls rebuild() once its own members are ready.
 */
#include "features/auth/presentation/auth_screen.h"

#include "core/domain/width_class.h"
#include "core/theme/theme_scope.h"

#include <QPainter>
#include <QVBoxLayout>

namespace talvio {

AuthScreen::AuthScreen(ProviderContainer& container, AppRouter& router, const QString& key, QWidget* parent)
    : QWidget(parent), container_(container), router_(router) {
  setObjectName(key);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  watcher_ = new WidthClassWatcher(this);
  connect(watcher_, &WidthClassWatcher::changed, this, [this] { rebuild(); });
}

bool AuthScreen::isTwoPane() const { return WidthClassContext::isTwoPane(*this); }

void AuthScreen::rebuild() {
  // The old content is still in place while build() runs, so a subclass can move widgets it keeps
  // into the new tree first.
  QWidget* next = build();
  if (content_) {
    // Out of the tree at once (no stale keys), deleted later: the call may
    // come from one of its own buttons.
    layout()->removeWidget(content_);
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = next;
  layout()->addWidget(content_);
  update();
}

void AuthScreen::setBackgroundRole(ColorRole role) {
  background_ = role;
  update();
}

QWidget* AuthScreen::column(const std::vector<QWidget*>& children, int spacing) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* child : children) layout->addWidget(child);
  return holder;
}

void AuthScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), TalvioColorsContext::colors(this).role(background_));
}

}  // namespace talvio
