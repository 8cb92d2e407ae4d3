#include "core/theme/theme_scope.h"

#include <QHash>
#include <QWidget>

namespace talvio {

namespace {

// The scope of each root, on the UI thread. Every paint looks its scope up on
// the way to the window: a dynamic property would compare the name with every
// property of every widget on that way.
QHash<const QWidget*, ThemeScope*>& scopes() {
  static QHash<const QWidget*, ThemeScope*> byRoot;
  return byRoot;
}

}  // namespace

ThemeScope::ThemeScope(QWidget* root, const TalvioTheme& theme)
    : QObject(root), root_(root), from_(theme), target_(theme), current_(theme) {
  animation_.setDuration(switchDurationMs);
  animation_.setStartValue(0.0);
  animation_.setEndValue(1.0);
  animation_.setEasingCurve(QEasingCurve::Linear);
  connect(&animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { apply(from_.lerp(target_, value.toDouble())); });
  connect(&animation_, &QVariantAnimation::finished, this, [this] { apply(target_); });
}

// Its root may already be half gone: the entry is found by the scope.
ThemeScope::~ThemeScope() {
  scopes().removeIf([this](const auto& entry) { return entry.value() == this; });
}

ThemeScope* ThemeScope::install(QWidget* root, const TalvioTheme& theme) {
  if (auto* existing = scopes().value(root)) {
    existing->setTheme(theme, false);
    return existing;
  }
  auto* scope = new ThemeScope(root, theme);
  scopes().insert(root, scope);
  scope->apply(theme);
  return scope;
}

ThemeScope* ThemeScope::of(const QWidget* widget) {
  const auto& byRoot = scopes();
  for (auto* w = widget; w; w = w->parentWidget()) {
    if (auto* scope = byRoot.value(w)) return scope;
  }
  return nullptr;
}

QWidget* ThemeScope::root() const { return root_; }

bool ThemeScope::switching() const { return animation_.state() == QAbstractAnimation::Running; }

void ThemeScope::setTheme(const TalvioTheme& theme, bool animate) {
  animation_.stop();
  from_ = current_;
  target_ = theme;
  if (!animate || from_ == target_) {
    apply(target_);
    return;
  }
  animation_.start();
}

void ThemeScope::apply(const TalvioTheme& theme) {
  current_ = theme;
  if (root_) {
    root_->setPalette(theme.palette());
    // Kit controls paint from the theme, not from the palette: repaint them all.
    root_->update();
    for (auto* child : root_->findChildren<QWidget*>()) child->update();
  }
  Q_EMIT changed();
}

namespace TalvioColorsContext {

TalvioColors colors(const QWidget* widget) {
  const auto* scope = ThemeScope::of(widget);
  return scope ? scope->current().colors : talvioLightColors();
}

TalvioShadows shadows(const QWidget* widget) {
  const auto* scope = ThemeScope::of(widget);
  return scope ? scope->current().shadows : talvioLightShadows();
}

Brightness brightness(const QWidget* widget) {
  const auto* scope = ThemeScope::of(widget);
  return scope ? scope->current().brightness : Brightness::light;
}

}  // namespace TalvioColorsContext

}  // namespace talvio
