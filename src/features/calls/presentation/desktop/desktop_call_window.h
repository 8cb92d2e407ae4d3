#pragma once

#include "core/widgets/kit_container.h"
#include "core/widgets/kit_widget.h"
#include "features/calls/domain/call.h"
#include "features/calls/domain/call_video.h"
#include "features/calls/presentation/widgets/call_widgets.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace talvio {

class AppLocalizations;
class CallVideoWidget;

// How the call window's title bar reaches whatever hosts it.
struct DesktopCallChrome {
  bool maximised = false;
  std::function<void()> onMinimise;
  std::function<void()> onToggleMaximise;
};

// A video view of the call that follows the engine's views as they change:
// the peer's, or the own camera's; the placeholder stands in while the view
// does not exist. Announced as one image with `label`.
class CallVideoPane final : public KitWidget {
  Q_OBJECT

 public:
  CallVideoPane(std::shared_ptr<CallVideo> video, bool remote, bool mirror, QWidget* placeholder = nullptr,
                QString label = {}, QWidget* parent = nullptr);
  ~CallVideoPane() override;
  CallVideoWidget* videoWidget() const { return widget_; }
  QWidget* placeholder() const { return placeholder_; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Graphic; }
  // The peer's picture while the call reconnects or the picture stalled: the
  // last frame stays, with "Reconnecting" over it. `frame` is the last frame
  // an earlier pane drew.
  void setReconnecting(bool reconnecting, QImage frame = {});
  QWidget* reconnectingNote() const { return note_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();

  std::shared_ptr<CallVideo> video_;
  bool remote_;
  bool mirror_;
  int listener_ = 0;
  CallVideoWidget* widget_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QStackedLayout* stack_ = nullptr;
  bool reconnecting_ = false;
  QWidget* note_ = nullptr;
};

// The content of a call on the desktop for every phase but the incoming card:
// permission pages, calling, the voice and video call and the ended screen,
// under a title bar with minimise, maximise and close. A pure function of the
// call; choices leave it only through `onAction`. Key "call.window"; a route
// named for the call to assistive technology. A control that is built again
// for a new call keeps the focus it had.
class DesktopCallWindow final : public KitContainer {
  Q_OBJECT

 public:
  DesktopCallWindow(Call call, std::function<void(CallWindowAction)> onAction, DesktopCallChrome chrome,
                    std::shared_ptr<CallVideo> video, QWidget* parent = nullptr);

  void setCall(const Call& call);
  void setChrome(DesktopCallChrome chrome);
  const Call& call() const { return call_; }
  bool confirmingClose() const { return confirmingClose_; }
  // The title bar's close: a confirmation while the call is in progress, else dismiss.
  void close();
  // The accessibility label of the window for its call.
  static QString windowLabel(const Call& call, const AppLocalizations& texts);
  // Where the focus goes when the window is opened: the first control of its
  // body (the confirmation's, while it shows), else the first of the title bar.
  QWidget* firstControl() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildTitleBar();
  void rebuildBody();
  void showConfirmation(bool shown);
  QWidget* buildBody();
  QWidget* voiceFrame(QWidget* status, QWidget* extra, QWidget* controls);
  QWidget* permissionPage();
  QWidget* videoBody(bool outgoing);
  QWidget* remoteVideo();
  QWidget* cameraPreview();
  QWidget* selfView();
  QWidget* timedStatus(int size, const QColor& color, const QString& key);
  QWidget* pill(const QColor& fill = CallPalette::pill);
  QString bodySignature() const;
  // What the body says of the call's state (its status and pill), for reading out changes.
  QString liveTextOf(QWidget* body) const;
  void act(CallWindowAction action);

  Call call_;
  std::function<void(CallWindowAction)> onAction_;
  DesktopCallChrome chrome_;
  std::shared_ptr<CallVideo> video_;
  bool confirmingClose_ = false;
  QVBoxLayout* root_ = nullptr;
  QWidget* titleBar_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* confirm_ = nullptr;
  QPointer<QWidget> focusBeforeConfirm_;
  QPointer<QLabel> timer_;
  QString signature_;
  // The peer's last frame, kept across rebuilds while the call may come back.
  QImage remoteFrame_;
};

}  // namespace talvio
