/*
 * Draws one photo or one video in the media viewers, with the play button and scrubber that
 * control the video, and supplies the texts for who sent an item and when. Both pages size their
 * content through containedSize, so poster, decoded picture, video view and error text share one
 * centred box. A photo goes from a local file or fetched bytes to a worker thread for decoding and
 * comes back to be painted; zooming or resizing starts another decode only when the last one was
 * too narrow. A video page follows its slot: the slot's changed signal runs refresh(), which hands
 * the playback to the controls once it is ready.
 */
#include "features/media/presentation/viewer_pages.h"

#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/widgets/tl_text.h"
#include "core/utils/clock.h"
#include "core/utils/date_labels.h"
#include "features/media/application/media_bytes.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/viewer_video_slot.h"
#include "features/messages/application/conversation_state.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "l10n/media_texts.h"
#include "shared/l10n/message_labels.h"

#include <QCoroFuture>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

using std::chrono::milliseconds;

// Qt writes the AM/PM marker as "AP" in a format string, in either case. So "h:mm AP" gives false
// and "HH:mm" gives true.
bool viewerUses24Hour() {
  const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
  return !format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
}

// Decodes on the thread pool so that a large picture does not stall the interface. The parameters
// are taken by value because a coroutine outlives the call that started it, and references could
// dangle across the co_await.
QCoro::Task<QImage> viewerDecode(QByteArray bytes, QString mimeType, int targetWidth) {
  auto decoding = QtConcurrent::run([bytes = std::move(bytes), mimeType, targetWidth] {
    return decodeMediaPicture(bytes, mimeType, targetWidth);
  });
  co_return co_await decoding;
}

QCoro::Task<QImage> viewerDecodeFile(QString path, QString mimeType, int targetWidth) {
  auto decoding = QtConcurrent::run([path = std::move(path), mimeType, targetWidth] {
    return decodeMediaPictureFile(path, mimeType, targetWidth);
  });
  co_return co_await decoding;
}

}  // namespace

// A value other than plain reads as onPicture, so a third style would need a case of its own here.
QString toString(ViewerVideoStyle style) {
  return style == ViewerVideoStyle::plain ? QStringLiteral("ViewerVideoStyle.plain")
                                          : QStringLiteral("ViewerVideoStyle.onPicture");
}

// The largest size with the attachment's proportions that fits the box; small pictures are
// enlarged too. 4000 by 3000 in 800 by 800 takes the smaller scale, 0.2, and gives 800 by 600.
// Without usable dimensions it assumes 4:3 on the box's shorter side, so 800 by 600 gives 600 by
// 450. An empty or infinite box gives 300 by 225, never an empty size, so callers must check for
// an empty page themselves.
QSizeF containedSize(const Attachment& attachment, QSizeF box) {
  const bool finite = box.width() > 0 && box.height() > 0 && std::isfinite(box.width()) && std::isfinite(box.height());
  if (attachment.width && attachment.height && *attachment.width > 0 && *attachment.height > 0 && finite) {
    const double w = double(*attachment.width);
    const double h = double(*attachment.height);
    const double scale = std::min(box.width() / w, box.height() / h);
    return {w * scale, h * scale};
  }
  const double side = finite ? std::min(box.width(), box.height()) : 300;
  return {side, side * 3 / 4};
}

// The position is added only when both index and count are given. The index counts from zero and
// is shown from one, so index 0 of 5 reads as 1 of 5.
QString viewerWhen(const Message& message, const AppLocalizations& texts, std::optional<int> index,
                   std::optional<int> count) {
  const QString day = formatThreadDay(message.sentAt, texts, Clock::current().now());
  const QString time = formatClockTime(message.sentAt, texts.localeName(), viewerUses24Hour());
  if (index && count) return texts.mediaViewerWhenAndCount(day, time, *index + 1, *count);
  return texts.dateOnAt(day, time);
}

// The reader's own messages say "you" instead of a name. Both lookups may have no value yet, or
// hold an empty one, hence the two checks before each dereference; an unknown person goes to
// displayPersonName with an empty name.
QString viewerSenderName(ProviderContainer& container, const Message& message, const AppLocalizations& texts) {
  const auto* me = container.read(currentUserIdProvider).valueOrNull();
  if (me && *me && **me == message.senderId) return texts.mediaScreen().you();
  QString name;
  const auto* person = container.read(chatPersonProvider(message.senderId)).valueOrNull();
  if (person && *person) name = (*person)->name;
  return displayPersonName(name, texts);
}

// ---- Photo page

ViewerPhotoPage::ViewerPhotoPage(ProviderContainer& container, Attachment attachment, QString label, double radius,
                                 QWidget* parent)
    : KitWidget(parent),
      container_(container),
      attachment_(std::move(attachment)),
      label_(std::move(label)),
      radius_(radius) {
  setFocusPolicy(Qt::NoFocus);
  // An original already on the device is decoded straight from its path, and nothing is fetched
  // for it.
  if (const std::optional<QString> path = AttachmentOnDevice::localPath(attachment_)) {
    originalPath_ = *path;
  } else {
    watchOriginal();
  }
  // The thumbnail comes with the page's size (resizeEvent), and only while
  // the original is fetched: an original already at hand decodes at the
  // page's size about as fast, and a second decode of the same picture would
  // only compete with it.
}

// The decode and provider callbacks capture this, so their lifetime ends before the members they
// use are destroyed.
ViewerPhotoPage::~ViewerPhotoPage() { lifetime_.end(); }

// Makes the thumbnail for the current fitted size, replacing one of another size. It starts hidden
// if the picture or the failure view has taken its place.
void ViewerPhotoPage::showThumbnail() {
  const QSize box = containedSize(attachment_, QSizeF(size())).toSize();
  if (thumbnail_ && thumbnail_->sizeHint() == box) return;
  if (box.isEmpty()) return;
  MediaImage::Config config{attachment_, box};
  config.variant = MediaVariant::thumbnail;
  config.radius = radius_;
  config.fit = MediaFit::contain;
  config.viewerStyle = true;
  delete thumbnail_;
  thumbnail_ = new MediaImage(container_, config, this);
  thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
  thumbnail_->setVisible(picture_.isNull() && !failed_);
  place();
}

// The width in device pixels that the picture needs now. A fit 800 wide on a screen of ratio 2
// needs 1600, and 2400 at zoom 1.5, up to the zoomedWidth() bound. Zero means the page has no size
// yet; that is tested on the page because containedSize would answer 300 for it.
int ViewerPhotoPage::neededWidth() const {
  if (width() <= 0 || height() <= 0) return 0;
  const double ratio = devicePixelRatioF();
  const double fit = containedSize(attachment_, QSizeF(size())).width();
  const int needed = int(std::ceil(fit * ratio * (zoom_ > 1.0 ? std::min(zoom_, maxZoom()) : 1.0)));
  return std::clamp(needed, 1, std::max(1, zoomedWidth()));
}

int ViewerPhotoPage::zoomedWidth() const {
  // Zoomed, at most twice the widest page a screen shows: sharp enough, and a
  // bound on what a huge original may take in memory.
  const QScreen* screen = this->screen();
  const double ratio = screen ? screen->devicePixelRatio() : 1.0;
  // The longer side counts, so the bound stays the same when the screen is turned. A screen of
  // 1920 by 1080 at ratio 1 gives 3840.
  const int side = screen ? std::max(screen->size().width(), screen->size().height()) : 1920;
  return int(std::lround(side * ratio * 2));
}

void ViewerPhotoPage::watchOriginal() {
  lifetime_ += container_.listen(
      mediaBytesProvider(MediaBytesKey{attachment_, MediaVariant::original}),
      [this](const AsyncValue<Result<QByteArray>>& value) {
        // A first load or a retry has nothing to show yet, so the page stays as it is, with a
        // failure view still up, until bytes or an error arrive.
        if (value.isLoading() && !value.hasValue()) return;
        const Result<QByteArray>* result = value.valueOrNull();
        // A fetch can fail in two ways: as an error of the provider, or as a value whose Result
        // holds an error.
        if (value.hasError() || !result || result->err()) {
          showFailed();
          return;
        }
        original_ = result->ok()->value;
        // New bytes make earlier decodes irrelevant. These fields must be reset before
        // decodeAsNeeded(), which returns early while failed_ is set or the recorded width looks
        // sufficient.
        decodingWidth_ = 0;
        wholeOriginal_ = false;
        failed_ = false;
        delete failedView_;
        failedView_ = nullptr;
        decodeAsNeeded();
      },
      true);
}

// Called whenever the bytes, the page size or the zoom change, and does nothing unless a wider
// picture is needed. With a fit 800 wide on a 1920 screen at ratio 1, the first decode asks for
// 800. Zooming to 1.25 needs 1000 and asks for 3840 at once, which also covers zoom 4 at 3200. A
// result narrower than its target means the original has no more detail, so no further decode is
// started for it.
void ViewerPhotoPage::decodeAsNeeded() {
  if (failed_ || (original_.isEmpty() && !originalPath_)) return;
  const int needed = neededWidth();
  // Before the page has a size the decode waits for it.
  if (needed <= 0) return;
  // What is shown or on its way is wide enough, or nothing sharper exists.
  if (decodingWidth_ >= needed || wholeOriginal_) return;
  // Zoomed in, decode once at the zoomed bound rather than at every step.
  const int target = zoom_ > 1.0 ? std::max(needed, zoomedWidth()) : needed;
  // Recorded before the result is in, so that more zoom steps during the decode do not start the
  // same work again.
  decodingWidth_ = target;
  const quint64 generation = ++generation_;
  auto decoding = originalPath_ ? viewerDecodeFile(*originalPath_, attachment_.mimeType, target)
                                : viewerDecode(original_, attachment_.mimeType, target);
  lifetime_.run(std::move(decoding), [this, generation, target](const QImage& image) {
    // A newer decode or a failure has raised the generation since, and this late result must not
    // replace what they left.
    if (generation != generation_) return;
    if (image.isNull()) {
      showFailed();
      return;
    }
    // The reader never enlarges.
    wholeOriginal_ = image.width() < target;
    // Until this point the previous picture stays on screen, so zooming in shows it enlarged
    // rather than a gap.
    picture_ = image;
    if (thumbnail_) thumbnail_->hide();
    update();
  });
}

void ViewerPhotoPage::showFailed() {
  // Once the full picture has failed, the thumbnail is not shown in its place.
  failed_ = true;
  picture_ = QImage();
  // Disowns a decode still under way, which would otherwise paint a picture beneath the failure
  // view.
  ++generation_;
  decodingWidth_ = 0;
  wholeOriginal_ = false;
  if (thumbnail_) thumbnail_->hide();
  if (!failedView_) {
    MediaPlaceholder::Config config;
    config.icon = tlIcon("photo");
    config.label = AppLocalizations::ofOrEnglish(this).media().notAvailable();
    config.radius = radius_;
    config.iconSize = 24;
    config.viewerStyle = true;
    // Retrying only invalidates the provider; the listener from watchOriginal() takes the new
    // result and removes this view when bytes arrive.
    config.onRetry = lifetime_.bind([this] {
      container_.invalidate(mediaBytesProvider(MediaBytesKey{attachment_, MediaVariant::original}));
    });
    failedView_ = new MediaPlaceholder(config, this);
    failedView_->setKey(QStringLiteral("viewer.notAvailable"));
    // Qt does not show a child that is created after its parent became visible, so this has to be
    // explicit.
    failedView_->show();
  }
  place();
  update();
}

// Four times the zoom at which the picture covers the whole page. A fit of 800 by 400 on a page of
// 800 by 800 covers it at 2, so the limit is 8.
double ViewerPhotoPage::maxZoom() const {
  const QSizeF fit = containedSize(attachment_, QSizeF(size()));
  if (fit.width() <= 0 || fit.height() <= 0) return 4;
  const double cover = std::max(width() / fit.width(), height() / fit.height());
  return std::max(1.0, 4 * cover);
}

void ViewerPhotoPage::zoomBy(double factor) {
  zoom_ = std::clamp(zoom_ * factor, 1.0, maxZoom());
  // Back at the fitted size there is nothing to drag, so the picture returns to the centre.
  if (zoom_ <= 1.0) pan_ = {};
  decodeAsNeeded();
  update();
}

// Where the picture is painted, in logical pixels. pan_ is the distance of its centre from the
// page's centre, so zooming keeps that distance unchanged.
QRectF ViewerPhotoPage::pictureRect() const {
  const QSizeF fit = containedSize(attachment_, QSizeF(size())) * zoom_;
  QRectF r(QPointF(0, 0), fit);
  r.moveCenter(QRectF(rect()).center() + pan_);
  return r;
}

void ViewerPhotoPage::place() {
  const QSizeF fit = containedSize(attachment_, QSizeF(size()));
  QRect box(QPoint(0, 0), fit.toSize());
  box.moveCenter(rect().center());
  if (thumbnail_) thumbnail_->setGeometry(box);
  if (failedView_) failedView_->setGeometry(box);
}

void ViewerPhotoPage::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // The thumbnail is sized for the page once it knows its size.
  if (thumbnail_ || (original_.isEmpty() && !originalPath_ && !failed_)) {
    if (picture_.isNull() && !failed_) showThumbnail();
  }
  place();
  // A larger page may need a wider decode; after shrinking, the picture at hand is already wide
  // enough and is kept.
  decodeAsNeeded();
}

void ViewerPhotoPage::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF target = pictureRect();
  // Corners are rounded only at the fitted size; zoomed in, the picture may run past the page's
  // edges.
  if (radius_ > 0 && zoom_ <= 1.0) {
    QPainterPath clip;
    clip.addRoundedRect(target, radius_, radius_);
    painter.setClipPath(clip);
  }
  painter.drawImage(target, picture_);
  // The signal goes out once per page, on the first paint of a decoded picture. Sharper decodes
  // that follow do not repeat it.
  if (!announced_) {
    announced_ = true;
    Q_EMIT fullPicturePainted();
  }
}

void ViewerPhotoPage::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for one notch of a common wheel, and touchpads send smaller amounts. 240 zooms
  // by 1.25 squared, about 1.56, and 60 by about 1.12. A purely horizontal scroll has no steps and
  // goes to the base class.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) {
    KitWidget::wheelEvent(event);
    return;
  }
  zoomBy(std::pow(1.25, steps));
  event->accept();
}

void ViewerPhotoPage::mousePressEvent(QMouseEvent* event) {
  if (zoom_ > 1.0 && event->button() == Qt::LeftButton) {
    // Keeps the pointer position less the current pan, so the picture does not jump when grabbed.
    // Pressing at x 300 with a pan of 50 stores 250, and moving to 320 gives a pan of 70.
    dragFrom_ = event->position() - pan_;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    return;
  }
  KitWidget::mousePressEvent(event);
}

void ViewerPhotoPage::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) {
    KitWidget::mouseMoveEvent(event);
    return;
  }
  const QRectF fit(QPointF(0, 0), containedSize(attachment_, QSizeF(size())) * zoom_);
  // The pan stops where the picture's edge meets the page's edge. A picture 1600 wide on a page of
  // 800 moves at most 400 either way; one narrower than the page gets 0 and stays centred.
  const double maxX = std::max(0.0, (fit.width() - width()) / 2);
  const double maxY = std::max(0.0, (fit.height() - height()) / 2);
  const QPointF wanted = event->position() - *dragFrom_;
  pan_ = QPointF(std::clamp(wanted.x(), -maxX, maxX), std::clamp(wanted.y(), -maxY, maxY));
  update();
}

void ViewerPhotoPage::mouseReleaseEvent(QMouseEvent* event) {
  if (dragFrom_) {
    dragFrom_.reset();
    unsetCursor();
    event->accept();
    return;
  }
  KitWidget::mouseReleaseEvent(event);
}

// ---- Play button

ViewerPlayButton::ViewerPlayButton(bool onPicture, QString key, QWidget* parent)
    : TlTapTarget(parent, FocusRingOptions{36, false, 2, true}), onPicture_(onPicture) {
  setKey(key);
  // ViewerVideoPage::place() centres the button by subtracting 36, half of this side, so the two
  // must change together.
  setFixedSize(72, 72);
}

void ViewerPlayButton::setPlaying(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  notifyAccessibleChange();
  update();
}

// An empty function takes the action away; the video page passes one until its video is ready.
void ViewerPlayButton::setEnabledAction(std::function<void()> toggle) { setOnTap(std::move(toggle)); }

QString ViewerPlayButton::accessibleLabel() const {
  return playing_ ? AppLocalizations::ofOrEnglish(this).mediaScreen().pauseVideo()
                  : AppLocalizations::ofOrEnglish(this).mediaScreen().playVideo();
}

QAccessible::State ViewerPlayButton::accessibleState() const {
  QAccessible::State state = TlTapTarget::accessibleState();
  state.disabled = !interactive();
  return state;
}

void ViewerPlayButton::paintEvent(QPaintEvent*) {
  // Invisible while playing; still a tap target, so a tap on the video pauses it.
  if (playing_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(onPicture_ ? QColor::fromRgbF(0, 0, 0, 0.5) : QColor(Qt::white));
  painter.drawEllipse(QRectF(rect()));
  TalvioIcons::paint(painter, QRectF(rect()), tlIcon("player-play"),
                     onPicture_ ? QColor(Qt::white) : QColor(0x10, 0x1a, 0x26), onPicture_ ? 32 : 28);
}

// ---- Scrubber

ViewerScrubber::ViewerScrubber(QString key, bool overlay, QWidget* parent) : KitWidget(parent), overlay_(overlay) {
  setKey(key);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(36);
}

// refresh() calls this on every change of the slot, so the same playback returns early and keeps a
// drag in progress. For another one, the old subscriptions are dropped first, so that its values
// cannot land in the fields reset below.
void ViewerScrubber::setPlayback(std::shared_ptr<VideoPlayback> playback) {
  if (playback == playback_) return;
  durationWatch_ = Subscription();
  positionWatch_ = Subscription();
  playback_ = std::move(playback);
  total_ = milliseconds(0);
  position_ = milliseconds(0);
  drag_.reset();
  if (playback_) {
    durationWatch_ = playback_->duration().listen(lifetime_.bind([this](const milliseconds& d) {
      total_ = d;
      update();
    }));
    positionWatch_ = playback_->position().listen(lifetime_.bind([this](const milliseconds& p) {
      position_ = p;
      // During a drag shown() follows the pointer, so the announced value has not changed and
      // assistive tools are not told of it.
      if (!drag_) notifyAccessibleChange();
      update();
    }));
  }
  update();
}

// A drag takes precedence over the playing position. Until the duration is known the answer is
// zero, which also keeps paintEvent's fraction within 0 to 1.
milliseconds ViewerScrubber::shown() const {
  const milliseconds value = drag_.value_or(position_);
  if (total_ <= milliseconds(0)) return milliseconds(0);
  return std::clamp(value, milliseconds(0), total_);
}

QString ViewerScrubber::elapsedText() const { return formatMediaDuration(shown()); }
QString ViewerScrubber::totalText() const { return formatMediaDuration(std::max(total_, milliseconds(0))); }
QString ViewerScrubber::accessibleLabel() const {
  return AppLocalizations::ofOrEnglish(this).mediaScreen().playbackPosition();
}

bool ViewerScrubber::enabledBar() const { return playback_ && total_ > milliseconds(0); }

// Both sides reserve the width of the longest expected time plus 12, so the bar does not shift as
// digits change. With a label width of 48 and a widget 300 wide, the bar starts at 60 and is 180
// wide.
QRectF ViewerScrubber::barRect() const {
  const TextStyle style = TalvioTypography::caption().withWeight(400).withLetterSpacing(0);
  const double label = std::max(textWidth(QStringLiteral("0:00:00"), style), 36.0);
  return QRectF(label + 12, 0, std::max(0.0, width() - 2 * (label + 12)), height());
}

// Maps a pointer position to a time, with positions beyond the bar held to its ends. On a bar from
// 60 to 240 and a video of 60 seconds, x 150 is halfway and gives 30000 ms.
milliseconds ViewerScrubber::valueAt(double x) const {
  const QRectF bar = barRect();
  if (bar.width() <= 0 || total_ <= milliseconds(0)) return milliseconds(0);
  const double t = std::clamp((x - bar.left()) / bar.width(), 0.0, 1.0);
  return milliseconds(std::llround(t * double(total_.count())));
}

void ViewerScrubber::mousePressEvent(QMouseEvent* event) {
  if (!enabledBar() || event->button() != Qt::LeftButton) return;
  // Pressing and moving only preview the position; the video is sought once, on release.
  drag_ = valueAt(event->position().x());
  update();
}

void ViewerScrubber::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) return;
  drag_ = valueAt(event->position().x());
  update();
}

void ViewerScrubber::mouseReleaseEvent(QMouseEvent*) {
  if (!drag_) return;
  const milliseconds target = std::clamp(*drag_, milliseconds(0), total_);
  // Cleared before the seek, so that positions reported from then on are shown and announced
  // again.
  drag_.reset();
  if (playback_) playback_->seek(target);
  update();
}

void ViewerScrubber::keyPressEvent(QKeyEvent* event) {
  if (enabledBar() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    const milliseconds step(event->key() == Qt::Key_Left ? -5000 : 5000);
    // Steps five seconds from the shown position and stops at the ends: Left at 2 seconds goes to
    // 0.
    playback_->seek(std::clamp(shown() + step, milliseconds(0), total_));
    // An ignored key event goes on to the parent widget, and in the viewer the same keys step
    // between items.
    event->accept();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void ViewerScrubber::paintEvent(QPaintEvent*) {
  const TalvioColors c = colors();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor light(Qt::white);
  // Over a picture the colours are fixed to white, since the theme's ink could vanish against it;
  // elsewhere they follow the theme.
  const QColor labels = overlay_ ? light : c.inkMuted;
  const QColor active = overlay_ ? light : c.ink;
  const QColor inactive = overlay_ ? withAlphaFactor(light, 0.35) : c.surfaceRaised;
  const TextStyle style = TalvioTypography::caption().withWeight(400).withLetterSpacing(0);
  const QRectF bar = barRect();
  drawTextLine(painter, QRectF(0, 0, bar.left() - 8, height()), elapsedText(), style, labels,
               Qt::AlignRight | Qt::AlignVCenter);
  drawTextLine(painter, QRectF(bar.right() + 8, 0, width() - bar.right() - 8, height()), totalText(), style, labels,
               Qt::AlignLeft | Qt::AlignVCenter);
  const double y = height() / 2.0;
  const QRectF track(bar.left(), y - 2, bar.width(), 4);
  QPainterPath whole;
  whole.addRoundedRect(track, 2, 2);
  painter.fillPath(whole, inactive);
  const double fraction = total_ > milliseconds(0) ? double(shown().count()) / double(total_.count()) : 0.0;
  QPainterPath done;
  done.addRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction, 4), 2, 2);
  painter.fillPath(done, active);
  painter.setPen(Qt::NoPen);
  painter.setBrush(active);
  painter.drawEllipse(QPointF(track.left() + track.width() * fraction, y), 8, 8);
}

// ---- Video page

ViewerVideoPage::ViewerVideoPage(ProviderContainer& container, Attachment attachment, ViewerVideoSlot* slot,
                                 QString slotKey, double radius, ViewerVideoStyle style, QString playKey,
                                 QString scrubberKey, QWidget* parent)
    : KitWidget(parent),
      container_(&container),
      attachment_(std::move(attachment)),
      slot_(slot),
      slotKey_(std::move(slotKey)),
      radius_(radius),
      style_(style) {
  // A provisional size, the same as containedSize gives for an empty box; resizeEvent() replaces
  // the poster when the fitted size differs.
  MediaImage::Config config{attachment_, QSize(300, 225)};
  config.radius = radius_;
  config.fit = MediaFit::contain;
  config.viewerStyle = true;
  if (style_ == ViewerVideoStyle::onPicture) {
    config.waiting = [](QWidget* parent) { return new QWidget(parent); };
  }
  thumbnail_ = new MediaImage(container, config, this);
  thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
  play_ = new ViewerPlayButton(style_ == ViewerVideoStyle::onPicture, std::move(playKey), this);
  if (style_ == ViewerVideoStyle::onPicture) {
    scrubber_ = new ViewerScrubber(scrubberKey, true, this);
  }
  if (slot_) {
    connect(slot_, &ViewerVideoSlot::changed, this, [this] { refresh(); });
  }
  // Takes in whatever state the slot already has. It has to come last, because refresh() uses the
  // poster and the play button without checking them.
  refresh();
}

ViewerVideoPage::~ViewerVideoPage() {
  // This subscription's callback reaches into play_, so it is dropped before the child widgets go.
  playingWatch_ = Subscription();
  lifetime_.end();
}

bool ViewerVideoPage::isReady() const { return slot_ && slot_->isReady(slotKey_); }
bool ViewerVideoPage::hasFailed() const { return slot_ && slot_->hasFailed(slotKey_); }

// Brings the whole page in line with the slot and may run any number of times. Parts tied to one
// playback are replaced only when that playback changes; visibility, actions and geometry are set
// again on each run.
void ViewerVideoPage::refresh() {
  const bool ready = isReady();
  const bool failed = hasFailed();
  const std::shared_ptr<VideoPlayback> playback = slot_ ? slot_->playbackOf(slotKey_) : nullptr;
  if (playback != shownPlayback_) {
    playingWatch_ = Subscription();
    // Deletion waits for the event loop, because this can run inside a signal while the old view
    // is still in use.
    if (view_) view_->deleteLater();
    view_ = nullptr;
    shownPlayback_ = playback;
    play_->setPlaying(false);
    if (playback) {
      playingWatch_ = playback->playing().listen(lifetime_.bind([this](const bool& playing) {
        play_->setPlaying(playing);
      }));
    }
  }
  // The view may not exist yet when the playback first appears, so it is asked for again on later
  // runs until there is one.
  if (shownPlayback_ && !view_) {
    view_ = shownPlayback_->view();
    if (view_) {
      view_->setParent(this);
      // Qt hides a widget when its parent is set, so it must be shown again afterwards.
      view_->show();
    }
  }
  // The picture shows over the poster once the video has opened; until then the
  // poster covers it.
  if (view_) {
    view_->lower();
    // lower() puts a widget beneath all its siblings, so the one lowered last ends at the bottom:
    // here the poster goes under the view.
    if (ready) thumbnail_->lower();
  }
  play_->setVisible(!failed);
  // The label is made on the first failure and then kept; it is hidden again if the slot no longer
  // reports one.
  if (failed && !cannotPlay_) {
    auto* label = new TlText(AppLocalizations::ofOrEnglish(this).mediaScreen().cannotPlay(),
                             TalvioTypography::strongBody(), ColorRole::ink, this);
    label->setKey(QStringLiteral("viewer.cannotPlay"));
    label->setAlignment(Qt::AlignCenter);
    cannotPlay_ = label;
  }
  if (cannotPlay_) cannotPlay_->setVisible(failed);
  play_->setEnabledAction(ready ? std::function<void()>([this] {
    if (slot_) slot_->toggle();
  })
                                : std::function<void()>());
  if (scrubber_) {
    scrubber_->setVisible(!failed);
    // Without a playback the scrubber shows zero and ignores the pointer, so it cannot seek a
    // video that has not opened.
    scrubber_->setPlayback(ready ? shownPlayback_ : nullptr);
  }
  place();
  update();
}

void ViewerVideoPage::place() {
  const QSizeF fit = containedSize(attachment_, QSizeF(size()));
  QRect box(QPoint(0, 0), fit.toSize());
  box.moveCenter(rect().center());
  thumbnail_->setGeometry(box);
  if (view_) view_->setGeometry(box);
  play_->move(box.center() - QPoint(36, 36));
  // Inset by 12 on both sides, with about 8 left below: a box 800 wide gives a scrubber of 776.
  if (scrubber_) scrubber_->setGeometry(box.left() + 12, box.bottom() - 44, box.width() - 24, 36);
  // The controls are raised on every placement, since a new poster or view changes the stacking
  // order. The failure text comes last and lies on top.
  play_->raise();
  if (scrubber_) scrubber_->raise();
  if (cannotPlay_) {
    cannotPlay_->setGeometry(box);
    cannotPlay_->raise();
  }
}

void ViewerVideoPage::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // The poster is sized for the page once it knows its size.
  const QSize box = containedSize(attachment_, QSizeF(size())).toSize();
  // The poster is rebuilt only if its fitted size changes. A 4:3 video on a page 800 wide stays
  // 800 by 600 when the page grows from 700 to 800 high.
  if (!box.isEmpty() && thumbnail_->sizeHint() != box) {
    MediaImage::Config config{attachment_, box};
    config.radius = radius_;
    config.fit = MediaFit::contain;
    config.viewerStyle = true;
    if (style_ == ViewerVideoStyle::onPicture) config.waiting = [](QWidget* parent) { return new QWidget(parent); };
    delete thumbnail_;
    thumbnail_ = new MediaImage(*container_, config, this);
    thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
    thumbnail_->show();
    thumbnail_->lower();
  }
  place();
}

void ViewerVideoPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF fit = containedSize(attachment_, QSizeF(size()));
  QRectF box(QPointF(0, 0), fit);
  box.moveCenter(QRectF(rect()).center());
  // The band darkens from clear to 70% black over the lowest 64 pixels of the box, where the
  // scrubber lies. After a failure the scrubber is hidden and the band is left out too.
  if (style_ == ViewerVideoStyle::onPicture && !hasFailed()) {
    QLinearGradient band(box.bottomLeft() - QPointF(0, 64), box.bottomLeft());
    band.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0));
    band.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.7));
    painter.fillRect(QRectF(box.left(), box.bottom() - 64, box.width(), 64), band);
  }
}

}  // namespace talvio
