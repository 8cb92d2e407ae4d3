#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

namespace talvio {

// Why a notice went away.
enum class SnackBarClosedReason { hide, remove, timeout, dismiss };

// A short notice: one line of plain text, shown for `duration`.
struct SnackBar {
  QString message;
  std::chrono::milliseconds duration{4000};
  QString key;
};

// The handle of one shown or queued notice; says when and why it closed.
class SnackBarController final : public QObject {
  Q_OBJECT

 public:
  explicit SnackBarController(SnackBar notice, QObject* parent = nullptr)
      : QObject(parent), notice_(std::move(notice)) {}
  const SnackBar& notice() const { return notice_; }
  bool isClosed() const { return closed_.has_value(); }
  std::optional<SnackBarClosedReason> closedReason() const { return closed_; }
  void markClosed(SnackBarClosedReason reason);

 Q_SIGNALS:
  void closed(talvio::SnackBarClosedReason reason);

 private:
  SnackBar notice_;
  std::optional<SnackBarClosedReason> closed_;
};

// The notices of one screen: shows them one at a time, floating 16 px above
// the bottom of its host, each for its duration. Controls find the messenger
// of their screen with of(). Owned by its host.
class SnackBarMessenger : public QObject {
  Q_OBJECT

 public:
  explicit SnackBarMessenger(QWidget* host);
  ~SnackBarMessenger() override;

  // The messenger of `widget` or of its nearest ancestor; nullptr when none.
  static SnackBarMessenger* of(const QWidget* widget);

  QWidget* host() const { return host_; }

  virtual SnackBarController* showSnackBar(SnackBar notice);
  virtual void hideCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::hide);
  virtual void removeCurrentSnackBar(SnackBarClosedReason reason = SnackBarClosedReason::remove);

  // The notice on screen now, or nullptr.
  SnackBarController* current() const;
  // The widget showing it, or nullptr.
  QWidget* currentView() const { return view_; }

 protected:
  // The ordinary behaviour, for subclasses that route elsewhere.
  SnackBarController* showHere(SnackBar notice);
  void hideHere(SnackBarClosedReason reason);

 private:
  void showNext();
  void place();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QPointer<QWidget> host_;
  std::deque<QPointer<SnackBarController>> queue_;
  QPointer<QWidget> view_;
  QTimer timer_;
};

}  // namespace talvio
