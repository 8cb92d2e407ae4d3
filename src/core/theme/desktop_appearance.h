#pragma once

#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace talvio {

enum class Brightness { light, dark };

// What the desktop says about appearance: its colour scheme and whether it
// asks for fewer animations. Read from the freedesktop settings portal over
// D-Bus (and kept current through its change signal); without a portal
// answer the scheme follows the lightness of the platform's own palette.
// One per process; tests set the values directly.
class DesktopAppearance final : public QObject {
  Q_OBJECT

 public:
  static DesktopAppearance& instance();

  // The desktop's scheme: the portal's preference, else the platform palette's lightness.
  Brightness colorScheme() const;
  // The platform asks to turn animations off.
  bool animationsDisabled() const { return animationsDisabled_; }
  // The platform asks for reduced motion.
  bool reducedMotion() const { return reducedMotion_; }

  // For tests and for the portal's answers; each emits changed() when the value moves.
  void setPortalColorScheme(std::optional<Brightness> scheme);
  void setAnimationsDisabled(bool disabled);
  void setReducedMotion(bool reduced);

  // Asks the portal for the current values and follows their changes from
  // then on. Does nothing without a session bus; answers arrive later.
  void connectToPortal();

 Q_SIGNALS:
  void changed();

 public Q_SLOTS:
  // The portal's change signal (group, key, value); Qt DBus calls only public slots.
  void onSettingChanged(const QDBusMessage& message);

 private:
  DesktopAppearance();
  void applySetting(const QString& group, const QString& key, const QVariant& value);

  std::optional<Brightness> portalScheme_;
  Brightness paletteScheme_ = Brightness::light;
  bool animationsDisabled_ = false;
  bool reducedMotion_ = false;
  bool connected_ = false;
};

}  // namespace talvio
