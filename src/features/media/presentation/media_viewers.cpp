#include "features/media/presentation/media_viewers.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/width_class.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_theme.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/utils/overloaded.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_context_menu.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_text.h"
#include "core/router/app_router_provider.h"
#include "core/router/app_routes.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/presentation/message_notes.h"
#include "l10n/message_action_texts.h"
#include "features/media/application/chat_media_items.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/media_repository.h"
#include "features/media/presentation/media_actions.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/media_swipe_pager.h"
#include "features/media/presentation/media_thumb_strip.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/viewer_pages.h"
#include "features/media/presentation/viewer_video_slot.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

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

std::optional<Attachment> viewerSingleAttachment(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, FileContent, VoiceContent> auto& c) {
        return std::optional<Attachment>(c.attachment);
      },
      [](const OneOf<TextContent, AlbumContent, StickerContent, LocationContent, CallLogContent,
                     SystemContent> auto&) { return std::optional<Attachment>(); },
  });
}

enum class ViewerPageKind { photo, video, album, none };

ViewerPageKind viewerPageKindOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const ImageContent&) { return ViewerPageKind::photo; },
      [](const VideoContent&) { return ViewerPageKind::video; },
      [](const AlbumContent&) { return ViewerPageKind::album; },
      [](const OneOf<TextContent, FileContent, VoiceContent, StickerContent, LocationContent, CallLogContent,
                     SystemContent> auto&) { return ViewerPageKind::none; },
  });
}

ViewerVideoSlot::AddressFetcher viewerAddressFetcher(ProviderContainer& container) {
  ProviderContainer* c = &container;
  return [c](Attachment attachment) -> QCoro::Task<Result<QUrl>> {
    const std::shared_ptr<MediaRepository> media = c->read(mediaRepositoryProvider);
    auto resolving = media->resolveDownload(std::move(attachment));
    co_return co_await std::move(resolving);
  };
}

ViewerVideoSlot* viewerSlot(ProviderContainer& container, QObject* parent) {
  return new ViewerVideoSlot(container.read(videoPlaybackFactoryProvider), viewerAddressFetcher(container), parent);
}

void viewerSave(QWidget* from, ProviderContainer& container, const Attachment& attachment) {
  spawn([](QPointer<QWidget> screen, ProviderContainer* container, Attachment attachment) -> QCoro::Task<> {
    if (!screen) co_return;
    auto saving = saveAttachment(screen, *container, attachment);
    co_await std::move(saving);
  }(QPointer<QWidget>(from), &container, attachment));
}

void viewerForward(QWidget* from, ProviderContainer& container, const Message& message) {
  spawn([](QPointer<QWidget> screen, ProviderContainer* container, Message message) -> QCoro::Task<> {
    if (!screen) co_return;
    auto forwarding = forwardMediaMessage(screen, *container, message);
    co_await std::move(forwarding);
  }(QPointer<QWidget>(from), &container, message));
}

// The page between its previous and next buttons, no wider than a viewer's page.
QHBoxLayout* viewerStageRow(MediaIconButton* previous, QWidget* stage, MediaIconButton* next) {
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(8, 0, 8, 0);
  middle->addWidget(previous, 0, Qt::AlignVCenter);
  stage->setMaximumWidth(kViewerPageMaxWidth);
  middle->addWidget(stage, 1);
  middle->addWidget(next, 0, Qt::AlignVCenter);
  return middle;
}

QWidget* viewerHeader(TlText*& sender, TlText*& when, const QList<MediaIconButton*>& buttons) {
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
  for (MediaIconButton* button : buttons) row->addWidget(button);
  return header;
}

void viewerPaintBackground(QWidget* widget) {
  QPainter painter(widget);
  painter.fillRect(widget->rect(), TalvioColorsContext::colors(widget).surfaceSunken);
}

// A thumbnail of the album strip.
class AlbumViewerThumb final : public TlTapTarget {
 public:
  AlbumViewerThumb(ProviderContainer& container, const Attachment& attachment, int index, int count, bool selected,
                   bool twoPane, std::function<void()> onTap)
      : TlTapTarget(nullptr, FocusRingOptions{twoPane ? 6.0 : 10.0, false, 2, true}),
        video_(attachment.isVideo()),
        index_(index),
        count_(count),
        selected_(selected),
        radius_(twoPane ? 6 : 10) {
    setKey(QStringLiteral("albumViewer.thumb.") + QString::number(index));
    const QSize size = twoPane ? QSize(72, 54) : QSize(56, 56);
    setFixedSize(size);
    size_ = size;
    MediaImage::Config config{attachment, size};
    config.radius = radius_;
    config.fit = MediaFit::cover;
    config.viewerStyle = true;
    if (video_) config.waiting = [](QWidget* parent) { return new QWidget(parent); };
    auto* image = new MediaImage(container, config, this);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    image->setGeometry(rect());
    auto* frame = new QWidget(this);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setGeometry(rect());
    frame->installEventFilter(this);
    frame_ = frame;
    setOnTap(std::move(onTap));
  }

  QSize sizeHint() const override { return size_; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override {
    return video_ ? MediaScreenTexts::tileVideo(index_ + 1, count_) : MediaScreenTexts::tilePhoto(index_ + 1, count_);
  }
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.selected = selected_;
    state.selectable = true;
    return state;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == frame_ && event->type() == QEvent::Paint) {
      QPainter painter(frame_);
      painter.setRenderHint(QPainter::Antialiasing);
      if (!selected_) painter.fillRect(frame_->rect(), QColor::fromRgbF(0, 0, 0, 0.3));
      if (video_) {
        const QRectF disc(frame_->width() / 2.0 - 11, frame_->height() / 2.0 - 11, 22, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.6));
        painter.drawEllipse(disc);
        TalvioIcons::paint(painter, disc, tlIcon("player-play"), Qt::white, 12);
      }
      const double width = selected_ ? 2 : 1;
      painter.setPen(QPen(selected_ ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.3), width));
      painter.setBrush(Qt::NoBrush);
      painter.drawRoundedRect(QRectF(frame_->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), radius_,
                              radius_);
      return true;
    }
    return TlTapTarget::eventFilter(watched, event);
  }

 private:
  bool video_;
  int index_;
  int count_;
  bool selected_;
  double radius_;
  QSize size_;
  QWidget* frame_ = nullptr;
};

TlMenuItem viewerMenuEntry(const QString& value, const QString& icon, const QString& label, const QString& key) {
  TlMenuItem entry;
  entry.value = value;
  entry.icon = icon;
  entry.label = label;
  entry.key = key;
  return entry;
}

// A caption that scrolls once it passes the height its layout allows.
QScrollArea* viewerCaptionScroll(TlText* caption) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAutoFillBackground(false);
  scroll->setWidget(caption);
  caption->setAutoFillBackground(false);
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  return scroll;
}

// The bottom bar of the narrow media viewer: labelled actions of equal width under a border.
class ViewerActionBar final : public QWidget {
 public:
  explicit ViewerActionBar(const QList<MediaIconButton*>& actions) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    for (MediaIconButton* action : actions) row->addWidget(action, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), TalvioColorsContext::colors(this).border);
  }
};

QWidget* viewerActionBar(const QList<MediaIconButton*>& actions) { return new ViewerActionBar(actions); }

bool viewerZoomedIn(QWidget* page) {
  auto* photo = qobject_cast<ViewerPhotoPage*>(page);
  return photo && photo->zoom() > 1.0001;
}

std::optional<QString> viewerCaptionOfContent(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent, AlbumContent, FileContent> auto& c) { return c.caption; },
      [](const OneOf<TextContent, VoiceContent, StickerContent, LocationContent, CallLogContent,
                     SystemContent> auto&) { return std::optional<QString>(); },
  });
}

QString viewerCaptionOf(const MessageContent& content) { return viewerCaptionOfContent(content).value_or(QString()); }

// Closes nothing itself: jumps the chat to the message and goes there unless already there.
void viewerShowInChat(ProviderContainer& container, const Message& message) {
  if (!message.id) return;
  container.read(chatJumpProvider(message.chatId).notifier())->jumpTo(*message.id, message.seq);
  const std::shared_ptr<AppRouter> router = container.read(appRouterProvider);
  const QString route = AppRoutes::chat(message.chatId);
  if (router && currentLocationOf(*router) != route) router->go(route);
}

// Reply from a viewer (closed first by the caller): the composer of the
// message's chat replies to it, takes the focus, and the chat shows, so the
// reply is seen whatever the viewer was opened from (group info included).
void viewerReply(ProviderContainer& container, const Message& message) {
  const QString route = AppRoutes::chat(message.chatId);
  replyToMessage(container, message);
  container.read(composerFocusRequestProvider.notifier())->request(message.chatId);
  const std::shared_ptr<AppRouter> router = container.read(appRouterProvider);
  if (router && currentLocationOf(*router) != route) router->go(route);
}

void viewerCopyCaption(QWidget* viewer, const QString& caption) {
  QGuiApplication::clipboard()->setText(caption);
  if (QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(viewer)) {
    showMessageNote(messenger, MessageActionTexts::of().messageCopied());
  }
}

// "More options" under its button's bottom-left corner; the pick runs on the
// viewer while it is still there.
template <typename Viewer>
void viewerOpenMore(Viewer* viewer, MediaIconButton* button, std::vector<TlMenuItem> entries) {
  if (entries.empty() || !button) return;
  spawn([](QPointer<Viewer> viewer, QPointer<MediaIconButton> button,
           std::vector<TlMenuItem> entries) -> QCoro::Task<> {
    if (!button) co_return;
    const QPoint at = button->mapToGlobal(button->rect().bottomLeft());
    const std::optional<QVariant> picked =
        co_await showTlContextMenu(button, at, std::move(entries), MediaScreenTexts::moreOptions());
    if (viewer && picked) viewer->runMore(picked->toString());
  }(QPointer<Viewer>(viewer), QPointer<MediaIconButton>(button), std::move(entries)));
}

}  // namespace

// A labelled action of the narrow viewer's bottom bar: a 24 px icon over a
// 12 px semibold label, an equal share of the bar, at least 56 high.
ViewerActionButton::ViewerActionButton(QString icon, QString label, std::function<void()> onTap, QString key,
                                       QWidget* parent)
    : MediaIconButton(std::move(icon), std::move(label), std::move(onTap), std::move(key), 56, 24, ColorRole::ink,
                      parent) {
  setMinimumSize(56, 56);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setToolTip(QString());
}

void ViewerActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, rect(), 8);
  QColor color = colors().ink;
  if (!interactive()) color = withAlphaFactor(colors().inkMuted, 0.5);
  TalvioIcons::paint(painter, QRectF(width() / 2.0 - 12, 8, 24, 24), icon(), color, 24);
  const TextStyle style = TalvioTypography::caption().withWeight(600);
  painter.setFont(style.font());
  painter.setPen(color);
  painter.drawText(QRectF(0, 34, width(), height() - 34), Qt::AlignHCenter | Qt::AlignTop, label());
}

bool sameViewerItem(const ViewerItemId& a, const ViewerItemId& b) {
  // The thread's row and the shared media's row of one message may carry
  // different client ids; the media id names the picture itself.
  if (a.second && b.second && !a.second->isEmpty()) return *a.second == *b.second;
  return a == b;
}

ViewerItemId viewerItemIdOf(const Message& message) {
  const std::optional<Attachment> attachment = viewerSingleAttachment(message.content);
  return {message.clientId, attachment ? std::optional<QString>(attachment->id) : std::nullopt};
}

// ---- Media viewer

MediaViewerContent::MediaViewerContent(ProviderContainer& container, Message opened, bool twoPane, QWidget* parent)
    : TlRouteContent(parent),
      container_(container),
      opened_(std::move(opened)),
      current_(viewerItemIdOf(opened_)),
      twoPane_(twoPane) {
  setObjectName(QStringLiteral("viewer"));
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleRole(QAccessible::Dialog);
  ThemeScope::install(this, talvioDarkTheme());
  slot_ = viewerSlot(container_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  widthWatch_ = new WidthClassWatcher(this);

  connect(slot_, &ViewerVideoSlot::changed, this, [this] {
    if (index_ >= items_.size() || !scrubber_) return;
    const QString key = slotKeyOf(items_[index_]);
    scrubber_->setPlayback(slot_->isReady(key) ? slot_->playbackOf(key) : nullptr);
  });

  items_ = {opened_};
  buildFrame();
  connect(widthWatch_, &WidthClassWatcher::changed, this, [this] {
    if (widthWatch_->isTwoPane() == twoPane_) return;
    twoPane_ = widthWatch_->isTwoPane();
    buildFrame();
    rebuild();
  });
  lifetime_ += container_.listen(
      chatMediaItemsProvider(opened_.chatId),
      [this](const AsyncValue<QList<Message>>& value) {
        if (const QList<Message>* list = value.valueOrNull()) setItems(*list);
      },
      true);
  if (!listed_) rebuild();
}

MediaViewerContent::~MediaViewerContent() {
  lifetime_.end();
  slot_->dispose();
}

void MediaViewerContent::buildFrame() {
  delete frame_;
  page_ = nullptr;
  previous_ = next_ = more_ = nullptr;
  count_ = nullptr;
  captionScroll_ = nullptr;
  frame_ = new QWidget(this);
  layout()->addWidget(frame_);
  auto* column = new QVBoxLayout(frame_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const auto save = lifetime_.bind([this] {
    if (index_ < items_.size()) {
      if (auto a = viewerSingleAttachment(items_[index_].content)) viewerSave(window(), container_, *a);
    }
  });
  const auto close = lifetime_.bind([this] { TlModalRoute::closeFrom(this); });
  auto* stage = new QWidget;
  stage->setObjectName(QStringLiteral("viewer.pages"));
  pageRow_ = new QHBoxLayout(stage);
  pageRow_->setContentsMargins(0, 0, 0, 0);
  scrubber_ = new ViewerScrubber(QStringLiteral("viewer.position"), false);
  caption_ = new TlText(QString(), TalvioTypography::body(), ColorRole::ink);
  caption_->setKey(QStringLiteral("viewer.caption"));

  if (twoPane_) {
    reply_ = new MediaIconButton(tlIcon("arrow-back-up"), MediaScreenTexts::reply(), {}, QStringLiteral("viewer.reply"));
    forward_ = new MediaIconButton(tlIcon("arrow-forward-up"), MediaScreenTexts::forward(), {},
                                   QStringLiteral("viewer.forward"));
    auto* saveButton = new MediaIconButton(tlIcon("download"), MediaScreenTexts::save(), save,
                                           QStringLiteral("viewer.save"));
    auto* closeButton = new MediaIconButton(tlIcon("x"), MediaScreenTexts::close(), close,
                                            QStringLiteral("viewer.close"));
    column->addWidget(viewerHeader(sender_, when_, {reply_, forward_, saveButton, closeButton}));
    when_->setKey(QStringLiteral("viewer.count"));

    previous_ = new MediaIconButton(tlIcon("chevron-left"), MediaScreenTexts::previousPhoto(), {},
                                    QStringLiteral("viewer.previous"));
    next_ = new MediaIconButton(tlIcon("chevron-right"), MediaScreenTexts::nextPhoto(), {},
                                QStringLiteral("viewer.next"));
    column->addLayout(viewerStageRow(previous_, stage, next_), 1);

    scrubber_->setMaximumWidth(kViewerPageMaxWidth);
    column->addWidget(scrubber_, 0, Qt::AlignHCenter);
    caption_->setAlignment(Qt::AlignHCenter);
    caption_->setContentsMargins(16, 8, 16, 16);
    column->addWidget(caption_);
  } else {
    // Narrow windows: close, who and when, more options; the pages; the
    // caption with the position; a bar of labelled actions.
    auto* header = new QWidget;
    header->setMinimumHeight(56);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(4);
    row->addWidget(new MediaIconButton(tlIcon("x"), MediaScreenTexts::close(), close, QStringLiteral("viewer.close")));
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    sender_ = new TlText(QString(), TalvioTypography::strongBody(), ColorRole::ink);
    sender_->setMaxLines(1);
    when_ = new TlText(QString(), TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
    when_->setMaxLines(1);
    who->addWidget(sender_);
    who->addWidget(when_);
    row->addLayout(who, 1);
    more_ = new MediaIconButton(tlIcon("dots-vertical"), MediaScreenTexts::moreOptions(), {},
                                QStringLiteral("viewer.more"));
    row->addWidget(more_);
    column->addWidget(header);
    column->addWidget(stage, 1);
    column->addWidget(scrubber_);

    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(16, 8, 16, 8);
    captionRow->setSpacing(12);
    captionScroll_ = viewerCaptionScroll(caption_);
    captionRow->addWidget(captionScroll_, 1);
    count_ = new TlText(QString(), TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
    count_->setKey(QStringLiteral("viewer.count"));
    captionRow->addWidget(count_, 0, Qt::AlignTop);
    column->addLayout(captionRow);

    reply_ = new ViewerActionButton(tlIcon("arrow-back-up"), MediaScreenTexts::reply(), {},
                                    QStringLiteral("viewer.reply"));
    forward_ = new ViewerActionButton(tlIcon("arrow-forward-up"), MediaScreenTexts::forward(), {},
                                      QStringLiteral("viewer.forward"));
    column->addWidget(viewerActionBar(
        {reply_, forward_,
         new ViewerActionButton(tlIcon("download"), MediaScreenTexts::save(), save, QStringLiteral("viewer.save"))}));
    fitCaption();
  }
  swipe_ = new MediaSwipePager(stage, {[this] { return page_; }, [this] { return !viewerZoomedIn(page_); },
                                       [this](int delta) { step(delta); }});
}

void MediaViewerContent::fitCaption() {
  if (captionScroll_) captionScroll_->setMaximumHeight(std::max(40, height() / 4));
}

void MediaViewerContent::resizeEvent(QResizeEvent* event) {
  TlRouteContent::resizeEvent(event);
  fitCaption();
}

QString MediaViewerContent::slotKeyOf(const Message& message) const {
  const ViewerItemId id = viewerItemIdOf(message);
  return id.first + QLatin1Char('/') + id.second.value_or(QString());
}

void MediaViewerContent::setItems(const QList<Message>& fromChat) {
  QList<Message> items = fromChat;
  const bool present = std::any_of(items.begin(), items.end(),
                                   [this](const Message& m) { return sameViewerItem(viewerItemIdOf(m), viewerItemIdOf(opened_)); });
  if (!present) {
    items.append(opened_);
    std::stable_sort(items.begin(), items.end(), [](const Message& a, const Message& b) { return a.sentAt < b.sentAt; });
  }
  listed_ = items;
  items_ = items;
  rebuild();
}

Message MediaViewerContent::target() const {
  if (index_ >= items_.size()) return opened_;
  if (listed_) {
    if (const auto album = sharedAlbumAt(items_, index_)) return album->first;
  }
  return items_[index_];
}

std::vector<TlMenuItem> MediaViewerContent::moreEntries() const {
  const Message item = target();
  std::vector<TlMenuItem> entries;
  if (item.id) {
    entries.push_back(viewerMenuEntry(QStringLiteral("show"),
                                      tlIcon("message-circle"), MediaScreenTexts::showInChat(), QStringLiteral("viewer.showInChat")));
  }
  // A caption of spaces is still a caption here.
  if (!viewerCaptionOf(item.content).isEmpty()) {
    entries.push_back(viewerMenuEntry(QStringLiteral("copy"),
                                      tlIcon("copy"), MediaScreenTexts::copyCaption(), QStringLiteral("viewer.copyCaption")));
  }
  return entries;
}

void MediaViewerContent::runMore(const QString& value) {
  const Message item = target();
  if (value == QLatin1String("show")) {
    TlModalRoute::closeFrom(this);
    viewerShowInChat(container_, item);
  } else if (value == QLatin1String("copy")) {
    viewerCopyCaption(this, viewerCaptionOf(item.content));
  }
}

void MediaViewerContent::rebuild() {
  index_ = 0;
  for (int i = 0; i < items_.size(); ++i) {
    if (sameViewerItem(viewerItemIdOf(items_[i]), current_)) index_ = i;
  }
  const Message& item = items_[index_];
  const bool video = viewerPageKindOf(item.content) == ViewerPageKind::video;
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  setAccessibleName(video ? MediaScreenTexts::videoViewer() : MediaScreenTexts::photoViewer());
  sender_->setText(viewerSenderName(container_, item, texts));
  // Wide windows put the position on the time line; narrow ones beside the caption.
  if (twoPane_) {
    when_->setText(listed_ ? viewerWhen(item, texts, index_, int(items_.size())) : viewerWhen(item, texts));
  } else {
    when_->setText(viewerWhen(item, texts));
    count_->setText(listed_ ? texts.mediaViewerCount(index_ + 1, int(items_.size())) : QString());
  }
  const std::optional<QString> caption = item.content.visit(Overloaded{
      [](const OneOf<ImageContent, VideoContent> auto& c) { return c.caption; },
      [](const OneOf<TextContent, AlbumContent, FileContent, VoiceContent, StickerContent, LocationContent,
                     CallLogContent, SystemContent> auto&) { return std::optional<QString>(); },
  });
  caption_->setText(caption.value_or(QString()));

  if (previous_) {
    previous_->setLabel(video ? MediaScreenTexts::previous() : MediaScreenTexts::previousPhoto());
    next_->setLabel(video ? MediaScreenTexts::next() : MediaScreenTexts::nextPhoto());
    previous_->setAction(index_ > 0 ? lifetime_.bind([this] { step(-1); }) : std::function<void()>());
    next_->setAction(index_ + 1 < items_.size() ? lifetime_.bind([this] { step(1); }) : std::function<void()>());
  }
  const Message actionTarget = target();
  const bool onServer = isOnServer(actionTarget);
  reply_->setAction(onServer ? lifetime_.bind([this, actionTarget] {
    ProviderContainer& container = container_;
    TlModalRoute::closeFrom(this);
    viewerReply(container, actionTarget);
  })
                             : std::function<void()>());
  forward_->setAction(onServer ? lifetime_.bind([this, actionTarget] { viewerForward(window(), container_, actionTarget); })
                               : std::function<void()>());
  if (more_) {
    more_->setAction(moreEntries().empty() ? std::function<void()>()
                                           : lifetime_.bind([this] { viewerOpenMore(this, more_, moreEntries()); }));
  }

  const QString key = slotKeyOf(item);
  const QString pageKey = QStringLiteral("viewer.page.") + item.clientId +
                          (item.content.attachments().size() == 1 && index_ > 0 &&
                                   items_[index_ - 1].clientId == item.clientId
                               ? QStringLiteral(".") + item.content.attachments().first().id
                               : QString());
  if (!page_ || page_->objectName() != pageKey) {
    delete page_;
    page_ = nullptr;
    const double radius = twoPane_ ? 6 : 0;
    const std::optional<Attachment> attachment = viewerSingleAttachment(item.content);
    if (attachment && viewerPageKindOf(item.content) == ViewerPageKind::photo) {
      page_ = new ViewerPhotoPage(container_, *attachment, texts.photoViewerPhotoLabel(sender_->text()), radius);
    } else if (attachment && video) {
      page_ = new ViewerVideoPage(container_, *attachment, slot_, key, radius, ViewerVideoStyle::plain,
                                  QStringLiteral("viewer.play"));
    } else {
      page_ = new QWidget;
    }
    page_->setObjectName(pageKey);
    pageRow_->addWidget(page_, 1);
  }
  scrubber_->setVisible(video);
  slot_->show(key, video ? viewerSingleAttachment(item.content) : std::nullopt);
  scrubber_->setPlayback(slot_->isReady(key) ? slot_->playbackOf(key) : nullptr);
}

void MediaViewerContent::step(int delta) {
  const int target = index_ + delta;
  if (target < 0 || target >= items_.size()) return;
  current_ = viewerItemIdOf(items_[target]);
  rebuild();
}

void MediaViewerContent::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      step(-1);
      return;
    case Qt::Key_Right:
      step(1);
      return;
    case Qt::Key_Space:
      if (index_ < items_.size()) slot_->toggle();
      return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
      if (auto* photo = qobject_cast<ViewerPhotoPage*>(page_)) photo->zoomBy(event->key() == Qt::Key_Minus ? 0.8 : 1.25);
      return;
    default:
      TlRouteContent::keyPressEvent(event);
  }
}

void MediaViewerContent::paintEvent(QPaintEvent*) { viewerPaintBackground(this); }

void MediaViewerContent::showEvent(QShowEvent* event) {
  TlRouteContent::showEvent(event);
  // After the route has placed its own focus: the viewer takes the keyboard.
  QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// ---- Album viewer

AlbumViewerContent::AlbumViewerContent(ProviderContainer& container, Message album, int index, bool twoPane,
                                       QWidget* parent)
    : TlRouteContent(parent), container_(container), album_(std::move(album)), twoPane_(twoPane) {
  setObjectName(QStringLiteral("albumViewer"));
  setAccessibleName(MediaScreenTexts::albumViewer());
  setAccessibleRole(QAccessible::Dialog);
  setFocusPolicy(Qt::StrongFocus);
  ThemeScope::install(this, talvioDarkTheme());
  if (const auto* content = album_.content.as<AlbumContent>()) {
    items_ = content->items;
    if (content->caption && !content->caption->trimmed().isEmpty()) caption_ = content->caption;
  }
  index_ = items_.isEmpty() ? 0 : std::clamp(index, 0, int(items_.size()) - 1);
  slot_ = viewerSlot(container_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  widthWatch_ = new WidthClassWatcher(this);
  buildFrame();
  connect(widthWatch_, &WidthClassWatcher::changed, this, [this] {
    if (widthWatch_->isTwoPane() == twoPane_) return;
    twoPane_ = widthWatch_->isTwoPane();
    buildFrame();
    rebuild();
  });
  rebuild();
}

AlbumViewerContent::~AlbumViewerContent() {
  lifetime_.end();
  slot_->dispose();
}

std::vector<TlMenuItem> AlbumViewerContent::moreEntries() const {
  std::vector<TlMenuItem> entries;
  if (isOnServer(album_)) {
    entries.push_back(viewerMenuEntry(QStringLiteral("reply"),
                                      tlIcon("arrow-back-up"), MediaScreenTexts::reply(), QStringLiteral("albumViewer.reply")));
    entries.push_back(viewerMenuEntry(QStringLiteral("forward"),
                                      tlIcon("arrow-forward-up"), MediaScreenTexts::forward(), QStringLiteral("albumViewer.forward")));
  }
  if (album_.id) {
    entries.push_back(viewerMenuEntry(QStringLiteral("show"),
                                      tlIcon("message-circle"), MediaScreenTexts::showInChat(), QStringLiteral("albumViewer.showInChat")));
  }
  if (caption_) {
    entries.push_back(viewerMenuEntry(QStringLiteral("copy"),
                                      tlIcon("copy"), MediaScreenTexts::copyCaption(), QStringLiteral("albumViewer.copyCaption")));
  }
  return entries;
}

void AlbumViewerContent::runMore(const QString& value) {
  if (value == QLatin1String("reply")) {
    ProviderContainer& container = container_;
    const Message album = album_;
    TlModalRoute::closeFrom(this);
    viewerReply(container, album);
  } else if (value == QLatin1String("forward")) {
    viewerForward(window(), container_, album_);
  } else if (value == QLatin1String("show")) {
    TlModalRoute::closeFrom(this);
    viewerShowInChat(container_, album_);
  } else if (value == QLatin1String("copy") && caption_) {
    viewerCopyCaption(this, *caption_);
  }
}

void AlbumViewerContent::buildFrame() {
  delete frame_;
  page_ = nullptr;
  previous_ = next_ = nullptr;
  captionScroll_ = nullptr;
  frame_ = new QWidget(this);
  layout()->addWidget(frame_);
  auto* column = new QVBoxLayout(frame_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool onServer = isOnServer(album_);
  const auto save = lifetime_.bind([this] {
    if (index_ < items_.size()) viewerSave(window(), container_, items_[index_]);
  });
  const auto close = lifetime_.bind([this] { TlModalRoute::closeFrom(this); });
  TlText* sender = nullptr;
  auto* stage = new QWidget;
  stage->setObjectName(QStringLiteral("albumViewer.pages"));
  pageRow_ = new QHBoxLayout(stage);
  pageRow_->setContentsMargins(0, 0, 0, 0);

  if (twoPane_) {
    frame_->setObjectName(QStringLiteral("albumViewer.dialog"));
    auto* reply = new MediaIconButton(tlIcon("arrow-back-up"), MediaScreenTexts::reply(),
                                      onServer ? lifetime_.bind([this] { runMore(QStringLiteral("reply")); })
                                               : std::function<void()>(),
                                      QStringLiteral("albumViewer.reply"));
    auto* forward = new MediaIconButton(
        tlIcon("arrow-forward-up"), MediaScreenTexts::forward(),
        onServer ? lifetime_.bind([this] { runMore(QStringLiteral("forward")); }) : std::function<void()>(),
        QStringLiteral("albumViewer.forward"));
    auto* saveButton = new MediaIconButton(tlIcon("download"), MediaScreenTexts::save(), save,
                                           QStringLiteral("albumViewer.save"));
    auto* closeButton = new MediaIconButton(tlIcon("x"), MediaScreenTexts::close(), close,
                                            QStringLiteral("albumViewer.close"));
    column->addWidget(viewerHeader(sender, position_, {reply, forward, saveButton, closeButton}));

    previous_ = new MediaIconButton(tlIcon("chevron-left"), MediaScreenTexts::previous(), {},
                                    QStringLiteral("albumViewer.previous"));
    next_ = new MediaIconButton(tlIcon("chevron-right"), MediaScreenTexts::next(), {},
                                QStringLiteral("albumViewer.next"));
    column->addLayout(viewerStageRow(previous_, stage, next_), 1);
  } else {
    frame_->setObjectName(QStringLiteral("albumViewer.screen"));
    auto* header = new QWidget;
    header->setMinimumHeight(56);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(4);
    row->addWidget(
        new MediaIconButton(tlIcon("chevron-left"), MediaScreenTexts::back(), close, QStringLiteral("albumViewer.back")));
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    TextStyle title = TalvioTypography::strongBody();
    title.size = 17;
    sender = new TlText(QString(), title, ColorRole::ink);
    sender->setMaxLines(1);
    position_ = new TlText(QString(), TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
    position_->setMaxLines(1);
    who->addWidget(sender);
    who->addWidget(position_);
    row->addLayout(who, 1);
    row->addWidget(new MediaIconButton(tlIcon("download"), MediaScreenTexts::save(), save,
                                       QStringLiteral("albumViewer.save")));
    const bool anyEntry = !moreEntries().empty();
    auto* more = new MediaIconButton(tlIcon("dots-vertical"), MediaScreenTexts::moreOptions(), {},
                                     QStringLiteral("albumViewer.more"));
    if (anyEntry) more->setAction(lifetime_.bind([this, more] { viewerOpenMore(this, more, moreEntries()); }));
    row->addWidget(more);
    column->addWidget(header);
    column->addWidget(stage, 1);
  }
  sender->setKey(QStringLiteral("albumViewer.title"));
  sender->setText(viewerSenderName(container_, album_, AppLocalizations::ofOrEnglish(this)));
  position_->setKey(QStringLiteral("albumViewer.position"));

  // As narrow as its thumbnails and centred; it scrolls once they do not fit.
  strip_ = new MediaThumbStrip(twoPane_ ? 20 : 16, 8, true);
  strip_->setObjectName(QStringLiteral("albumViewer.strip"));
  strip_->setFixedHeight(twoPane_ ? 54 : 56);
  auto* stripHolder = new QWidget;
  auto* stripBox = new QVBoxLayout(stripHolder);
  stripBox->setContentsMargins(0, 8, 0, 8);
  stripBox->addWidget(strip_);
  column->addWidget(stripHolder);
  thumbsShownAt_ = -1;
  if (caption_) {
    auto* caption = new TlText(*caption_, TalvioTypography::body(), ColorRole::ink);
    caption->setKey(QStringLiteral("albumViewer.caption"));
    if (twoPane_) {
      caption->setAlignment(Qt::AlignHCenter);
      caption->setContentsMargins(16, 4, 16, 4);
      column->addWidget(caption);
    } else {
      captionScroll_ = viewerCaptionScroll(caption);
      captionScroll_->setContentsMargins(16, 4, 16, 12);
      column->addWidget(captionScroll_);
    }
  } else if (!twoPane_) {
    column->addSpacing(24);
  }
  if (twoPane_) {
    auto* hint = new TlText(MediaScreenTexts::albumHint(), TalvioTypography::caption().withWeight(400),
                            ColorRole::inkMuted);
    hint->setKey(QStringLiteral("albumViewer.hint"));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setContentsMargins(16, 4, 16, 12);
    column->addWidget(hint);
  }
  fitCaption();
  swipe_ = new MediaSwipePager(stage, {[this] { return page_; }, [this] { return !viewerZoomedIn(page_); },
                                       [this](int delta) { step(delta); }});
}

void AlbumViewerContent::fitCaption() {
  // A fifth of the window in wide windows, a quarter in narrow ones.
  if (captionScroll_) captionScroll_->setMaximumHeight(std::max(40, height() / (twoPane_ ? 5 : 4)));
}

void AlbumViewerContent::resizeEvent(QResizeEvent* event) {
  TlRouteContent::resizeEvent(event);
  fitCaption();
}

void AlbumViewerContent::rebuild() {
  if (items_.isEmpty()) return;
  const Attachment& item = items_[index_];
  const int n = int(items_.size());
  position_->setText(viewerWhen(album_, AppLocalizations::ofOrEnglish(this), index_, n));
  if (previous_) {
    previous_->setAction(index_ > 0 ? lifetime_.bind([this] { step(-1); }) : std::function<void()>());
    next_->setAction(index_ + 1 < n ? lifetime_.bind([this] { step(1); }) : std::function<void()>());
  }
  delete page_;
  const QString key = QString::number(index_);
  const double radius = twoPane_ ? 6 : 0;
  if (item.isVideo()) {
    page_ = new ViewerVideoPage(container_, item, slot_, key, radius, ViewerVideoStyle::onPicture,
                                QStringLiteral("albumViewer.play"), QStringLiteral("albumViewer.scrubber"));
  } else {
    page_ = new ViewerPhotoPage(container_, item, MediaScreenTexts::tilePhoto(index_ + 1, n), radius);
  }
  page_->setObjectName(QStringLiteral("albumViewer.page.") + key);
  pageRow_->addWidget(page_, 1);
  slot_->show(key, item.isVideo() ? std::optional<Attachment>(item) : std::nullopt);
  // Thumbnails are few (ten at most): built again with their selection.
  QList<QWidget*> thumbs;
  for (int i = 0; i < n; ++i) {
    thumbs.append(new AlbumViewerThumb(container_, items_[i], i, n, i == index_, twoPane_,
                                       lifetime_.bind([this, i] { goTo(i); })));
  }
  strip_->setEntries(thumbs);
  // Once laid out, the current thumbnail moves to the middle: at once when the
  // strip is new, else animated.
  const bool animated = thumbsShownAt_ >= 0;
  thumbsShownAt_ = index_;
  QTimer::singleShot(0, this, lifetime_.bind([this, animated] { strip_->centre(index_, animated); }));
}

void AlbumViewerContent::step(int delta) {
  const int target = index_ + delta;
  if (target < 0 || target >= items_.size()) return;
  index_ = target;
  rebuild();
}

void AlbumViewerContent::goTo(int index) {
  if (index == index_ || index < 0 || index >= items_.size()) return;
  index_ = index;
  rebuild();
}

void AlbumViewerContent::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      step(-1);
      return;
    case Qt::Key_Right:
      step(1);
      return;
    case Qt::Key_Space:
      if (index_ < items_.size() && items_[index_].isVideo()) slot_->toggle();
      return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
      if (auto* photo = qobject_cast<ViewerPhotoPage*>(page_)) photo->zoomBy(event->key() == Qt::Key_Minus ? 0.8 : 1.25);
      return;
    default:
      TlRouteContent::keyPressEvent(event);
  }
}

void AlbumViewerContent::paintEvent(QPaintEvent*) { viewerPaintBackground(this); }

void AlbumViewerContent::showEvent(QShowEvent* event) {
  TlRouteContent::showEvent(event);
  // After the route has placed its own focus: the viewer takes the keyboard.
  QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

// ---- Openers

QWidget* openMediaViewer(QWidget* context, ProviderContainer& container, const Message& message) {
  if (!context) return nullptr;
  auto* viewer = new MediaViewerContent(container, message, WidthClassContext::isTwoPane(*context));
  TlModalRoute::open(context, viewer);
  return viewer;
}

QWidget* openAlbumViewer(QWidget* context, ProviderContainer& container, const Message& message, int index) {
  if (!context) return nullptr;
  if (viewerPageKindOf(message.content) != ViewerPageKind::album) return openMediaViewer(context, container, message);
  auto* viewer = new AlbumViewerContent(container, message, index, WidthClassContext::isTwoPane(*context));
  TlModalRoute::open(context, viewer);
  return viewer;
}

QWidget* openSharedMedia(QWidget* context, ProviderContainer& container, const Message& message,
                         const QList<Message>& items) {
  if (const auto album = sharedAlbumOf(items, message)) {
    return openAlbumViewer(context, container, album->first, album->second);
  }
  return openMediaViewer(context, container, message);
}

}  // namespace talvio
