#pragma once

#include "core/widgets/kit_widget.h"

namespace talvio {

// Diameter and initials size of an avatar, smallest first.
enum class TlAvatarSize { sm, md, list, lg, xl, xxl, call };

// The picture standing for a person or group: the initials of a display name
// on a `brand-100` disc (a rounded square for groups), with an optional
// online dot at the bottom end corner. The widget is one pixel larger than the
// diameter so the dot can reach past the disc's edge. Hidden from assistive
// technology except for the dot, which is announced as "Online".
class TlAvatar : public KitWidget {
  Q_OBJECT

 public:
  explicit TlAvatar(QString name = {}, TlAvatarSize size = TlAvatarSize::md, bool group = false, bool online = false,
                    QWidget* parent = nullptr);

  static int diameter(TlAvatarSize size);
  static double initialsFontSize(TlAvatarSize size);
  // Diameter of the online dot for an avatar of `size`.
  static int dotDiameter(TlAvatarSize size);

  // The initials shown for a display name: the first characters of the first
  // and last words, or the first Khmer syllable of a Khmer name.
  static QString initialsFor(const QString& name);
  // True when the first code point of `text` is Khmer or a Khmer symbol.
  static bool isKhmer(const QString& text);

  QString name() const { return name_; }
  TlAvatarSize avatarSize() const { return size_; }
  bool group() const { return group_; }
  bool online() const { return online_; }
  bool showsDot() const { return online_ && !group_; }
  // The disc (or square) in widget coordinates.
  QRectF discRect() const;
  QRectF dotRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString name_;
  // Worked out once: the name never changes and paints are frequent.
  QString initials_;
  TlAvatarSize size_;
  bool group_;
  bool online_;
};

}  // namespace talvio
