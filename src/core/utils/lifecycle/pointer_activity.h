#pragma once

#include <QObject>

#include <functional>

class QEvent;

namespace talvio {

// Whether a pointer event shows the user at work: hover, move, press, scroll,
// and the start and updates of a trackpad gesture. Releases, cancellations,
// enter and leave and the end of a gesture do not count.
bool isPointerActivity(const QEvent& event);

// Sees every pointer event of the application before any widget handles it
// and calls `onActivity` for those that count. Installed for its lifetime.
class PointerActivityRoute final : public QObject {
 public:
  explicit PointerActivityRoute(std::function<void()> onActivity);
  ~PointerActivityRoute() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> onActivity_;
};

}  // namespace talvio
