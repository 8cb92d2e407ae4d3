/*
 * Draws one call as a title bar above a body built from the window's copy of the call. setCall
 * compares a signature of phase, media, flags and peer name: an equal one only refreshes the
 * running time, a different one builds a new body and carries the focus, the peer's last frame and
 * the spoken status over from the old. Buttons change nothing in that copy; they send a
 * CallWindowAction through act or call the chrome's functions. Video panes listen to the shared
 * CallVideo and refresh themselves. A close confirmation can lie over the body, placed by hand
 * outside the layout.
 */
#include "features/calls/presentation/desktop/desktop_call_window.h"

#include "core/theme/talvio_icons.h"
#include "core/widgets/focus_order.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/layout_clearing.h"
#include "core/widgets/talvio_logo.h"
#include "core/widgets/tl_avatar.h"
#include "core/widgets/tl_button.h"
#include "core/widgets/tl_full_screen_state.h"
#include "features/calls/application/call_actions.h"
#include "features/calls/presentation/widgets/call_video_widget.h"
#include "features/calls/presentation/widgets/call_widgets.h"
#include "l10n/app_localizations.h"
#include "l10n/call_texts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Marks the status line that only counts the call's time (not read out as it changes).
constexpr const char* kCallTimerProperty = "talvioCallTimer";

// One caption button of the title bar: a button for assistive technology,
// with a square focus ring.
class CaptionButton final : public KitWidget {
 public:
  CaptionButton(QString label, QString icon, QColor hover, std::function<void()> onPressed, QString key)
      : label_(std::move(label)), icon_(std::move(icon)), hover_(hover), onPressed_(std::move(onPressed)) {
    setKey(key);
    setFixedSize(46, 36);
    setToolTip(label_);
    setAccessibleName(label_);
    // An empty function gives a disabled button. rebuildTitleBar relies on this when the chrome
    // offers no minimise or maximise.
    setEnabled(static_cast<bool>(onPressed_));
    setFocusPolicy(Qt::StrongFocus);
    // Asks Qt for a repaint as the pointer enters and leaves, which the underMouse() test in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    new FocusRing(this, FocusRingOptions{.radius = 0, .inset = true});
  }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  bool accessiblePress() override {
    if (!onPressed_) return false;
    // Runs a copy: the action can end in this button being replaced or the window going away, and
    // a std::function has to outlive its own call. The mouse and key handlers do the same.
    const auto action = onPressed_;
    action();
    return true;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    if (underMouse() || hasFocus()) painter.fillRect(rect(), hover_);
    TalvioIcons::paint(painter, rect(), icon_, Qt::white, 14);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onPressed_) {
      const auto action = onPressed_;
      action();
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Return is the main key and Enter the one on the keypad. Any other key goes on to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        onPressed_) {
      const auto action = onPressed_;
      action();
      return;
    }
    KitWidget::keyPressEvent(event);
  }

 private:
  QString label_;
  QString icon_;
  QColor hover_;
  std::function<void()> onPressed_;
};

// A plain fill behind a part of the window.
class CallFill final : public QWidget {
 public:
  explicit CallFill(QColor color) : color_(color) { setAttribute(Qt::WA_StyledBackground, false); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

 private:
  QColor color_;
};

// The close confirmation's scrim and card, announced as a route of its own.
class CloseConfirmation final : public KitContainer {
 public:
  CloseConfirmation(const AppLocalizations& texts, const QString& name, std::function<void()> onKeep,
                    std::function<void()> onEnd)
      : onKeep_(std::move(onKeep)) {
    setObjectName(QStringLiteral("call.window.closeConfirm"));
    setAccessibleRole(QAccessible::Dialog);
    setAccessibleName(texts.calls().endTheCall());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("call.window.closeConfirm.card"));
    card->setMaximumWidth(360);
    // A plain QWidget child paints no background of its own. Filling it with the palette's Window
    // colour, set to white below, makes the card opaque over the scrim.
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    card->setPalette(palette);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(callLabel(texts.calls().endTheCall(), 17, 600, QColor(0xFF101A26), Qt::AlignLeft));
    column->addWidget(callLabel(texts.callWindowCloseBody(name), 15, 400, QColor(0xFF5B6878), Qt::AlignLeft, 3));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The button gets a copy of onKeep_, because Escape needs the member too; onEnd has no second
    // user and is moved.
    auto* keep = new TlButton(texts.calls().keepTheCall(), onKeep_, TlButtonVariant::secondary, TlButtonSize::desktop);
    keep->setKey(QStringLiteral("call.window.closeConfirm.cancel"));
    auto* end = new TlButton(texts.calls().endCall(), std::move(onEnd), TlButtonVariant::danger, TlButtonSize::desktop);
    end->setKey(QStringLiteral("call.window.closeConfirm.end"));
    buttons->addWidget(keep);
    buttons->addWidget(end);
    column->addLayout(buttons);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    // The stretches 1, 10 and 1 give the card ten twelfths of the width until its maximum of 360.
    // In a window 1000 wide, 952 remain inside the margins and the share would be about 793, so
    // the card stays at 360 and the rest goes evenly to both sides.
    centre->addWidget(card, 10);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    keep_ = keep;
  }
  // Where the focus goes when it shows.
  QWidget* firstButton() const { return keep_; }

 protected:
  // Alpha 0x80 is 128 of 255, about half black, so the call stays visible behind the card.
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 0x80)); }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      // Keeping the call takes this widget out of the window while the handler is still running,
      // so a copy of the function is called and nothing of the widget is used afterwards.
      // Returning here also stops the key from rising to the window.
      const auto keep = onKeep_;
      keep();
      return;
    }
    KitContainer::keyPressEvent(event);
  }

 private:
  std::function<void()> onKeep_;
  QWidget* keep_ = nullptr;
};

// Over the peer's stopped picture: the frame dimmed, "Reconnecting" with
// moving dots in the middle. Mouse events go through to what is below.
class CallStoppedPictureNote final : public QWidget {
 public:
  // `live`: announced as it shows; not while the call's own status already says it.
  CallStoppedPictureNote(QWidget* parent, bool live) : QWidget(parent) {
    setObjectName(QStringLiteral("call.remoteVideo.reconnecting"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->addStretch(1);
    column->addWidget(callStatusLine(AppLocalizations::ofOrEnglish(this).calls().reconnecting(), true, live,
                                     CallPalette::light, 17, QStringLiteral("call.remoteVideo.reconnecting.text")),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor dim = CallPalette::videoBlack;
    // Alpha 0x8C is 140 of 255, about 55 percent, so the held frame can still be made out under
    // the note.
    dim.setAlpha(0x8C);
    QPainter(this).fillRect(rect(), dim);
  }
};

// The layer over a video that holds its texts and controls. It shades the
// picture behind the name and status at the top and behind the controls at
// the bottom, fading towards the middle, so that light text reads over a
// white wall as well as over a dark room.
class CallVideoOverlay final : public QWidget {
 public:
  // Shaded: down to the bottom edge of `top`, and from the top edge of `bottom` down.
  void shade(QWidget* top, QWidget* bottom) {
    // Both must be descendants of this overlay, since paintEvent maps their edges with mapTo. Only
    // the widgets are stored, not their positions, so the shade follows them when the layout moves
    // them.
    top_ = top;
    bottom_ = bottom;
    update();
  }

  // How far the shade fades out beyond the edges it covers.
  static constexpr int fade = 48;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The scrim's own colour with alpha 0, so that the fade changes the opacity and not the hue.
    QColor clear = CallPalette::videoScrim;
    clear.setAlpha(0);
    if (top_) {
      // The lower edge of the names in the overlay's coordinates. With a box at y 16 and 40 high
      // the edge is 56: rows 0 to 55 get the full shade and rows 56 to 103 fade out.
      const int edge = top_->mapTo(this, QPoint(0, top_->height())).y();
      painter.fillRect(QRect(0, 0, width(), edge), CallPalette::videoScrim);
      QLinearGradient gradient(0, edge, 0, edge + fade);
      gradient.setColorAt(0, CallPalette::videoScrim);
      gradient.setColorAt(1, clear);
      painter.fillRect(QRect(0, edge, width(), fade), gradient);
    }
    if (bottom_) {
      // The mirror image of the top. With controls starting at y 500 in an overlay 600 high, rows
      // 452 to 499 fade in and rows 500 to 599 get the full shade.
      const int edge = bottom_->mapTo(this, QPoint(0, 0)).y();
      painter.fillRect(QRect(0, edge, width(), height() - edge), CallPalette::videoScrim);
      QLinearGradient gradient(0, edge - fade, 0, edge);
      gradient.setColorAt(0, clear);
      gradient.setColorAt(1, CallPalette::videoScrim);
      painter.fillRect(QRect(0, edge - fade, width(), fade), gradient);
    }
  }

 private:
  // These turn null when their widget is deleted, and paintEvent then leaves out that part of the
  // shade.
  QPointer<QWidget> top_;
  QPointer<QWidget> bottom_;
};

// Picks the status text of the ended page. Reasons with wording of their own return from the
// switch; the others leave it and get the text with the call's time.
QString endReasonText(CallEndReason reason, std::chrono::seconds elapsed, const AppLocalizations& texts) {
  const CallTexts& words = texts.calls();
  switch (reason) {
    case CallEndReason::noAnswer:
      return words.noAnswer();
    case CallEndReason::declined:
      return words.callDeclined();
    case CallEndReason::busy:
      return words.busyElsewhere();
    case CallEndReason::failed:
      return words.callFailed();
    case CallEndReason::peerUnavailable:
      return words.notAvailable();
    case CallEndReason::callsUnavailable:
      return words.callsUnavailable();
    case CallEndReason::inCallElsewhere:
      return words.inCallElsewhere();
    // These four share the line with the time. A lost connection is told apart by the pill that
    // buildBody adds.
    case CallEndReason::hungUp:
    case CallEndReason::connectionLost:
    case CallEndReason::cancelled:
    case CallEndReason::missed:
      break;
  }
  return texts.callStatusEnded(formatCallTimer(elapsed));
}

}  // namespace

// ---- Video panes ---------------------------------------------------------------

CallVideoPane::CallVideoPane(std::shared_ptr<CallVideo> video, bool remote, bool mirror, QWidget* placeholder,
                             QString label, QWidget* parent)
    : KitWidget(parent), video_(std::move(video)), remote_(remote), mirror_(mirror), placeholder_(placeholder) {
  setAccessibleName(label);
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  widget_ = new CallVideoWidget;
  stack_->addWidget(widget_);
  if (placeholder_) stack_->addWidget(placeholder_);
  // The callback captures this pane, so the destructor has to take it off again.
  if (video_) listener_ = video_->addVideoListener([this] { refresh(); });
  // Sets the first picture or the placeholder without waiting for a notification.
  refresh();
}

CallVideoPane::~CallVideoPane() {
  // The CallVideo is shared and can outlive the pane, which goes with every rebuilt body. A
  // listener left behind would call into a deleted object.
  if (video_ && listener_) video_->removeVideoListener(listener_);
}

// Reads the current view and settles three things from it: what the widget draws, whether the
// widget or the placeholder is in front, and whether the note shows. A pane for the own camera is
// never stopped, because that needs remote_.
void CallVideoPane::refresh() {
  std::optional<CallVideoView> view;
  if (video_) view = remote_ ? video_->remoteView() : video_->localView(mirror_);
  // A picture that stopped or went with the connection is not a camera that
  // went off: its last frame stays, and the note says what is going on.
  const bool stopped = remote_ && (reconnecting_ || (video_ && video_->remoteStalled()));
  widget_->setHolding(stopped);
  // Worked out before the view is moved away below. No view while stopped still shows the widget
  // if it has a last frame; no view without a stop, such as a camera that is still starting, shows
  // the placeholder.
  const bool shown = view.has_value() || (stopped && !widget_->lastFrame().isNull());
  widget_->setView(std::move(view));
  // A pane made without a placeholder keeps the video widget in front even when there is no
  // picture.
  stack_->setCurrentWidget(shown || !placeholder_ ? static_cast<QWidget*>(widget_) : placeholder_);
  if (stopped && !note_) {
    // Built the first time a picture stops and from then on only shown and hidden, so its live
    // setting stays as it was at that moment.
    note_ = new CallStoppedPictureNote(this, !reconnecting_);
    // The note is not a page of the stack, so no layout sizes it; resizeEvent does the same later.
    note_->setGeometry(rect());
  }
  if (note_) {
    note_->setVisible(stopped);
    note_->raise();
  }
}

void CallVideoPane::setReconnecting(bool reconnecting, QImage frame) {
  // The frame goes in before refresh, which asks the widget for its last frame when choosing
  // between picture and placeholder.
  widget_->holdFrame(std::move(frame));
  reconnecting_ = reconnecting;
  refresh();
}

void CallVideoPane::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  if (note_) note_->setGeometry(rect());
}

// The peer's video while their camera is on (a placeholder until it arrives), else their avatar and a note.
QWidget* DesktopCallWindow::remoteVideo() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const QString& name = call_.peer.name;
  if (!call_.flags.remoteCamera) return callRemoteCameraOff(name, texts);
  auto* pane = new CallVideoPane(
      video_, true, false,
      callVideoPlaceholder(tlIcon("video"), texts.callRemoteVideoLabel(name), texts.callRemoteVideoSemantics(name)),
      texts.callRemoteVideoSemantics(name));
  // rebuildBody finds the pane by this key to save its last frame, so the two names have to stay
  // the same.
  pane->setObjectName(QStringLiteral("call.remoteVideo"));
  // The change to reconnecting builds a new body, and so a new pane that has drawn nothing yet.
  // The frame saved from the old pane lets it go on showing the peer.
  pane->setReconnecting(call_.phase.is<CallReconnecting>(), remoteFrame_);
  return pane;
}

// The own camera filling the body while a video call is being set up.
QWidget* DesktopCallWindow::cameraPreview() {
  const CallTexts& words = AppLocalizations::ofOrEnglish(this).calls();
  const CallFlags& flags = call_.flags;
  QWidget* preview = nullptr;
  // Three cases: a camera that is there and on gives a live pane, one that is there but off gives
  // the "off" placeholder, and a missing one gives "not found" whatever localCamera says. The
  // front camera is mirrored, any other facing is not.
  if (flags.cameraAvailable && flags.localCamera) {
    preview = new CallVideoPane(video_, false, flags.facing == CameraFacing::front,
                                callVideoPlaceholder(tlIcon("camera"), words.yourCamera(), words.yourCameraPreview()),
                                words.yourCameraPreview());
  } else if (flags.cameraAvailable) {
    preview = callVideoPlaceholder(tlIcon("video-off"), words.cameraOff(), words.yourCameraIsOff());
  } else {
    preview = callVideoPlaceholder(tlIcon("video-off"), words.noCameraFound(), words.noCameraFound());
  }
  preview->setObjectName(QStringLiteral("call.preview"));
  return preview;
}

// The own camera's small tile over the peer's video.
QWidget* DesktopCallWindow::selfView() {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  const CallTexts& words = texts.calls();
  const CallFlags& flags = call_.flags;
  // A camera that is switched on but missing does not count as live; the tile then says that none
  // was found.
  const bool live = flags.localCamera && flags.cameraAvailable;
  QWidget* content = nullptr;
  QString label;
  if (live) {
    content = new CallVideoPane(video_, false, flags.facing == CameraFacing::front,
                                callSelfViewWaiting(CallPalette::grey, texts), words.yourCamera());
    label = words.yourCamera();
  } else {
    content = callSelfViewOff(flags.cameraAvailable, CallPalette::grey, texts);
    label = flags.cameraAvailable ? words.yourCameraIsOff() : words.noCameraFound();
  }
  return callSelfViewTile(content, QSize(176, 110), 10, label);
}

// ---- The window ------------------------------------------------------------------

DesktopCallWindow::DesktopCallWindow(Call call, std::function<void(CallWindowAction)> onAction,
                                     DesktopCallChrome chrome, std::shared_ptr<CallVideo> video, QWidget* parent)
    : KitContainer(parent),
      call_(std::move(call)),
      onAction_(std::move(onAction)),
      chrome_(std::move(chrome)),
      video_(std::move(video)) {
  setObjectName(QStringLiteral("call.window"));
  // A route of its own for assistive technology, named for the call.
  setAccessibleRole(QAccessible::Dialog);
  setAccessibleName(windowLabel(call_, AppLocalizations::ofOrEnglish(this)));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  rebuildTitleBar();
  rebuildBody();
}

QString DesktopCallWindow::windowLabel(const Call& call, const AppLocalizations& texts) {
  const QString& name = call.peer.name;
  const CallPhase& phase = call.phase;
  if (phase.is<CallIncomingRinging>()) return texts.callScreenIncoming(name);
  if (phase.is<CallConnected>() || phase.is<CallReconnecting>()) {
    return call.isVideo() ? texts.callScreenVideo(name) : texts.callScreenOnCall(name);
  }
  // A call that was hung up or lost its connection keeps the on-call name, a video call too. The
  // other reasons fall through to the calling name: an ended call with noAnswer is still named as
  // calling the peer.
  if (const auto* ended = phase.as<CallEnded>();
      ended && (ended->reason == CallEndReason::hungUp || ended->reason == CallEndReason::connectionLost)) {
    return texts.callScreenOnCall(name);
  }
  return texts.callScreenCalling(name);
}

void DesktopCallWindow::act(CallWindowAction action) {
  if (onAction_) onAction_(action);
}

void DesktopCallWindow::setCall(const Call& call) {
  call_ = call;
  // The question goes as soon as the phase no longer passes the test that close() used to ask it.
  // Nothing is sent: the call has already moved on.
  if (confirmingClose_ && !call_.phase.canMinimise()) showConfirmation(false);
  // Qt tells of a rename even when the name stays: only when it changes.
  if (const QString label = windowLabel(call_, AppLocalizations::ofOrEnglish(this)); label != accessibleName()) {
    setAccessibleName(label);
  }
  // The elapsed time is not among the parts of the signature, so a tick of the clock ends here and
  // leaves the buttons, the focus and the video panes alone. timer_ is null when the body shows no
  // running time.
  if (bodySignature() == signature_) {
    if (timer_) timer_->setText(formatCallTimer(call_.elapsed));
    return;
  }
  rebuildBody();
  // The window's own background depends on media and phase, so it has to be painted again as well.
  update();
}

void DesktopCallWindow::setChrome(DesktopCallChrome chrome) {
  // The buttons stay (and keep the focus) unless what they show changes.
  const bool same = chrome.maximised == chrome_.maximised &&
                    static_cast<bool>(chrome.onMinimise) == static_cast<bool>(chrome_.onMinimise) &&
                    static_cast<bool>(chrome.onToggleMaximise) == static_cast<bool>(chrome_.onToggleMaximise);
  // Stored even when the bar stays: its buttons read chrome_ when pressed, so new functions take
  // effect without new buttons. Only their presence is compared above, as two std::function
  // objects cannot be compared with each other.
  chrome_ = std::move(chrome);
  if (!same) rebuildTitleBar();
}

QWidget* DesktopCallWindow::firstControl() const {
  // The confirmation covers the body, so its button comes first. The cast holds because
  // showConfirmation is the one place that fills confirm_, with a CloseConfirmation.
  if (confirm_) return static_cast<CloseConfirmation*>(confirm_)->firstButton();
  const QList<QWidget*> inBody = body_ ? FocusOrder::stops(body_) : QList<QWidget*>();
  if (!inBody.isEmpty()) return inBody.front();
  // Reached when the body has no stop, such as the page of a hung-up call, which has no controls;
  // the title bar's buttons are then found. The const_cast only serves the lookup.
  const QList<QWidget*> anywhere = FocusOrder::stops(const_cast<DesktopCallWindow*>(this));
  return anywhere.isEmpty() ? nullptr : anywhere.front();
}

QString DesktopCallWindow::bodySignature() const {
  // What a body builder reads from the call has to be part of this text, or a change to it stays
  // off the screen until something else changes. The elapsed time is the exception: with it in
  // here every tick would rebuild the body.
  return call_.phase.toString() + nameOf(call_.media) + call_.flags.toString() + call_.peer.name;
}

void DesktopCallWindow::close() {
  // The question is asked only in a phase that can be minimised; in any other the window is
  // dismissed at once.
  if (call_.phase.canMinimise()) {
    showConfirmation(true);
  } else {
    act(CallWindowAction::dismiss);
  }
}

void DesktopCallWindow::showConfirmation(bool shown) {
  // An open card is always taken down first, so a second call with true replaces it instead of
  // stacking two. The focus then returns to the earlier control, which the new card remembers in
  // its turn.
  confirmingClose_ = shown;
  if (confirm_) {
    // Back to where the focus was (the close button) before the card goes.
    if (confirm_->isAncestorOf(QApplication::focusWidget())) {
      // The body may have been rebuilt under the card, so the remembered control counts only while
      // it is still inside this window. Otherwise the close button, found by its key, takes the
      // focus.
      QWidget* back = focusBeforeConfirm_ && isAncestorOf(focusBeforeConfirm_) ? focusBeforeConfirm_.data()
                                                                              : nullptr;
      if (!back) back = findChild<QWidget*>(QStringLiteral("call.window.close"));
      if (back) back->setFocus(Qt::OtherFocusReason);
    }
    confirm_->hide();
    confirm_->setParent(nullptr);
    // The card's own button or its Escape key may have led here, so the deletion waits for the
    // event loop. Hiding and unparenting already take the card out of the window.
    confirm_->deleteLater();
    confirm_ = nullptr;
  }
  if (!shown) return;
  confirm_ = new CloseConfirmation(
      AppLocalizations::ofOrEnglish(this), call_.peer.name, [this] { showConfirmation(false); },
      [this] {
        // The card goes first: the action can come straight back through setCall or take the
        // window away, and should find no confirmation open.
        showConfirmation(false);
        act(CallWindowAction::hangUp);
      });
  confirm_->setParent(this);
  // Starts below the title bar, whose height is also 36, so the caption buttons stay within reach.
  // A window 480 high gives a card area of 444; the max keeps the height from going negative in a
  // window lower than the bar.
  confirm_->setGeometry(0, 36, width(), std::max(0, height() - 36));
  // Read before the focus moves to the card's first button below, or the card would remember its
  // own button.
  focusBeforeConfirm_ = QApplication::focusWidget();
  confirm_->show();
  confirm_->raise();
  static_cast<CloseConfirmation*>(confirm_)->firstButton()->setFocus(Qt::OtherFocusReason);
}

void DesktopCallWindow::resizeEvent(QResizeEvent* event) {
  KitContainer::resizeEvent(event);
  // The card lies outside root_, so it has to follow the window's size by hand.
  if (confirm_) confirm_->setGeometry(0, 36, width(), std::max(0, height() - 36));
}

void DesktopCallWindow::paintEvent(QPaintEvent*) {
  // The ended screen is navy whatever the media.
  const bool videoBlack = call_.isVideo() && !call_.phase.is<CallEnded>();
  QPainter(this).fillRect(rect(), videoBlack ? CallPalette::videoBlack : CallPalette::navy);
}

void DesktopCallWindow::keyPressEvent(QKeyEvent* event) {
  // Serves an Escape pressed while the focus is outside the card, for instance on a caption
  // button. Inside the card, CloseConfirmation handles the key itself.
  if (event->key() == Qt::Key_Escape && confirmingClose_) {
    showConfirmation(false);
    return;
  }
  KitContainer::keyPressEvent(event);
}

void DesktopCallWindow::rebuildTitleBar() {
  const CallTexts& words = AppLocalizations::ofOrEnglish(this).calls();
  auto* bar = new CallFill(CallPalette::navy);
  bar->setObjectName(QStringLiteral("call.window.titleBar"));
  bar->setFixedHeight(36);
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(8, 0, 0, 0);
  line->setSpacing(8);
  auto* logo = new TalvioLogo(28);
  logo->setExcludedFromAccessibility(true);
  line->addWidget(logo);
  line->addWidget(callLabel(words.productName(), 13, 600, Qt::white, Qt::AlignLeft | Qt::AlignVCenter), 1);
  // The buttons call the chrome the window has when pressed.
  auto minimise = chrome_.onMinimise ? std::function<void()>([this] {
    // A copy, because the call can come back through setChrome and replace chrome_ while its
    // function is still running.
    const auto call = chrome_.onMinimise;
    if (call) call();
  })
                                     : std::function<void()>();
  auto toggle = chrome_.onToggleMaximise ? std::function<void()>([this] {
    const auto call = chrome_.onToggleMaximise;
    if (call) call();
  })
                                         : std::function<void()>();
  line->addWidget(new CaptionButton(words.minimise(), QStringLiteral("minus"), QColor(255, 255, 255, 0x24),
                                    std::move(minimise), QStringLiteral("call.window.minimise")));
  line->addWidget(new CaptionButton(chrome_.maximised ? words.restore() : words.maximise(),
                                    chrome_.maximised ? QStringLiteral("box-multiple") : QStringLiteral("square"),
                                    QColor(255, 255, 255, 0x24), std::move(toggle),
                                    QStringLiteral("call.window.maximise")));
  line->addWidget(new CaptionButton(words.close(), QStringLiteral("x"), CallPalette::red, [this] { close(); },
                                    QStringLiteral("call.window.close")));
  if (titleBar_) {
    // The focused button is remembered by its key, not by pointer, since the new bar has new
    // button objects. isAncestorOf is false for a null focus widget, so the name is read only when
    // there is one.
    const QString focused = titleBar_->isAncestorOf(QApplication::focusWidget())
                                ? QApplication::focusWidget()->objectName()
                                : QString();
    root_->replaceWidget(titleBar_, bar);
    bar->show();
    // The same button keeps the focus in the new bar.
    if (QWidget* again = focused.isEmpty() ? nullptr : bar->findChild<QWidget*>(focused)) {
      again->setFocus(Qt::OtherFocusReason);
    }
    titleBar_->hide();
    // A press on a button in the old bar may have led here, so the bar has to live until that
    // event is over.
    titleBar_->deleteLater();
  } else {
    // Only the first build comes here; index 0 is the place above the body.
    root_->insertWidget(0, bar);
  }
  titleBar_ = bar;
}

void DesktopCallWindow::rebuildBody() {
  // Kept with the body it describes, so the next setCall compares against what is on screen.
  signature_ = bodySignature();
  // The label belongs to the body that is about to go. timedStatus sets the pointer again if the
  // new body shows a running time; otherwise it stays null and setCall leaves it alone.
  timer_ = nullptr;
  // The peer's last frame outlives the body, for a picture that stopped; a
  // call that is over forgets it.
  if (call_.phase.is<CallConnected>() || call_.phase.is<CallReconnecting>()) {
    if (const auto* pane = body_ ? body_->findChild<CallVideoPane*>(QStringLiteral("call.remoteVideo")) : nullptr) {
      // A pane that has drawn nothing yet gives a null image, which must not wipe out a frame
      // saved earlier.
      if (const QImage frame = pane->videoWidget()->lastFrame(); !frame.isNull()) remoteFrame_ = frame;
    }
  } else {
    remoteFrame_ = QImage();
  }
  // Built while the old body still stands, because its place in the layout, its focus and its
  // spoken text are all taken over below.
  QWidget* next = buildBody();
  if (body_) {
    // Read before the swap: handing the focus over changes the first of these, and the second is
    // needed to see whether the status text is new.
    const bool focusInBody = body_->isAncestorOf(QApplication::focusWidget());
    const QString statusBefore = liveTextOf(body_);
    root_->replaceWidget(body_, next);
    // The control that was pressed keeps the focus (Mute becomes Unmute); when
    // it is gone, the focus stays in the window on its first control.
    handFocusOver(body_, next);
    // The new body has not taken the focus, as when a hung-up call leaves no controls. The first
    // button of the title bar gets it, so it does not leave the window.
    if (focusInBody && !next->isAncestorOf(QApplication::focusWidget())) {
      const QList<QWidget*> stops = FocusOrder::stops(titleBar_);
      if (!stops.isEmpty()) stops.front()->setFocus(Qt::OtherFocusReason);
    }
    // Out of the tree at once, so that lookups by key find only the new body.
    body_->hide();
    body_->setParent(nullptr);
    // The control whose press led here may sit in this body, so it is deleted only once control is
    // back in the event loop.
    body_->deleteLater();
    body_ = next;
    // The status and the pill are read out as they change.
    const QString statusNow = liveTextOf(next);
    // A rebuild that leaves the status and pill as they were, such as one for a toggled camera,
    // says nothing. The first body is not announced here at all.
    if (!statusNow.isEmpty() && statusNow != statusBefore) talvio::announce(this, statusNow);
  } else {
    // The first body has nothing to take over. Its stretch of 1 gives it all the height below the
    // fixed title bar.
    root_->addWidget(next, 1);
    body_ = next;
  }
  // A child added later lies above its siblings, so the new body would otherwise cover an open
  // confirmation.
  if (confirm_) confirm_->raise();
}

QString DesktopCallWindow::liveTextOf(QWidget* body) const {
  // The status line while it says something other than the running time, then the pill.
  QStringList said;
  if (auto* status = body->findChild<QWidget*>(QStringLiteral("call.status"));
      status && !status->property(kCallTimerProperty).toBool()) {
    said.append(status->accessibleName());
  }
  // Each pill has its own ending after the common prefix, so the search goes by the prefix.
  for (QWidget* pill : body->findChildren<QWidget*>()) {
    if (pill->objectName().startsWith(QStringLiteral("call.pill."))) said.append(pill->accessibleName());
  }
  // An empty name would leave a stray separator behind. Two texts A and B come out as "A. B", a
  // single one without any separator.
  said.removeAll(QString());
  return said.join(QStringLiteral(". "));
}

QWidget* DesktopCallWindow::timedStatus(int size, const QColor& color, const QString& key) {
  QLabel* label = callLabel(formatCallTimer(call_.elapsed), size, 400, color);
  label->setObjectName(key);
  label->setProperty(kCallTimerProperty, true);
  // Lets setCall write the new time straight into the label. A body can have one such label: a
  // second would take over the pointer and leave the first standing still.
  timer_ = label;
  return label;
}

// Gives at most one pill, the first that applies, or null. While reconnecting without a
// microphone, only the weak connection is shown.
QWidget* DesktopCallWindow::pill(const QColor& fill) {
  const CallTexts& words = AppLocalizations::ofOrEnglish(this).calls();
  const CallFlags& flags = call_.flags;
  if (call_.phase.is<CallReconnecting>()) {
    return callPill(words.weakConnection(), {}, QStringLiteral("call.pill.reconnecting"), true, fill);
  }
  if (!flags.microphoneAvailable) {
    return callPill(words.noMicrophone(), QStringLiteral("microphone-off"), QStringLiteral("call.pill.noMicrophone"),
                    false, fill);
  }
  // A muted voice call gets this pill only once it is connected, a video call also while it is
  // still calling. The case without a microphone has already returned above.
  if (flags.muted && (call_.phase.is<CallConnected>() || call_.isVideo())) {
    return callPill(words.youAreMuted(), QStringLiteral("microphone-off"), QStringLiteral("call.pill.muted"), false,
                    fill);
  }
  return nullptr;
}

// Lays out the pages without video from top to bottom: avatar, name, status, an optional pill,
// then the controls. A null extra takes its spacing with it, so no gap is left.
QWidget* DesktopCallWindow::voiceFrame(QWidget* status, QWidget* extra, QWidget* controls) {
  auto* scroll = new QScrollArea;
  // A frame for the controls, not a stop of its own.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the window and is scrolled only when the window is too low for
  // it.
  scroll->setWidgetResizable(true);
  // Lets the navy from the window's paintEvent through. The rule names no selector, so it reaches
  // the widgets inside as well.
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 56, 16, 32);
  column->setSpacing(0);
  auto* avatar = new TlAvatar(call_.peer.name, TlAvatarSize::call);
  column->addWidget(avatar, 0, Qt::AlignHCenter);
  column->addSpacing(24);
  QLabel* name = callLabel(call_.peer.name, 28, 600, CallPalette::light, Qt::AlignHCenter, 2);
  name->setObjectName(QStringLiteral("call.name"));
  column->addWidget(name);
  column->addSpacing(4);
  column->addWidget(status, 0, Qt::AlignHCenter);
  if (extra) {
    column->addSpacing(24);
    column->addWidget(extra, 0, Qt::AlignHCenter);
  }
  // Takes up the spare height and so pushes the controls to the bottom. In a low window it shrinks
  // to nothing, and the fixed 24 after it remains as the smallest gap.
  column->addStretch(1);
  column->addSpacing(24);
  if (controls) {
    column->addWidget(controls);
  } else {
    // Pages without buttons, for a call that was hung up or lost its connection, keep this much
    // room free at the bottom instead.
    column->addSpacing(88);
  }
  // The scroll area owns the content from here on. The frame itself has no parent until
  // rebuildBody puts it into the window's layout.
  scroll->setWidget(content);
  return scroll;
}

QWidget* DesktopCallWindow::permissionPage() {
  const CallTexts& words = AppLocalizations::ofOrEnglish(this).calls();
  TlFullScreenStateParams params;
  QString key;
  // Needs a phase of CallPreparing, which buildBody has checked; in any other phase there would be
  // no step to read.
  const auto step = call_.phase.as<CallPreparing>()->step;
  // Makes a button's function for one action. The action is captured by value, because the
  // function is called long after this method has returned.
  auto action = [this](CallWindowAction a) { return [this, a] { act(a); }; };
  if (step == CallPreparation::askMicrophone) {
    key = QStringLiteral("call.window.permission.microphone");
    params = {QStringLiteral("microphone"), words.microphoneTitle(), words.microphoneBody(), TlStateTone::brand,
              TlStateLayout::centered,
              {TlStateAction{words.continueLabel(), action(CallWindowAction::allowMicrophone),
                             TlButtonVariant::primary, QStringLiteral("call.permission.continue")},
               TlStateAction{words.notNow(), action(CallWindowAction::dismiss), TlButtonVariant::ghost,
                             QStringLiteral("call.permission.notNow")}}};
  } else if (step == CallPreparation::microphoneDenied) {
    key = QStringLiteral("call.window.permission.microphoneDenied");
    params = {QStringLiteral("microphone"), words.microphoneDeniedTitle(), words.microphoneDeniedBody(),
              TlStateTone::warning, TlStateLayout::centered,
              {TlStateAction{words.openSettings(), action(CallWindowAction::openSettings), TlButtonVariant::primary,
                             QStringLiteral("call.permission.openSettings")},
               TlStateAction{words.cancel(), action(CallWindowAction::dismiss), TlButtonVariant::ghost,
                             QStringLiteral("call.permission.cancel")}}};
  } else {
    // Only cameraDenied gets here, as buildBody lets just three steps through to this page. It
    // alone offers a third way on: calling with voice only.
    key = QStringLiteral("call.window.permission.cameraDenied");
    params = {QStringLiteral("video-off"), words.cameraDeniedTitle(), words.cameraDeniedBody(), TlStateTone::warning,
              TlStateLayout::centered,
              {TlStateAction{words.openSettings(), action(CallWindowAction::openSettings), TlButtonVariant::primary,
                             QStringLiteral("call.permission.openSettings")},
               TlStateAction{words.callWithVoiceOnly(), action(CallWindowAction::callWithVoiceOnly),
                             TlButtonVariant::secondary, QStringLiteral("call.permission.voiceOnly")},
               TlStateAction{words.cancel(), action(CallWindowAction::dismiss), TlButtonVariant::ghost,
                             QStringLiteral("call.permission.cancel")}}};
  }
  auto* page = new TlFullScreenState(std::move(params));
  page->setObjectName(key);
  // Fills itself with the palette's background, since the window behind it paints navy or black.
  page->setAutoFillBackground(true);
  return page;
}

QWidget* DesktopCallWindow::videoBody(bool outgoing) {
  const CallTexts& words = AppLocalizations::ofOrEnglish(this).calls();
  const CallFlags& flags = call_.flags;
  auto* body = new QWidget;
  body->setObjectName(outgoing ? QStringLiteral("call.window.outgoingVideo") : QStringLiteral("call.window.video"));
  auto* stack = new QStackedLayout(body);
  // Shows both pages at once, the overlay above the picture; the default mode would hide all but
  // the current one.
  stack->setStackingMode(QStackedLayout::StackAll);
  // Over the video: the top bar, the pill, then the controls.
  auto* overlay = new CallVideoOverlay;
  auto* column = new QVBoxLayout(overlay);
  column->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(20, 16, 20, 16);
  auto* namesBox = new QWidget;
  namesBox->setObjectName(QStringLiteral("call.names"));
  auto* names = new QVBoxLayout(namesBox);
  names->setContentsMargins(0, 0, 0, 0);
  QLabel* name = callLabel(call_.peer.name, 17, 600, CallPalette::light, Qt::AlignLeft, 2);
  name->setObjectName(QStringLiteral("call.name"));
  names->addWidget(name);
  const CallPhase& phase = call_.phase;
  // The status under the name, at its start.
  if (phase.is<CallConnected>()) {
    names->addWidget(timedStatus(13, CallPalette::light, QStringLiteral("call.status")));
    // timer_ is the label timedStatus has just made. It is used here because the method returns a
    // plain QWidget, which has no alignment to set.
    timer_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  } else {
    // Preparing and outgoing ringing both read as calling. A call that is not outgoing comes here
    // only while reconnecting.
    const QString text = phase.is<CallReconnecting>() ? words.reconnecting()
                         : phase.is<CallConnecting>() ? words.connecting()
                                                      : words.calling();
    names->addWidget(callStatusLine(text, true, true, CallPalette::light, 13, QStringLiteral("call.status")), 0,
                     Qt::AlignLeft);
  }
  top->addWidget(namesBox, 1, Qt::AlignTop);
  // While calling, the own camera already fills the body, so the small tile is left out.
  if (!outgoing) {
    top->addSpacing(12);
    top->addWidget(selfView(), 0, Qt::AlignTop);
  }
  column->addLayout(top);
  if (QWidget* shown = pill(CallPalette::videoScrim)) column->addWidget(shown, 0, Qt::AlignHCenter);
  // Leaves the middle of the picture free and holds the control row at the bottom edge.
  column->addStretch(1);
  const bool cameraOn = flags.localCamera && flags.cameraAvailable;
  // The camera button has three looks. On: plain tone, and a press switches it off. Off:
  // highlighted with the crossed-out icon. Missing: plain tone, no action and no on or off value.
  std::vector<CallControl> controls{
      CallControl{words.camera(), cameraOn || !flags.cameraAvailable ? QStringLiteral("video")
                                                                     : QStringLiteral("video-off"),
                  cameraOn || !flags.cameraAvailable ? CallControlTone::off : CallControlTone::on,
                  flags.cameraAvailable ? std::function<void()>([this] { act(CallWindowAction::toggleCamera); })
                                        : std::function<void()>(),
                  QStringLiteral("call.camera"), false,
                  flags.cameraAvailable ? std::optional<bool>(cameraOn) : std::nullopt},
  };
  // Without a microphone the call does not count as muted, whatever the flag says: the button then
  // reads "mute" with the crossed-out icon, in the plain tone and without an action.
  const bool muted = flags.muted && flags.microphoneAvailable;
  controls.push_back(CallControl{
      muted ? words.unmute() : words.mute(),
      muted || !flags.microphoneAvailable ? QStringLiteral("microphone-off") : QStringLiteral("microphone"),
      muted ? CallControlTone::on : CallControlTone::off,
      flags.microphoneAvailable ? std::function<void()>([this] { act(CallWindowAction::toggleMute); })
                                : std::function<void()>(),
      QStringLiteral("call.mute")});
  controls.push_back(CallControl{words.end(), QStringLiteral("phone"), CallControlTone::end,
                                 [this] { act(CallWindowAction::hangUp); }, QStringLiteral("call.end"), true});
  auto* row = callControlRow(controls);
  row->setContentsMargins(16, 0, 16, 24);
  column->addWidget(row);
  // Both were put into the overlay's own layout above, which makes them its descendants, as shade
  // requires.
  overlay->shade(namesBox, row);
  stack->addWidget(overlay);
  // Behind everything: the own camera while calling, the peer once connected.
  stack->addWidget(outgoing ? cameraPreview() : remoteVideo());
  // Current and raised, so that the controls lie over the picture and get the clicks whichever
  // page was added first.
  stack->setCurrentWidget(overlay);
  overlay->raise();
  return body;
}

// Chooses the page by phase and media and returns it without a parent; rebuildBody puts it into
// the layout. The order of the tests matters, as the later ones rely on what the earlier ones have
// already taken.
QWidget* DesktopCallWindow::buildBody() {
  const CallTexts& words = AppLocalizations::ofOrEnglish(this).calls();
  const CallPhase& phase = call_.phase;
  const CallFlags& flags = call_.flags;
  // These steps are part of CallPreparing, so they have to be caught before the calling test
  // below, which would show a video call's camera preview instead of the question.
  if (phase.isPreparing(CallPreparation::askMicrophone) || phase.isPreparing(CallPreparation::microphoneDenied) ||
      phase.isPreparing(CallPreparation::cameraDenied)) {
    return permissionPage();
  }
  const bool calling = phase.is<CallPreparing>() || phase.is<CallOutgoingRinging>() || phase.is<CallConnecting>();
  if (call_.isVideo() && calling) return videoBody(true);
  if (call_.isVideo() && (phase.is<CallConnected>() || phase.is<CallReconnecting>())) return videoBody(false);
  // Ended video calls come here too, because both video branches ask for a phase that is still
  // going on. paintEvent makes the same exception and paints navy.
  if (const auto* ended = phase.as<CallEnded>()) {
    QWidget* status = callStatusLine(endReasonText(ended->reason, call_.elapsed, AppLocalizations::ofOrEnglish(this)),
                                     false, true, CallPalette::grey, 15, QStringLiteral("call.status"));
    QWidget* extra = ended->reason == CallEndReason::connectionLost
                         ? callPill(words.connectionLost(), QStringLiteral("wifi-off"),
                                    QStringLiteral("call.pill.connectionLost"))
                         : nullptr;
    QWidget* controls = nullptr;
    // After noAnswer, declined or busy, for example, the page offers to close, write or call
    // again. After hanging up or losing the connection it has no controls of its own.
    if (ended->reason != CallEndReason::hungUp && ended->reason != CallEndReason::connectionLost) {
      controls = callControlRow({
          CallControl{words.close(), QStringLiteral("x"), CallControlTone::off,
                      [this] { act(CallWindowAction::dismiss); }, QStringLiteral("call.close")},
          CallControl{words.message(), QStringLiteral("message-circle"), CallControlTone::off,
                      [this] { act(CallWindowAction::message); }, QStringLiteral("call.message")},
          CallControl{words.callAgain(), QStringLiteral("phone"), CallControlTone::accept,
                      [this] { act(CallWindowAction::callAgain); }, QStringLiteral("call.callAgain")},
      });
    }
    QWidget* frame = voiceFrame(status, extra, controls);
    frame->setObjectName(QStringLiteral("call.window.ended"));
    return frame;
  }
  if (phase.is<CallIncomingRinging>()) {
    QWidget* status = callStatusLine(call_.isVideo() ? words.incomingVideoCall() : words.incomingVoiceCall(), false,
                                     true, CallPalette::grey);
    std::vector<CallControl> controls{CallControl{words.decline(), QStringLiteral("phone"), CallControlTone::end,
                                                  [this] { act(CallWindowAction::decline); },
                                                  QStringLiteral("call.decline"), true}};
    // A video call gets three buttons, decline, voice only and accept; a voice call gets the first
    // and the last.
    if (call_.isVideo()) {
      controls.push_back(CallControl{words.voiceOnly(), QStringLiteral("phone"), CallControlTone::off,
                                     [this] { act(CallWindowAction::acceptVoiceOnly); },
                                     QStringLiteral("call.answerVoiceOnly")});
    }
    controls.push_back(CallControl{words.accept(), call_.isVideo() ? QStringLiteral("video") : QStringLiteral("phone"),
                                   CallControlTone::accept, [this] { act(CallWindowAction::accept); },
                                   QStringLiteral("call.accept")});
    QWidget* frame = voiceFrame(status, nullptr, callControlRow(controls));
    frame->setObjectName(QStringLiteral("call.window.incoming"));
    return frame;
  }
  // The voice body.
  QWidget* status = nullptr;
  QString key;
  // What is left are voice calls that are being set up or going on. Each phase gets its own status
  // and page key; preparing and outgoing ringing share the last branch.
  if (phase.is<CallConnected>()) {
    status = timedStatus(15, CallPalette::grey, QStringLiteral("call.status"));
    key = QStringLiteral("call.window.voice");
  } else if (phase.is<CallReconnecting>()) {
    status = callStatusLine(words.reconnecting(), true, true, CallPalette::grey, 15, QStringLiteral("call.status"));
    key = QStringLiteral("call.window.reconnecting");
  } else if (phase.is<CallConnecting>()) {
    status = callStatusLine(words.connecting(), true, true, CallPalette::grey, 15, QStringLiteral("call.status"));
    key = QStringLiteral("call.window.connecting");
  } else {
    status = callStatusLine(words.calling(), true, true, CallPalette::grey, 15, QStringLiteral("call.status"));
    key = QStringLiteral("call.window.outgoing");
  }
  // The same rule as in videoBody: a missing microphone is never shown as muted.
  const bool muted = flags.muted && flags.microphoneAvailable;
  // The video button asks to turn this voice call into a video call. Without a camera it stays in
  // its place, with the crossed-out icon and no action.
  QWidget* controls = callControlRow({
      CallControl{muted ? words.unmute() : words.mute(),
                  muted || !flags.microphoneAvailable ? QStringLiteral("microphone-off") : QStringLiteral("microphone"),
                  muted ? CallControlTone::on : CallControlTone::off,
                  flags.microphoneAvailable ? std::function<void()>([this] { act(CallWindowAction::toggleMute); })
                                            : std::function<void()>(),
                  QStringLiteral("call.mute")},
      CallControl{words.video(), flags.cameraAvailable ? QStringLiteral("video") : QStringLiteral("video-off"),
                  CallControlTone::off,
                  flags.cameraAvailable ? std::function<void()>([this] { act(CallWindowAction::switchToVideo); })
                                        : std::function<void()>(),
                  QStringLiteral("call.videoButton")},
      CallControl{words.end(), QStringLiteral("phone"), CallControlTone::end, [this] { act(CallWindowAction::hangUp); },
                  QStringLiteral("call.end"), true},
  });
  // pill() gives null when there is nothing to tell, and voiceFrame then leaves out its gap as
  // well.
  QWidget* frame = voiceFrame(status, pill(), controls);
  frame->setObjectName(key);
  return frame;
}

}  // namespace talvio
