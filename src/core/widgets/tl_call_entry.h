#pragma once

#include "core/widgets/kit_widget.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace talvio {

class FocusRing;

enum class TlCallIcon { phone, video };

// The "Call back"-style chip of a call entry: a button node of its own.
class TlCallActionChip : public KitWidget {
  Q_OBJECT

 public:
  TlCallActionChip(QString label, std::function<void()> onAction, QWidget* parent = nullptr);

  QString label() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override { return label_; }
  bool accessiblePress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  std::function<void()> onAction_;
  FocusRing* ring_;
};

// A call in the history: a centred pill with the phone or camera icon and the
// call's text, and an action chip when the caller gives both its label and
// action. The entry's own accessible name is set by the thread; icon and
// text are not nodes of their own, the chip is.
class TlCallEntry : public QWidget {
  Q_OBJECT

 public:
  struct Config {
    QString label{};
    TlCallIcon icon = TlCallIcon::phone;
    bool alert = false;
    std::optional<QString> actionLabel{};
    std::function<void()> onAction{};
    QString actionKey{};
  };

  explicit TlCallEntry(Config config, QWidget* parent = nullptr);

  const Config& config() const { return config_; }
  TlCallActionChip* chip() const { return chip_; }
  // The pill's box, centred in the widget, at the current width.
  QRectF pillRect() const;
  // The main row (icon and text) inside the widget.
  QRectF mainRowRect() const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Layout {
    QSizeF pill;
    QRectF row;   // relative to the pill
    QRectF chip;  // relative to the pill; empty without a chip
  };
  Layout layoutFor(double width) const;
  double mainRowWidth() const;

  Config config_;
  TlCallActionChip* chip_ = nullptr;
};

}  // namespace talvio
