#pragma once

#include "core/theme/talvio_theme.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

namespace talvio {

// The animated theme of a widget subtree (a window, or a viewer that is always
// dark). A change of theme passes through every intermediate palette over
// 200 ms, linearly; on each step the subtree's QPalette is replaced and every
// widget in it repaints. Controls never keep colours: they read
// TalvioColorsContext::colors(this) while painting. Owned by its root widget.
class ThemeScope final : public QObject {
  Q_OBJECT

 public:
  static constexpr int switchDurationMs = 200;
  ~ThemeScope() override;

  // Gives `root` its own theme (replacing an earlier scope of that widget) without animation.
  static ThemeScope* install(QWidget* root, const TalvioTheme& theme);
  // The scope of `widget` or of its nearest ancestor that has one; nullptr when none.
  static ThemeScope* of(const QWidget* widget);

  QWidget* root() const;
  // The theme in effect now (between two themes while switching).
  const TalvioTheme& current() const { return current_; }
  // The theme being switched to (equal to current() when settled).
  const TalvioTheme& target() const { return target_; }
  bool switching() const;

  // Switches to `theme`: over 200 ms when `animate`, else at once. A switch
  // under way continues from the colours it has reached.
  void setTheme(const TalvioTheme& theme, bool animate = true);

 Q_SIGNALS:
  // After every step of a switch.
  void changed();

 private:
  ThemeScope(QWidget* root, const TalvioTheme& theme);
  void apply(const TalvioTheme& theme);

  QPointer<QWidget> root_;
  TalvioTheme from_;
  TalvioTheme target_;
  TalvioTheme current_;
  QVariantAnimation animation_;
};

// What controls read from the nearest theme while painting.
namespace TalvioColorsContext {

// The palette of the nearest theme; the light palette when there is none.
TalvioColors colors(const QWidget* widget);
// The shadows of the nearest theme; the light shadows when there is none.
TalvioShadows shadows(const QWidget* widget);
// The brightness of the nearest theme; light when there is none.
Brightness brightness(const QWidget* widget);

}  // namespace TalvioColorsContext

}  // namespace talvio
