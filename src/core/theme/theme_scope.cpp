#include "core/theme/theme_scope.h"

#include <QWidget>

namespace talvio {

namespace {

constexpr const char* scopeProperty = "_talvio_theme_scope";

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

ThemeScope* ThemeScope::install(QWidget* root, const TalvioTheme& theme) {
  if (auto* existing = qobject_cast<ThemeScope*>(root->property(scopeProperty).value<QObject*>())) {
    existing->setTheme(theme, false);
    return existing;
  }
  auto* scope = new ThemeScope(root, theme);
  root->setProperty(scopeProperty, QVariant::fromValue<QObject*>(scope));
  scope->apply(theme);
  return scope;
}

ThemeScope* ThemeScope::of(const QWidget* widget) {
  for (auto* w = widget; w; w = w->parentWidget()) {
    const QVariant value = w->property(scopeProperty);
    if (value.isValid()) {
      if (auto* scope = qobject_cast<ThemeScope*>(value.value<QObject*>())) return scope;
    }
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
