/*
 * Builds two full-window viewers, one for a chat's photos and videos and one for a single album,
 * and opens the one that suits a message. Each viewer gives its base a controller and then calls
 * start(). Its buildFrame creates the labels, stage and controls for a wide or narrow window, and
 * its render fills them from the controller, so render relies on the members buildFrame has set.
 * The album viewer also rebuilds its thumbnail strip in each render that has items, and centres it
 * afterwards from the event loop.
 */
#include "features/media/presentation/media_viewers.h"

#include "core/domain/width_class.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/theme_scope.h"
#include "core/utils/overloaded.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "features/media/application/chat_media_items.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/media_thumb_strip.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/viewer_pages.h"
#include "features/media/presentation/viewer_video_slot.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace talvio {

namespace {

// Applies to wide windows; in narrow ones the scrubber gets no such limit.
constexpr int kViewerScrubberMaxWidth = 760;

// The second case lists its content types instead of accepting anything, so a new type has to be
// sorted into one case or the other here.
bool viewerIsAlbum(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const AlbumContent&) { return true; },
      [](const OneOf<TextContent, ImageContent, VideoContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, CallLogContent, SystemContent> auto&) { return false; },
  });
}

// A thumbnail of the album strip.
class AlbumViewerThumb final : public TlTapTarget {
 public:
  // Stacks two children of the thumbnail's full size, the picture and a frame above it. Both let
  // the mouse through, so that a tap reaches the thumbnail itself. There is no parent yet: the
  // strip's layout supplies one when the thumbnail is inserted.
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
    // Children are drawn over their parent, so a border painted by the thumbnail itself would lie
    // under the picture. The frame is a plain widget above it, and its painting is done in
    // eventFilter.
    frame->installEventFilter(this);
    frame_ = frame;
    setOnTap(std::move(onTap));
  }

  // MediaThumbStrip works out its offsets from this hint before any layout has run, so it has to
  // equal the fixed size set in the constructor.
  QSize sizeHint() const override { return size_; }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override {
    // The index counts from 0 and the label from 1: the first of four is passed as 1 and 4.
    return video_ ? AppLocalizations::ofOrEnglish(this).mediaScreen().tileVideo(index_ + 1, count_)
                  : AppLocalizations::ofOrEnglish(this).mediaScreen().tilePhoto(index_ + 1, count_);
  }
  QAccessible::State accessibleState() const override {
    QAccessible::State state = TlTapTarget::accessibleState();
    state.selected = selected_;
    state.selectable = true;
    return state;
  }

 protected:
  // Draws the frame's dimming, play disc and border in that order, so the border ends up on top.
  // Returning true ends the frame's paint event here; other events go on to the base class.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == frame_ && event->type() == QEvent::Paint) {
      QPainter painter(frame_);
      painter.setRenderHint(QPainter::Antialiasing);
      if (!selected_) painter.fillRect(frame_->rect(), QColor::fromRgbF(0, 0, 0, 0.3));
      if (video_) {
        // A disc of 22 px around the centre: in a 72 by 54 thumbnail its top left corner is at 25,
        // 16.
        const QRectF disc(frame_->width() / 2.0 - 11, frame_->height() / 2.0 - 11, 22, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.6));
        painter.drawEllipse(disc);
        TalvioIcons::paint(painter, disc, tlIcon("player-play"), Qt::white, 12);
      }
      const double width = selected_ ? 2 : 1;
      painter.setPen(QPen(selected_ ? QColor(Qt::white) : QColor::fromRgbF(1, 1, 1, 0.3), width));
      painter.setBrush(Qt::NoBrush);
      // A pen draws half its width to each side of the path. Moving the path in by that half, 1 px
      // for the selected width of 2, keeps the whole line inside the widget instead of cutting off
      // its outer part.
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

// The bottom bar of the narrow media viewer: labelled actions of equal width under a border.
class ViewerActionBar final : public QWidget {
 public:
  explicit ViewerActionBar(const QList<MediaIconButton*>& actions) {
    auto* row = new QHBoxLayout(this);
    // The top pixel is kept free for the border line from paintEvent, which the buttons would
    // otherwise cover.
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

// A widget inside margins of its own: a text paints its whole box, so its
// insets are those of the row around it.
QHBoxLayout* viewerInset(QWidget* widget, int left, int top, int right, int bottom) {
  // The layout is returned without a parent; the caller's addLayout takes it over and gives the
  // widget its parent.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(left, top, right, bottom);
  row->addWidget(widget);
  return row;
}

}  // namespace

// A labelled action of the narrow viewer's bottom bar: a 24 px icon over a
// 12 px semibold label, an equal share of the bar, at least 56 high.
ViewerActionButton::ViewerActionButton(QString icon, QString label, std::function<void()> onTap, QString key,
                                       QWidget* parent)
    : MediaIconButton(std::move(icon), std::move(label), std::move(onTap), std::move(key), 56, 24, ColorRole::ink,
                      parent) {
  setMinimumSize(56, 56);
  // Lifting the maximum lets the button grow to its share of the bar's width, while the fixed
  // vertical policy holds the height at the hint's 56.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The label is already drawn under the icon, so a tooltip would only repeat it.
  setToolTip(QString());
}

void ViewerActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintHighlight(painter, rect(), 8);
  QColor color = colors().ink;
  // Without interaction, icon and label share one faded colour, the muted ink at half its alpha.
  if (!interactive()) color = withAlphaFactor(colors().inkMuted, 0.5);
  // The icon takes the rows from 8 to 32 and the label starts at 34, which leaves 2 px between
  // them.
  TalvioIcons::paint(painter, QRectF(width() / 2.0 - 12, 8, 24, 24), icon(), color, 24);
  const TextStyle style = TalvioTypography::caption().withWeight(600);
  painter.setFont(style.font());
  painter.setPen(color);
  painter.drawText(QRectF(0, 34, width(), height() - 34), Qt::AlignHCenter | Qt::AlignTop, label());
}

// ---- Media viewer

MediaViewerContent::MediaViewerContent(ProviderContainer& container, Message opened, bool twoPane, QWidget* parent)
    : ViewerContent(container, new MediaViewerController(container, std::move(opened)), QStringLiteral("viewer"),
                    twoPane, parent) {
  // Called here, with the base already built: a virtual call made from the base's constructor
  // would not reach the overrides of this class.
  start();
}

// The cast holds because the constructor passes the base a MediaViewerController and nothing else.
MediaViewerController* MediaViewerContent::media() const {
  return static_cast<MediaViewerController*>(controller());
}

// Wide and narrow windows share the scrubber and caption but place them differently. The wide
// frame has no separate count label, so count_ is cleared first and stays null there; render may
// use it in narrow windows only.
void MediaViewerContent::buildFrame(QVBoxLayout* column, QWidget* stage) {
  count_ = nullptr;
  scrubber_ = new ViewerScrubber(keyOf(QStringLiteral("position")), false);
  caption_ = new TlText(QString(), TalvioTypography::body(), ColorRole::ink);
  caption_->setKey(keyOf(QStringLiteral("caption")));
  if (twoPane()) {
    // The header fills in sender_ and when_ through its reference parameters, so it has to come
    // before the first use of when_.
    column->addWidget(wideHeader(sender_, when_));
    // In wide windows the time line also carries the position, hence the key that the narrow frame
    // gives to count_.
    when_->setKey(keyOf(QStringLiteral("count")));
    column->addLayout(stageRow(stage), 1);
    scrubber_->setMaximumWidth(kViewerScrubberMaxWidth);
    column->addWidget(scrubber_, 0, Qt::AlignHCenter);
    caption_->setAlignment(Qt::AlignHCenter);
    column->addLayout(viewerInset(caption_, 16, 8, 16, 16));
    return;
  }
  // Narrow windows: close, who and when, more options; the pages; the
  // caption with the position; a bar of labelled actions.
  auto* close = viewerButton(QStringLiteral("close"),
                             tlIcon("x"),
                             AppLocalizations::ofOrEnglish(this).mediaScreen().close(), closeAction());
  column->addWidget(narrowHeader(close, sender_, when_, TalvioTypography::strongBody(), {}));
  column->addWidget(stage, 1);
  column->addWidget(scrubber_);
  auto* captionRow = new QHBoxLayout;
  captionRow->setContentsMargins(16, 8, 16, 8);
  captionRow->setSpacing(12);
  captionRow->addWidget(captionScroll(caption_), 1);
  count_ = new TlText(QString(), TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
  count_->setKey(keyOf(QStringLiteral("count")));
  captionRow->addWidget(count_, 0, Qt::AlignTop);
  column->addLayout(captionRow);
  // Reply and forward are created with an empty callback and kept in inherited members, whereas
  // save has its action from the start.
  reply_ = new ViewerActionButton(tlIcon("arrow-back-up"), AppLocalizations::ofOrEnglish(this).mediaScreen().reply(),
                                  {}, keyOf(QStringLiteral("reply")));
  forward_ =
      new ViewerActionButton(tlIcon("arrow-forward-up"), AppLocalizations::ofOrEnglish(this).mediaScreen().forward(),
                             {}, keyOf(QStringLiteral("forward")));
  auto* save = new ViewerActionButton(tlIcon("download"), AppLocalizations::ofOrEnglish(this).mediaScreen().save(),
                                      saveAction(), keyOf(QStringLiteral("save")));
  column->addWidget(viewerActionBar({reply_, forward_, save}));
}

void MediaViewerContent::render() {
  const MediaViewerController& viewer = *media();
  const Message& item = viewer.item();
  const bool video = viewer.isVideo();
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  setAccessibleName(video ? texts.mediaScreen().videoViewer() : texts.mediaScreen().photoViewer());
  sender_->setText(viewerSenderName(container_, item, texts));
  // Wide windows put the position on the time line; narrow ones beside the caption.
  const int n = viewer.count();
  // While counted() is false the position is left out. The index counts from 0: for the third of
  // 12 items viewerWhen gets 2, but mediaViewerCount gets 3.
  if (twoPane()) {
    when_->setText(viewer.counted() ? viewerWhen(item, texts, viewer.index(), n) : viewerWhen(item, texts));
  } else {
    when_->setText(viewerWhen(item, texts));
    count_->setText(viewer.counted() ? texts.mediaViewerCount(viewer.index() + 1, n) : QString());
  }
  // An item without a caption clears the text, so that the previous item's caption does not stay.
  caption_->setText(viewer.caption().value_or(QString()));
  // One check covers both buttons, so a frame must set previous_ and next_ together or leave both
  // null.
  if (previous_) {
    previous_->setLabel(video ? texts.mediaScreen().previous() : texts.mediaScreen().previousPhoto());
    next_->setLabel(video ? texts.mediaScreen().next() : texts.mediaScreen().nextPhoto());
  }
  // The builder captures this method's locals by reference, so it must run before render returns
  // and must not be stored. With no attachment, or one that is neither photo nor video, it yields
  // an empty page.
  showPage(viewer.pageKey(), [&]() -> QWidget* {
    const double radius = twoPane() ? 6 : 0;
    const std::optional<Attachment> attachment = viewer.attachment();
    if (attachment && viewer.isPhoto()) {
      return new ViewerPhotoPage(container_, *attachment, texts.photoViewerPhotoLabel(sender_->text()), radius);
    }
    if (attachment && video) {
      return new ViewerVideoPage(container_, *attachment, slot_, viewer.itemKey(), radius, ViewerVideoStyle::plain,
                                 keyOf(QStringLiteral("play")));
    }
    return new QWidget;
  });
}

void MediaViewerContent::renderVideo() {
  const QString key = controller()->itemKey();
  scrubber_->setVisible(controller()->isVideo());
  // The slot is asked by the current item's key, and until it is ready for that key the scrubber
  // has no playback, so it cannot steer another item's video.
  scrubber_->setPlayback(slot_->isReady(key) ? slot_->playbackOf(key) : nullptr);
}

// ---- Album viewer

AlbumViewerContent::AlbumViewerContent(ProviderContainer& container, Message album, int index, bool twoPane,
                                       QWidget* parent)
    : ViewerContent(container, new AlbumViewerController(std::move(album), index), QStringLiteral("albumViewer"),
                    twoPane, parent) {
  // Set once, since this viewer's name does not depend on the current item, unlike the media
  // viewer's.
  setAccessibleName(AppLocalizations::ofOrEnglish(this).mediaScreen().albumViewer());
  start();
}

AlbumViewerController* AlbumViewerContent::album() const {
  return static_cast<AlbumViewerController*>(controller());
}

// The sender and caption belong to the album as a whole, so they are written once here. The
// position and the thumbnails change with the index and are left to render.
void AlbumViewerContent::buildFrame(QVBoxLayout* column, QWidget* stage) {
  TlText* sender = nullptr;
  if (twoPane()) {
    column->addWidget(wideHeader(sender, position_));
    column->addLayout(stageRow(stage), 1);
  } else {
    TextStyle title = TalvioTypography::strongBody();
    title.size = 17;
    auto* back = viewerButton(QStringLiteral("back"),
                              tlIcon("chevron-left"),
                              AppLocalizations::ofOrEnglish(this).mediaScreen().back(), closeAction());
    auto* save = viewerButton(QStringLiteral("save"),
                              tlIcon("download"),
                              AppLocalizations::ofOrEnglish(this).mediaScreen().save(), saveAction());
    column->addWidget(narrowHeader(back, sender, position_, title, {save}));
    column->addWidget(stage, 1);
  }
  column->parentWidget()->setObjectName(keyOf(twoPane() ? QStringLiteral("dialog") : QStringLiteral("screen")));
  sender->setKey(keyOf(QStringLiteral("title")));
  sender->setText(viewerSenderName(container_, album()->album(), AppLocalizations::ofOrEnglish(this)));
  position_->setKey(keyOf(QStringLiteral("position")));

  // As narrow as its thumbnails and centred; it scrolls once they do not fit.
  strip_ = new MediaThumbStrip(twoPane() ? 20 : 16, 8, true);
  strip_->setObjectName(keyOf(QStringLiteral("strip")));
  // The same heights as AlbumViewerThumb's sizes, 72 by 54 and 56 by 56; a change to one needs the
  // other, or the thumbnails are cut off or float in spare room.
  strip_->setFixedHeight(twoPane() ? 54 : 56);
  auto* stripHolder = new QWidget;
  auto* stripBox = new QVBoxLayout(stripHolder);
  stripBox->setContentsMargins(0, 8, 0, 8);
  stripBox->addWidget(strip_);
  column->addWidget(stripHolder);
  // A new strip has no earlier position to move from, so the next render centres it without
  // animation.
  thumbsShownAt_ = -1;
  if (const std::optional<QString>& text = album()->caption()) {
    auto* caption = new TlText(*text, TalvioTypography::body(), ColorRole::ink);
    caption->setKey(keyOf(QStringLiteral("caption")));
    if (twoPane()) {
      caption->setAlignment(Qt::AlignHCenter);
      column->addLayout(viewerInset(caption, 16, 4, 16, 4));
    } else {
      column->addLayout(viewerInset(captionScroll(caption), 16, 4, 16, 12));
    }
  } else if (!twoPane()) {
    // Stands in for the missing caption, so the strip does not end right at the bottom edge.
    column->addSpacing(24);
  }
  if (twoPane()) {
    auto* hint = new TlText(AppLocalizations::ofOrEnglish(this).mediaScreen().albumHint(),
                            TalvioTypography::caption().withWeight(400), ColorRole::inkMuted);
    hint->setKey(keyOf(QStringLiteral("hint")));
    hint->setAlignment(Qt::AlignHCenter);
    column->addLayout(viewerInset(hint, 16, 4, 16, 12));
  }
}

void AlbumViewerContent::render() {
  const AlbumViewerController& viewer = *album();
  // Without items there is nothing to index below, so the frame keeps what it shows.
  if (viewer.items().isEmpty()) return;
  const int index = viewer.index();
  const int n = viewer.count();
  const Attachment& item = viewer.items()[index];
  position_->setText(viewerWhen(viewer.album(), AppLocalizations::ofOrEnglish(this), index, n));
  showPage(keyOf(QStringLiteral("page.")) + viewer.itemKey(), [&]() -> QWidget* {
    const double radius = twoPane() ? 6 : 0;
    if (item.isVideo()) {
      // This page gets a scrubber key of its own, as the album frame has no scrubber; the media
      // viewer places one in its frame instead.
      return new ViewerVideoPage(container_, item, slot_, viewer.itemKey(), radius, ViewerVideoStyle::onPicture,
                                 keyOf(QStringLiteral("play")), keyOf(QStringLiteral("scrubber")));
    }
    return new ViewerPhotoPage(container_, item,
                               AppLocalizations::ofOrEnglish(this).mediaScreen().tilePhoto(index + 1, n), radius);
  });
  // Thumbnails are few (ten at most): built again with their selection.
  QList<QWidget*> thumbs;
  for (int i = 0; i < n; ++i) {
    // A tap can lead to a new render and so to the replacement of the very thumbnail tapped, which
    // setEntries allows for by deleting it later. The callback is bound to the viewer's lifetime.
    thumbs.append(new AlbumViewerThumb(container_, viewer.items()[i], i, n, i == index, twoPane(),
                                       lifetime_.bind([this, i] { goTo(i); })));
  }
  strip_->setEntries(thumbs);
  // Once laid out, the current thumbnail moves to the middle: at once when the
  // strip is new, else animated.
  const bool animated = thumbsShownAt_ >= 0;
  thumbsShownAt_ = index;
  // The zero delay lets the event loop run first. The index is read when the timer fires, so after
  // several quick renders each pending call centres the latest item.
  QTimer::singleShot(0, this, lifetime_.bind([this, animated] { strip_->centre(album()->index(), animated); }));
}

// ---- Openers

QWidget* openMediaViewer(QWidget* context, ProviderContainer& container, const Message& message) {
  if (!context) return nullptr;
  // The layout is chosen from the context's width at the time of opening and handed over as a
  // fixed value.
  auto* viewer = new MediaViewerContent(container, message, WidthClassContext::isTwoPane(*context));
  TlModalRoute::open(context, viewer);
  return viewer;
}

QWidget* openAlbumViewer(QWidget* context, ProviderContainer& container, const Message& message, int index) {
  if (!context) return nullptr;
  // The media viewer takes no item index, so in this case the index is dropped.
  if (!viewerIsAlbum(message.content)) return openMediaViewer(context, container, message);
  auto* viewer = new AlbumViewerContent(container, message, index, WidthClassContext::isTwoPane(*context));
  TlModalRoute::open(context, viewer);
  return viewer;
}

QWidget* openSharedMedia(QWidget* context, ProviderContainer& container, const Message& message,
                         const QList<Message>& items) {
  // The match holds the album message and the index to open it at; without one the message is
  // opened by itself.
  if (const auto album = sharedAlbumOf(items, message)) {
    return openAlbumViewer(context, container, album->first, album->second);
  }
  return openMediaViewer(context, container, message);
}

}  // namespace talvio
