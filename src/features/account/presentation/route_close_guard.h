#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace talvio {

// Keeps the modal route around `content` open while `refuse` says so: a click
// on the backdrop and Escape do nothing then. Owned by the content.
class RouteCloseGuard final : public QObject {
  Q_OBJECT

 public:
  RouteCloseGuard(QWidget* content, std::function<bool()> refuse);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* content_;
  QPointer<QObject> route_;
  std::function<bool()> refuse_;
};

}  // namespace talvio
