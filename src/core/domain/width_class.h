#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace talvio {

// How much room the window gives: decides between one-pane and two-pane layouts.
class WidthClass {
 public:
  enum Value { compact, medium, expanded };

  constexpr WidthClass(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  // expanded from 840 logical pixels, medium from 600, compact below.
  static constexpr WidthClass ofWidth(double logicalWidth) {
    if (logicalWidth >= 840) return expanded;
    if (logicalWidth >= 600) return medium;
    return compact;
  }

  // A list and its detail side by side: only when expanded.
  constexpr bool isTwoPane() const { return value_ == expanded; }

  QString name() const;
  // "WidthClass.medium"
  QString toString() const;

 private:
  Value value_;
};

// The width class of the window a view sits in.
class WidthClassContext {
 public:
  static WidthClass widthClass(const QWidget& view);
  static bool isTwoPane(const QWidget& view) { return widthClass(view).isTwoPane(); }
};

// Tells a view when the width class of its window changes, so that it can
// switch layouts. Follows the view into another window when it is reparented
// (noticed when the view itself is reparented or shown).
class WidthClassWatcher : public QObject {
  Q_OBJECT

 public:
  // Owned by the view.
  explicit WidthClassWatcher(QWidget* view);

  WidthClass widthClass() const { return current_; }
  bool isTwoPane() const { return current_.isTwoPane(); }

 Q_SIGNALS:
  // After widthClass() took a new value.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followWindow();
  void update();

  QPointer<QWidget> view_;
  QPointer<QWidget> window_;
  WidthClass current_ = WidthClass::compact;
};

}  // namespace talvio
