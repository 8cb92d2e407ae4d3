/*
 * Queues short notices for one host widget and shows the front one as a card floating near its
 * bottom edge. Showing a notice appends a controller to the queue; if no card is up, the front
 * controller gets a view and the single-shot timer starts. Timeout and explicit hiding meet in
 * hideHere, which removes the view, pops the queue, reports the reason through the controller and
 * moves on to the next notice. The front of the queue therefore belongs to the visible card.
 */
#include "core/widgets/snack_bar_messenger.h"

#include "core/theme/text_block.h"
#include "core/widgets/kit_widget.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace talvio {

namespace {

constexpr const char* messengerProperty = "talvio.snackBarMessenger";
constexpr int kSnackBarMessengerInset = 16;
constexpr int kSnackBarMessengerPadX = 16;
constexpr int kSnackBarMessengerPadY = 14;

// The floating notice: `ink` card, 10 px corners, the text in `surface`.
class SnackBarView final : public KitWidget {
 public:
  SnackBarView(QString message, QWidget* parent) : KitWidget(parent), message_(std::move(message)) {
    setAccessibleName(message_);
    setLiveRegion(true);
  }

  // Lays the text out inside the side padding and rounds its height up so the last line is not
  // cut: text 20 px high gives 20 + 28 = 48.
  int heightFor(int width) const {
    TextBlock block(message_, TalvioTypography::body());
    block.layout(width - 2 * kSnackBarMessengerPadX);
    return int(std::ceil(block.size().height())) + 2 * kSnackBarMessengerPadY;
  }

  QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto c = colors();
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.ink);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    // Style and width must match heightFor, or the text no longer fits the card that was sized for
    // it.
    TextBlock block(message_, TalvioTypography::body());
    block.layout(width() - 2 * kSnackBarMessengerPadX);
    block.draw(painter, QPointF(kSnackBarMessengerPadX, kSnackBarMessengerPadY), c.surface);
  }

 private:
  QString message_;
};

}  // namespace

void SnackBarController::markClosed(SnackBarClosedReason reason) {
  // The first reason wins, so the signal is emitted at most once per notice.
  if (closed_) return;
  closed_ = reason;
  Q_EMIT closed(reason);
}

SnackBarMessenger::SnackBarMessenger(QWidget* host) : QObject(host), host_(host) {
  // Stored as a plain QObject pointer because of() reads that exact type back before casting it.
  host->setProperty(messengerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
  host->installEventFilter(this);
  timer_.setSingleShot(true);
  // Calls hideHere directly, so a subclass that overrides the virtual hide methods does not
  // reroute timeouts.
  connect(&timer_, &QTimer::timeout, this, [this] { hideHere(SnackBarClosedReason::timeout); });
}

SnackBarMessenger::~SnackBarMessenger() {
  // Clears the entry on a host that outlives the messenger, so of() cannot return a dangling
  // pointer.
  if (host_) host_->setProperty(messengerProperty, QVariant());
}

SnackBarMessenger* SnackBarMessenger::of(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* messenger = qobject_cast<SnackBarMessenger*>(w->property(messengerProperty).value<QObject*>())) {
      return messenger;
    }
  }
  return nullptr;
}

SnackBarController* SnackBarMessenger::showSnackBar(SnackBar notice) { return showHere(std::move(notice)); }

void SnackBarMessenger::hideCurrentSnackBar(SnackBarClosedReason reason) { hideHere(reason); }

void SnackBarMessenger::removeCurrentSnackBar(SnackBarClosedReason reason) { hideHere(reason); }

SnackBarController* SnackBarMessenger::current() const {
  return view_ && !queue_.empty() ? queue_.front().data() : nullptr;
}

SnackBarController* SnackBarMessenger::showHere(SnackBar notice) {
  auto* controller = new SnackBarController(std::move(notice), this);
  queue_.emplace_back(controller);
  if (!view_) showNext();
  return controller;
}

void SnackBarMessenger::hideHere(SnackBarClosedReason reason) {
  if (!view_ || queue_.empty()) return;
  timer_.stop();
  // Deleting the view also nulls the QPointer, which is how showHere and current() learn that no
  // card is up.
  delete view_;
  QPointer<SnackBarController> done = queue_.front();
  queue_.pop_front();
  if (done) {
    done->markClosed(reason);
    // Deferred, so slots still running on the signal keep a valid controller.
    done->deleteLater();
  }
  showNext();
}

void SnackBarMessenger::showNext() {
  while (!queue_.empty() && !queue_.front()) queue_.pop_front();
  if (queue_.empty() || !host_) return;
  auto* view = new SnackBarView(queue_.front()->notice().message, host_);
  view->setKey(queue_.front()->notice().key);
  view_ = view;
  place();
  view->show();
  view->raise();
  // The duration counts from here, so time spent waiting in the queue does not shorten it.
  timer_.start(queue_.front()->notice().duration);
}

void SnackBarMessenger::place() {
  auto* view = static_cast<SnackBarView*>(view_.data());
  if (!view || !host_) return;
  const int width = std::max(0, host_->width() - 2 * kSnackBarMessengerInset);
  const int height = view->heightFor(width);
  // In a 400 × 600 host a 48 px high card gets the geometry (16, 536, 368, 48), ending 16 px above
  // the bottom.
  view->setGeometry(kSnackBarMessengerInset, host_->height() - kSnackBarMessengerInset - height, width, height);
}

bool SnackBarMessenger::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) place();
  // The host must still handle its own resize, so the event is not consumed.
  return false;
}

}  // namespace talvio
