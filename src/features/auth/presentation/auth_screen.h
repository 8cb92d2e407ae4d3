#pragma once

#include "core/theme/talvio_colors.h"

#include <QWidget>

#include <vector>

namespace talvio {

class AppRouter;
class ProviderContainer;
class WidthClassWatcher;

// What the gate screens share: the container and router they were built
// with, a background painted in one colour role, and a content widget that
// is built again whenever the window crosses the two-pane width (the screen
// keeps its state; build() makes the widgets from it).
class AuthScreen : public QWidget {
  Q_OBJECT

 public:
  AuthScreen(ProviderContainer& container, AppRouter& router, const QString& key, QWidget* parent = nullptr);

  bool isTwoPane() const;
  QWidget* content() const { return content_; }

 protected:
  // Makes the content for the current width; called at once by rebuild().
  virtual QWidget* build() = 0;
  // Replaces the content; screens call it first from their constructor.
  void rebuild();
  void setBackgroundRole(ColorRole role);
  // The children in one column `spacing` apart, each as wide as the column.
  static QWidget* column(const std::vector<QWidget*>& children, int spacing);

  void paintEvent(QPaintEvent* event) override;

  ProviderContainer& container_;
  AppRouter& router_;

 private:
  WidthClassWatcher* watcher_ = nullptr;
  QWidget* content_ = nullptr;
  ColorRole background_ = ColorRole::bg;
};

}  // namespace talvio
