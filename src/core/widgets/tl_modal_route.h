#pragma once

#include "core/widgets/kit_container.h"

#include <QFuture>
#include <QPromise>
#include <QPointer>
#include <QVariant>

#include <memory>

#include <QCoro/QCoroTask>

namespace talvio {

// What a modal route shows: a card that decides where it sits in the window
// (centred dialog, bottom sheet). The route paints the card's large shadow.
class TlRouteContent : public KitContainer {
  Q_OBJECT

 public:
  using KitContainer::KitContainer;

  // The card's rectangle in a window of `window` size; by default its size
  // hint, kept 24 px from every edge, centred.
  virtual QRect placeIn(const QSize& window) const;
  virtual double cardRadius() const { return 16; }
  virtual bool castsShadow() const { return true; }
  // Whether the route dims the window with `overlay`; menus leave it clear.
  virtual bool dimsWindow() const { return true; }
  // Whether a click on the backdrop or Escape may dismiss the route now
  // (a form whose request runs keeps it open).
  virtual bool dismissible() const { return true; }
};

// A modal route above everything in the opener's window: the window is
// dimmed with `overlay`, a click on the dimmed backdrop (or Escape) dismisses
// the route with a null result, and keyboard focus stays inside the content.
// The backdrop is announced by its label ("Cancel"); what lies behind the
// route is out of the tree that assistive technology reads while it is open.
// Deletes itself once closed.
class TlModalRoute final : public QWidget {
  Q_OBJECT

 public:
  // Takes ownership of `content`. The barrier reads "Cancel" unless labelled.
  static TlModalRoute* open(QWidget* opener, QWidget* content, const QString& barrierLabel = {});
  // The route that `widget` lies in, or nullptr.
  static TlModalRoute* of(const QWidget* widget);
  // Closes the route that `inside` lies in, if any.
  static void closeFrom(const QWidget* inside, QVariant result = {});

  QWidget* content() const { return content_; }
  bool isClosed() const { return closed_; }
  // Closes the route with `result` (null: dismissed). Later calls do nothing.
  void close(QVariant result = {});
  // Completes with the route's result once it closes.
  QCoro::Task<QVariant> result();

 Q_SIGNALS:
  void finished(const QVariant& result);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  TlModalRoute(QWidget* window, QWidget* content);
  void place();
  bool dismissible() const;
  void keepFocusInside(QWidget* now);
  void hideWhatIsBehind();

  QPointer<QWidget> window_;
  QWidget* content_ = nullptr;
  QPointer<QWidget> focusBefore_;
  QList<QPointer<QWidget>> hiddenBehind_;
  bool closed_ = false;
  // Outlives the route, so that its result reaches callers after it is gone.
  std::shared_ptr<QPromise<QVariant>> promise_;
};

}  // namespace talvio
