#pragma once

#include "core/diagnostics/uncaught_errors.h"
#include "core/theme/talvio_colors.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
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

  // Runs `task` and hands its answer to `done` only while this screen exists.
  template <typename T, typename F>
  void whenDone(QCoro::Task<T> task, F done) {
    spawn(deliver<T, F>(QPointer<QWidget>(this), std::move(task), std::move(done)));
  }

  template <typename F>
  void whenDone(QCoro::Task<> task, F done) {
    spawn(deliverDone<F>(QPointer<QWidget>(this), std::move(task), std::move(done)));
  }

  void paintEvent(QPaintEvent* event) override;

  ProviderContainer& container_;
  AppRouter& router_;

 private:
  template <typename T, typename F>
  static QCoro::Task<> deliver(QPointer<QWidget> owner, QCoro::Task<T> task, F done) {
    T answer = co_await std::move(task);
    if (owner) done(std::move(answer));
  }
  template <typename F>
  static QCoro::Task<> deliverDone(QPointer<QWidget> owner, QCoro::Task<> task, F done) {
    co_await std::move(task);
    if (owner) done();
  }

  WidthClassWatcher* watcher_ = nullptr;
  QWidget* content_ = nullptr;
  ColorRole background_ = ColorRole::bg;
};

}  // namespace talvio
