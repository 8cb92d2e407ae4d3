/*
 * Runs the frame of a media viewer, tying the controller's current item to the header, the page,
 * the video slot and the actions. start() builds the widgets and connects the signals; from then
 * on each controller change goes through showItem(), which renders the item, updates the buttons
 * and hands the slot its video, while a change between one and two panes rebuilds the frame.
 * Swipes and arrow keys lead to step(), menu picks to run(). Actions that leave the viewer close
 * it first and so work from values taken before.
 */
#include "features/media/presentation/viewer_content.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_theme.h"
#include "core/theme/theme_scope.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/tl_text.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_repository.h"
#include "features/media/presentation/media_actions.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_swipe_pager.h"
#include "features/media/presentation/viewer_pages.h"
#include "features/media/presentation/viewer_video_slot.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/presentation/message_notes.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "l10n/message_action_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kViewerPageMaxWidth = 760;

ViewerVideoSlot::AddressFetcher viewerAddressFetcher(ProviderContainer& container) {
  // The container is held by address, so it has to outlive the returned function. It is read
  // before the first co_await only, and the repository it gives stays in the coroutine's frame
  // while the address is resolved.
  ProviderContainer* c = &container;
  return [c](Attachment attachment) -> QCoro::Task<Result<QUrl>> {
    const std::shared_ptr<MediaRepository> media = c->read(mediaRepositoryProvider);
    auto resolving = media->resolveDownload(std::move(attachment));
    co_return co_await std::move(resolving);
  };
}

void viewerSave(QWidget* from, ProviderContainer& container, const Attachment& attachment) {
  // The coroutine gets a guarded pointer to the widget and its own copy of the attachment, so the
  // caller's values may go while the save runs. The container is passed by address and has to live
  // as long as the save.
  spawn([](QPointer<QWidget> screen, ProviderContainer* container, Attachment attachment) -> QCoro::Task<> {
    if (!screen) co_return;
    auto saving = saveAttachment(screen, *container, attachment);
    co_await std::move(saving);
  }(QPointer<QWidget>(from), &container, attachment));
}

void viewerForward(QWidget* from, ProviderContainer& container, const Message& message) {
  // Built like viewerSave, with a copy of the message, since the controller may move to another
  // item while the forwarding is still open.
  spawn([](QPointer<QWidget> screen, ProviderContainer* container, Message message) -> QCoro::Task<> {
    if (!screen) co_return;
    auto forwarding = forwardMediaMessage(screen, *container, message);
    co_await std::move(forwarding);
  }(QPointer<QWidget>(from), &container, message));
}

// Jumps the chat to the message and goes there unless already there (the
// viewer is closed first).
void viewerShowInChat(ProviderContainer& container, const Message& message) {
  // A message without an id gives nothing to jump to, so the chat is not opened either.
  if (!message.id) return;
  container.read(chatJumpProvider(message.chatId).notifier())->jumpTo(*message.id, message.seq);
  const std::shared_ptr<AppRouter> router = container.read(appRouterProvider);
  const QString route = AppRoutes::chat(message.chatId);
  if (router && currentLocationOf(*router) != route) router->go(route);
}

// Reply from a viewer (closed first): the composer of the message's chat
// replies to it, takes the focus, and the chat shows, so the reply is seen
// whatever the viewer was opened from (group info included).
void viewerReply(ProviderContainer& container, const Message& message) {
  const QString route = AppRoutes::chat(message.chatId);
  replyToMessage(container, message);
  container.read(composerFocusRequestProvider.notifier())->request(message.chatId);
  const std::shared_ptr<AppRouter> router = container.read(appRouterProvider);
  if (router && currentLocationOf(*router) != route) router->go(route);
}

void viewerCopyCaption(QWidget* viewer, const QString& caption) {
  QGuiApplication::clipboard()->setText(caption);
  // The copying needs no messenger; without one only the note is left out.
  if (QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(viewer)) {
    showMessageNote(messenger, AppLocalizations::ofOrEnglish(viewer).messageActions().messageCopied());
  }
}

bool viewerZoomedIn(QWidget* page) {
  auto* photo = qobject_cast<ViewerPhotoPage*>(page);
  // The margin lets a zoom that ends a rounding error above 1 still count as unzoomed. A page that
  // is not a photo, or no page at all, gives false.
  return photo && photo->zoom() > 1.0001;
}

// The menu value of an action, which "More options" answers with.
QString viewerActionValue(ViewerAction action) {
  // There is no default case, so the compiler can warn when an action is added without a value;
  // the empty string covers a value outside the enum.
  switch (action) {
    case ViewerAction::reply:
      return QStringLiteral("reply");
    case ViewerAction::forward:
      return QStringLiteral("forward");
    case ViewerAction::showInChat:
      return QStringLiteral("show");
    case ViewerAction::copyCaption:
      return QStringLiteral("copy");
  }
  return {};
}

}  // namespace

ViewerContent::ViewerContent(ProviderContainer& container, ViewerController* controller, QString key, bool twoPane,
                             QWidget* parent)
    : TlRouteContent(parent), container_(container), controller_(controller), key_(std::move(key)), twoPane_(twoPane) {
  setObjectName(key_);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleRole(QAccessible::Dialog);
  ThemeScope::install(this, talvioDarkTheme());
  // The viewer owns the controller from here on: Qt deletes it with the other children, after the
  // destructor body has disconnected it.
  controller_->setParent(this);
  slot_ = new ViewerVideoSlot(container_.read(videoPlaybackFactoryProvider), viewerAddressFetcher(container_), this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  widthWatch_ = new WidthClassWatcher(this);
}

ViewerContent::~ViewerContent() {
  lifetime_.end();
  // The subclass is gone by now: nothing may call back into it.
  slot_->disconnect(this);
  controller_->disconnect(this);
  // Disposed of after the disconnect, as a change reported on the way down would otherwise reach
  // renderVideo().
  slot_->dispose();
}

// Kept apart from the constructor, where a virtual call would not reach the subclass. It is meant
// to run once per viewer, as a second call would connect each signal twice.
void ViewerContent::start() {
  buildAll();
  connect(widthWatch_, &WidthClassWatcher::changed, this, [this] {
    // The width class can change without changing the number of panes; a rebuild would then throw
    // away the page, and a photo's zoom with it, for nothing.
    if (widthWatch_->isTwoPane() == twoPane_) return;
    twoPane_ = widthWatch_->isTwoPane();
    buildAll();
  });
  connect(controller_, &ViewerController::changed, this, [this] { showItem(); });
  connect(slot_, &ViewerVideoSlot::changed, this, [this] { renderVideo(); });
}

// Builds the frame anew for the current number of panes. Deleting the old frame takes its child
// widgets with it, so the pointers to them are cleared before buildFrame() runs; those the new
// layout does not set stay null, which showItem() and fitCaption() test.
void ViewerContent::buildAll() {
  delete frame_;
  page_ = nullptr;
  previous_ = next_ = reply_ = forward_ = more_ = nullptr;
  captionScroll_ = nullptr;
  frame_ = new QWidget(this);
  layout()->addWidget(frame_);
  auto* column = new QVBoxLayout(frame_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* stage = new QWidget;
  stage->setObjectName(keyOf(QStringLiteral("pages")));
  pageRow_ = new QHBoxLayout(stage);
  pageRow_->setContentsMargins(0, 0, 0, 0);
  buildFrame(column, stage);
  // A new caption area has no height limit yet, and no resize need follow a rebuild to set one.
  fitCaption();
  // The lambdas read page_ at each call, because showPage() replaces the page and a pointer taken
  // now would dangle. The second one answers false while a photo is zoomed in.
  swipe_ = new MediaSwipePager(stage, {[this] { return page_; }, [this] { return !viewerZoomedIn(page_); },
                                       [this](int delta) { step(delta); }});
  showItem();
}

void ViewerContent::showItem() {
  render();
  // The focus stays on the viewer as it steps: where it is now ("2 of 4") is read out.
  const int at = controller_->index();
  // Nothing is announced while shownIndex_ is negative, nor after a rebuild or a change that keeps
  // the index. Stepping from the first of four items to the second makes the index 1, announced as
  // 2 of 4.
  if (shownIndex_ >= 0 && at != shownIndex_ && controller_->counted()) {
    talvio::announce(this, AppLocalizations::ofOrEnglish(this).mediaViewerCount(at + 1, controller_->count()));
  }
  shownIndex_ = at;
  // stageRow() makes both arrows together, so testing one covers the other. At either end of the
  // items the arrow that leads nowhere gets an empty action.
  if (previous_) {
    previous_->setAction(controller_->canStep(-1) ? lifetime_.bind([this] { step(-1); }) : std::function<void()>());
    next_->setAction(controller_->canStep(1) ? lifetime_.bind([this] { step(1); }) : std::function<void()>());
  }
  // One answer governs both buttons: when a reply is not possible, forwarding from the header is
  // not offered either.
  const bool canReply = controller_->canReply();
  if (reply_) reply_->setAction(canReply ? lifetime_.bind([this] { run(ViewerAction::reply); }) : std::function<void()>());
  if (forward_) {
    forward_->setAction(canReply ? lifetime_.bind([this] { run(ViewerAction::forward); }) : std::function<void()>());
  }
  if (more_) {
    more_->setAction(controller_->menu().isEmpty() ? std::function<void()>() : lifetime_.bind([this] { openMore(); }));
  }
  // The slot is told after render(), and renderVideo() then runs in any case, so a new page gets
  // its video state even when the slot has no change to report, as after a rebuild on the same
  // item.
  slot_->show(controller_->itemKey(), controller_->video());
  renderVideo();
}

MediaIconButton* ViewerContent::viewerButton(const QString& part, const QString& glyph, const QString& label,
                                             std::function<void()> action) {
  // No parent is given here; the layout that the button is added to provides one.
  return new MediaIconButton(glyph, label, std::move(action), keyOf(part));
}

// Hands the two empty text widgets back through the references, so that the caller can fill them
// for each item. Reply and forward have no action until showItem() sets it, while save and close
// keep the ones given here.
QWidget* ViewerContent::wideHeader(TlText*& sender, TlText*& when) {
  reply_ = viewerButton(QStringLiteral("reply"),
                        tlIcon("arrow-back-up"),
                        AppLocalizations::ofOrEnglish(this).mediaScreen().reply());
  forward_ = viewerButton(QStringLiteral("forward"),
                          tlIcon("arrow-forward-up"),
                          AppLocalizations::ofOrEnglish(this).mediaScreen().forward());
  auto* header = new QWidget;
  header->setMinimumHeight(56);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 6, 8, 6);
  row->setSpacing(4);
  auto* who = new QVBoxLayout;
  who->setSpacing(0);
  sender = new TlText(QString(), TalvioTypography::strongBody(), ColorRole::ink);
  sender->setMaxLines(1);
  when = new TlText(QString(), TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
  when->setMaxLines(1);
  who->addWidget(sender);
  who->addWidget(when);
  row->addLayout(who, 1);
  row->addWidget(reply_);
  row->addWidget(forward_);
  row->addWidget(viewerButton(QStringLiteral("save"),
                              tlIcon("download"),
                              AppLocalizations::ofOrEnglish(this).mediaScreen().save(), saveAction()));
  row->addWidget(viewerButton(QStringLiteral("close"),
                              tlIcon("x"),
                              AppLocalizations::ofOrEnglish(this).mediaScreen().close(), closeAction()));
  return header;
}

// Places the caller's leading and trailing buttons around the names and adds "More options" last.
// showItem() gives that button its action, or none when the controller's menu is empty.
QWidget* ViewerContent::narrowHeader(MediaIconButton* leading, TlText*& sender, TlText*& when, TextStyle senderStyle,
                                     const QList<MediaIconButton*>& trailing) {
  auto* header = new QWidget;
  header->setMinimumHeight(56);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(4, 6, 4, 6);
  row->setSpacing(4);
  row->addWidget(leading);
  auto* who = new QVBoxLayout;
  who->setSpacing(0);
  sender = new TlText(QString(), senderStyle, ColorRole::ink);
  sender->setMaxLines(1);
  when = new TlText(QString(), TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
  when->setMaxLines(1);
  who->addWidget(sender);
  who->addWidget(when);
  row->addLayout(who, 1);
  for (MediaIconButton* button : trailing) row->addWidget(button);
  more_ = viewerButton(QStringLiteral("more"),
                       tlIcon("dots-vertical"),
                       AppLocalizations::ofOrEnglish(this).mediaScreen().moreOptions());
  row->addWidget(more_);
  return header;
}

QHBoxLayout* ViewerContent::stageRow(QWidget* stage) {
  previous_ = viewerButton(QStringLiteral("previous"),
                           tlIcon("chevron-left"),
                           AppLocalizations::ofOrEnglish(this).mediaScreen().previous());
  next_ = viewerButton(QStringLiteral("next"),
                       tlIcon("chevron-right"),
                       AppLocalizations::ofOrEnglish(this).mediaScreen().next());
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(8, 0, 8, 0);
  middle->addWidget(previous_, 0, Qt::AlignVCenter);
  // The stretch below lets the stage take the room between the arrows, up to this cap of 760 px.
  stage->setMaximumWidth(kViewerPageMaxWidth);
  middle->addWidget(stage, 1);
  middle->addWidget(next_, 0, Qt::AlignVCenter);
  return middle;
}

QScrollArea* ViewerContent::captionScroll(TlText* caption) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scroll->setWidget(caption);
  // setWidget() turns the caption's background fill on, so it has to be switched off after that
  // call, not before.
  caption->setAutoFillBackground(false);
  // With Maximum the size hint is the upper bound, so a short caption takes only the height it
  // needs; fitCaption() caps a long one, which then scrolls.
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  captionScroll_ = scroll;
  return scroll;
}

// A viewer 600 px high allows the caption 120 px with two panes and 150 px with one. The floor of
// 40 px takes over below a height of 200 or 160 px.
void ViewerContent::fitCaption() {
  // A fifth of the window in wide windows, a quarter in narrow ones.
  if (captionScroll_) captionScroll_->setMaximumHeight(std::max(40, height() / (twoPane_ ? 5 : 4)));
}

// Keeps the page while its key stays the same, so rendering the same item again does not lose a
// photo's zoom. The key is stored as the page's object name and has to differ between items, or
// the old page would stay.
void ViewerContent::showPage(const QString& key, const std::function<QWidget*()>& make) {
  if (page_ && page_->objectName() == key) return;
  delete page_;
  page_ = make();
  page_->setObjectName(key);
  pageRow_->addWidget(page_, 1);
}

std::function<void()> ViewerContent::closeAction() {
  return lifetime_.bind([this] { TlModalRoute::closeFrom(this); });
}

std::function<void()> ViewerContent::saveAction() {
  return lifetime_.bind([this] {
    // The attachment is looked up at the click, not when the button is made, so one action serves
    // whichever item is shown; an item without an attachment saves nothing.
    if (const std::optional<Attachment> file = controller_->attachment()) viewerSave(window(), container_, *file);
  });
}

// Serves both the header buttons and the menu. Reply and show in chat close the viewer and then
// use only the two locals; forward and copy leave it open.
void ViewerContent::run(ViewerAction action) {
  // Closing ends this viewer: what the action needs is taken first.
  ProviderContainer& container = container_;
  const Message target = controller_->target();
  switch (action) {
    case ViewerAction::reply:
      TlModalRoute::closeFrom(this);
      viewerReply(container, target);
      return;
    case ViewerAction::forward:
      viewerForward(window(), container, target);
      return;
    case ViewerAction::showInChat:
      TlModalRoute::closeFrom(this);
      viewerShowInChat(container, target);
      return;
    case ViewerAction::copyCaption:
      if (const std::optional<QString> caption = controller_->copiedCaption()) viewerCopyCaption(this, *caption);
      return;
  }
}

std::vector<TlMenuItem> ViewerContent::moreEntries() const {
  std::vector<TlMenuItem> entries;
  for (const ViewerAction action : controller_->menu()) {
    TlMenuItem entry;
    // The value is the link back to the action: runMore() finds the action by comparing it.
    entry.value = viewerActionValue(action);
    switch (action) {
      case ViewerAction::reply:
        entry.icon = tlIcon("arrow-back-up");
        entry.label = AppLocalizations::ofOrEnglish(this).mediaScreen().reply();
        entry.key = keyOf(QStringLiteral("reply"));
        break;
      case ViewerAction::forward:
        entry.icon = tlIcon("arrow-forward-up");
        entry.label = AppLocalizations::ofOrEnglish(this).mediaScreen().forward();
        entry.key = keyOf(QStringLiteral("forward"));
        break;
      case ViewerAction::showInChat:
        entry.icon = tlIcon("message-circle");
        entry.label = AppLocalizations::ofOrEnglish(this).mediaScreen().showInChat();
        entry.key = keyOf(QStringLiteral("showInChat"));
        break;
      case ViewerAction::copyCaption:
        entry.icon = tlIcon("copy");
        entry.label = AppLocalizations::ofOrEnglish(this).mediaScreen().copyCaption();
        entry.key = keyOf(QStringLiteral("copyCaption"));
        break;
    }
    entries.push_back(entry);
  }
  return entries;
}

// Looks the value up in the menu as it is now, so an action that dropped out while the menu was
// open matches nothing and does not run.
void ViewerContent::runMore(const QString& value) {
  for (const ViewerAction action : controller_->menu()) {
    if (viewerActionValue(action) == value) {
      run(action);
      return;
    }
  }
}

// "More options" under its button's bottom-left corner; the pick runs on the
// viewer while it is still there.
void ViewerContent::openMore() {
  std::vector<TlMenuItem> entries = moreEntries();
  if (entries.empty() || !more_) return;
  // Both pointers are guarded because a rebuild can delete the button, and closing can delete the
  // viewer, while the menu is open. The entries move into the coroutine's frame for the same span.
  spawn([](QPointer<ViewerContent> viewer, QPointer<MediaIconButton> button,
           std::vector<TlMenuItem> entries) -> QCoro::Task<> {
    if (!button) co_return;
    const QPoint at = button->mapToGlobal(button->rect().bottomLeft());
    auto showing = showTlContextMenu(button, at, std::move(entries),
                                     AppLocalizations::ofOrEnglish(button).mediaScreen().moreOptions());
    const std::optional<QVariant> picked = co_await std::move(showing);
    if (viewer && picked) viewer->runMore(picked->toString());
  }(QPointer<ViewerContent>(this), QPointer<MediaIconButton>(more_), std::move(entries)));
}

// Keys handled here return without reaching the base class; the others, Escape among them, are
// passed to it.
void ViewerContent::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      step(-1);
      return;
    case Qt::Key_Right:
      step(1);
      return;
    case Qt::Key_Space:
      // The player ignores it unless a video is ready.
      slot_->toggle();
      return;
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so that key zooms in without Shift too.
    case Qt::Key_Equal:
    case Qt::Key_Minus:
      // The factors are inverses, 1.25 x 0.8 = 1, so one press of minus takes back one press of
      // plus.
      if (auto* photo = qobject_cast<ViewerPhotoPage*>(page_)) photo->zoomBy(event->key() == Qt::Key_Minus ? 0.8 : 1.25);
      return;
    default:
      TlRouteContent::keyPressEvent(event);
  }
}

void ViewerContent::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The fill has to span the whole viewer, since the caption area and its viewport paint no
  // background of their own.
  painter.fillRect(rect(), TalvioColorsContext::colors(this).surfaceSunken);
}

void ViewerContent::resizeEvent(QResizeEvent* event) {
  TlRouteContent::resizeEvent(event);
  // The caption's limit is a share of the height, so each resize works it out again; before the
  // first build there is no caption area and the call does nothing.
  fitCaption();
}

void ViewerContent::showEvent(QShowEvent* event) {
  TlRouteContent::showEvent(event);
  // After the route has placed its own focus: the viewer takes the keyboard.
  QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

}  // namespace talvio
