/*
 * Draws the body of an album message: up to four tiles with rounded corners, an optional caption
 * and a sending row while it uploads. AlbumMessageBody builds these once in its constructor, then
 * listens to the message's upload state or applies none. Each state goes through apply(), which
 * has albumUploadsOf() turn it into item phases and hands them to the tiles by index and to the
 * sending row. A tile derives one overlay from its phase, and that overlay decides its painting,
 * its accessible value and what a tap does. albumNotSentRow() builds the retry and remove row
 * separately.
 */
#include "features/media/presentation/album_message_body.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/theme/theme_scope.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/utils/overloaded.h"
#include "core/widgets/snack_bar_messenger.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_sending_clock.h"
#include "core/widgets/tl_spinner.h"
#include "core/widgets/tl_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/media/application/media_providers.h"
#include "features/media/application/upload_progress_providers.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_uploads.h"
#include "features/media/presentation/bubble_link.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/upload_status.h"
#include "features/messages/presentation/message_notes.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "l10n/media_texts.h"
#include "shared/l10n/message_labels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// The tile heights in albumGridLayout() are written for this gap (100 + 2 + 100 = 202), so
// changing it means changing the 202s too.
constexpr double kAlbumGap = 2;
constexpr double kAlbumRadius = 14;

// Paints over the grid without taking input: the rounded corners, in the
// bubble's own colour.
class AlbumCorners final : public QWidget {
 public:
  AlbumCorners(bool outgoingColors, QWidget* parent) : QWidget(parent), outgoingColors_(outgoingColors) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = TalvioColorsContext::colors(this);
    // The corners' shape is kept: subtracting the paths is most of a paint.
    if (cornersFor_ != size()) {
      QPainterPath outside;
      outside.addRect(QRectF(rect()));
      QPainterPath inside;
      inside.addRoundedRect(QRectF(rect()), kAlbumRadius, kAlbumRadius);
      // What is left is the four corner pieces between the rectangle and the rounded one, so the
      // fill leaves the tiles uncovered.
      corners_ = outside.subtracted(inside);
      cornersFor_ = size();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is read again at each paint and is not part of the cache, so a theme change needs
    // no new path.
    painter.fillPath(corners_, outgoingColors_ ? c.bubbleOut : c.bubbleIn);
  }

 private:
  bool outgoingColors_;
  QPainterPath corners_;
  QSize cornersFor_;
};

// A see-through layer that runs a given paint function. A tile needs it because child widgets
// paint over their parent, so the tile's own paintEvent() would end up under the image. The
// function must not outlive what it captures.
class AlbumTileOverlay final : public QWidget {
 public:
  AlbumTileOverlay(std::function<void(QPainter&)> paint, QWidget* parent) : QWidget(parent), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter);
  }

 private:
  std::function<void(QPainter&)> paint_;
};

// True when the caption takes outgoing colours. A failed message keeps them only while at least
// one item is still on the device; failed with all items uploaded, it gets the incoming ones. The
// corners in the constructor follow the same rule and must stay in step, or they would differ from
// the caption's colours.
bool albumCaptionOutgoing(const Message& message, bool outgoing) {
  return outgoing && (message.status != MessageStatus::failed || hasFailedAlbumItems(message));
}

void albumCancel(QWidget* from, ProviderContainer& container, const QString& clientId) {
  // The messenger is taken first: the bubble goes when the cancel succeeds.
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(from);
  const std::shared_ptr<MediaUploads> uploads = container.read(mediaUploadsProvider);
  // The coroutine takes its values as parameters, which are copied into its frame. Captures would
  // live in the lambda object, which is gone after this statement while the cancel may still be
  // waiting.
  spawn([](std::shared_ptr<MediaUploads> uploads, QString clientId,
           QPointer<SnackBarMessenger> messenger) -> QCoro::Task<> {
    auto cancelling = uploads->cancel(clientId);
    const Result<void> result = co_await std::move(cancelling);
    const Err* err = result.err();
    // A success shows nothing. The messenger may have been destroyed during the wait, in which
    // case the QPointer is null and the failure note is dropped.
    if (!err || !messenger) co_return;
    const MediaTexts& words = AppLocalizations::ofOrEnglish(messenger->host()).media();
    showMessageNote(messenger, cancelFailureNote(err->failure, words));
  }(uploads, clientId, messenger));
}

}  // namespace

// True for a failed album with at least one item still on the device, that is, one that never got
// uploaded. Any other status or content gives false.
bool hasFailedAlbumItems(const Message& message) {
  if (message.status != MessageStatus::failed) return false;
  // The other content types are listed by name instead of caught by a plain auto, so a new type
  // has to be considered here before this compiles.
  return message.content.visit(Overloaded{
      [](const AlbumContent& album) {
        return std::any_of(album.items.begin(), album.items.end(), [](const Attachment& a) { return AttachmentOnDevice::isOnDevice(a); });
      },
      [](const OneOf<TextContent, ImageContent, VideoContent, FileContent, VoiceContent, StickerContent,
                     LocationContent, CallLogContent, SystemContent> auto&) { return false; },
  });
}

// Places the tiles for a body of width w. With w = 302, two tiles are 150 wide each, and three are
// one of 200 beside a column of two that are 100 wide. Four or more items give four tiles; the
// constructor puts the number of hidden ones on the last. Zero or fewer gives no tiles.
AlbumGridLayout albumGridLayout(int count, double w) {
  AlbumGridLayout grid;
  const double g = kAlbumGap;
  if (count <= 0) return grid;
  if (count == 1) {
    grid.tiles = {QRectF(0, 0, w, 150)};
    grid.height = 150;
  } else if (count == 2) {
    const double half = (w - g) / 2;
    grid.tiles = {QRectF(0, 0, half, 150), QRectF(half + g, 0, half, 150)};
    grid.height = 150;
  } else if (count == 3) {
    // The width without the gap is split 2:1. The big tile is 202 high to match the two 100-high
    // tiles and the gap beside it.
    const double big = 2 * (w - g) / 3;
    const double small = (w - g) / 3;
    grid.tiles = {QRectF(0, 0, big, 202), QRectF(big + g, 0, small, 100), QRectF(big + g, 100 + g, small, 100)};
    grid.height = 202;
  } else {
    const double half = (w - g) / 2;
    grid.tiles = {QRectF(0, 0, half, 100), QRectF(half + g, 0, half, 100), QRectF(0, 100 + g, half, 100),
                  QRectF(half + g, 100 + g, half, 100)};
    grid.height = 202;
  }
  return grid;
}

// The phase of every album item, in item order, or none when there is nothing to show: an incoming
// message, no item left on the device, or a status other than sending or failed. A failed message
// needs no watched state, since an item still on the device is one that failed.
std::optional<QList<AlbumItemUpload>> albumUploadsOf(const Message& message, const AlbumContent& album, bool outgoing,
                                                     const std::optional<AlbumUploadState>& watched) {
  const bool anyLocal =
      std::any_of(album.items.begin(), album.items.end(), [](const Attachment& a) { return AttachmentOnDevice::isOnDevice(a); });
  if (!outgoing || !anyLocal) return std::nullopt;
  QList<AlbumItemUpload> items;
  if (message.status == MessageStatus::failed) {
    for (const Attachment& a : album.items) {
      items.append({a, AttachmentOnDevice::isOnDevice(a) ? AlbumItemPhase::failed : AlbumItemPhase::uploaded, std::nullopt});
    }
    return items;
  }
  if (message.status != MessageStatus::sending) return std::nullopt;
  // Phases are matched to items by index, so a watched state of another length is not used; the
  // loop below then derives the phases from the message.
  if (watched && watched->items.size() == album.items.size()) return watched->items;
  for (const Attachment& a : album.items) {
    // Used before a watched state arrives: items on the device show as waiting, the others as
    // uploaded.
    items.append({a, AttachmentOnDevice::isOnDevice(a) ? AlbumItemPhase::waiting : AlbumItemPhase::uploaded, std::nullopt});
  }
  return items;
}

// Counts only the items still on the device and picks the wording by their type: three left with
// one video among them gives the mixed text with 3. With none left, the photo text gets 0.
QString albumNotSentText(const Message& message, const AppLocalizations& texts) {
  int local = 0;
  int videos = 0;
  for (const Attachment& a : message.content.attachments()) {
    if (!AttachmentOnDevice::isOnDevice(a)) continue;
    ++local;
    if (a.isVideo()) ++videos;
  }
  if (videos == 0) return texts.albumNotSentPhotos(local);
  if (videos == local) return texts.albumNotSentVideos(local);
  return texts.albumNotSentMixed(local);
}

// Builds the whole body from the inputs, which do not change afterwards; later updates touch only
// the overlays and the sending row. The container is kept by reference and must outlive this
// widget.
AlbumMessageBody::AlbumMessageBody(ProviderContainer& container, AlbumBodyInputs inputs, QWidget* parent)
    : QWidget(parent), container_(container), in_(std::move(inputs)) {
  setObjectName(in_.interactive ? QStringLiteral("chat.message.") + in_.message.clientId + QStringLiteral(".album")
                                : QString());
  setFixedWidth(in_.width);
  const bool captionOut = albumCaptionOutgoing(in_.message, in_.outgoing);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  const QList<Attachment>& items = in_.album.items;
  const AlbumGridLayout layout = albumGridLayout(int(items.size()), in_.width);
  auto* grid = new QWidget;
  // Rounded up, so a fractional layout height would not cut off the last pixel row.
  grid->setFixedSize(in_.width, int(std::ceil(layout.height)));
  const bool failed = in_.message.status == MessageStatus::failed;
  // Runs over tiles, not items: there are never more tiles than items, so items[i] is valid, and
  // items past the fourth get no widget.
  for (int i = 0; i < layout.tiles.size(); ++i) {
    const QRectF& t = layout.tiles[i];
    // Edges are rounded rather than sizes, which keeps neighbours aligned. At width 301 two tiles
    // cover 0 to 150 and 152 to 301, leaving the gap at 2. The -1 is there because a QRect built
    // from two points includes its bottom-right pixel.
    const QRect r(QPoint(int(std::lround(t.left())), int(std::lround(t.top()))),
                  QPoint(int(std::lround(t.right())) - 1, int(std::lround(t.bottom())) - 1));
    // Items hidden behind the fourth tile: 7 items give 3, and exactly 4 give 0, so that tile then
    // looks like the others.
    const int more = (i == 3 && items.size() > 4) ? int(items.size()) - 4 : 0;
    std::function<void()> onOpen;
    if (in_.interactive) {
      onOpen = [this, i] { openAlbumViewer(this, container_, in_.message, i); };
    }
    // The retry function is passed only for a failed message; otherwise it is empty and a tap
    // opens the viewer. The count is that of the whole album, so labels number tiles out of all
    // items.
    auto* tile = new AlbumTile(container_, in_.message, items[i], i, int(items.size()), r.size(), more, in_.interactive,
                               onOpen, failed ? in_.onRetry : std::function<void()>{}, grid);
    tile->setGeometry(r);
    tiles_.append(tile);
  }
  auto* corners = new AlbumCorners(in_.outgoing && (!failed || hasFailedAlbumItems(in_.message)), grid);
  corners->setGeometry(grid->rect());
  // The corners must lie above all tiles to cut them. The grid has a fixed size, so their geometry
  // is set just once.
  corners->raise();
  column->addWidget(grid);

  // Trimming only decides whether there is a caption; the text itself is passed on untrimmed.
  if (in_.album.caption && !in_.album.caption->trimmed().isEmpty()) {
    auto* caption = new TlBubbleText(*in_.album.caption, {}, captionOut,
                                     std::vector<TlTextRange>(in_.highlights.begin(), in_.highlights.end()));
    caption->setExcludedFromAccessibility(true);
    if (in_.interactive) {
      caption->setObjectName(QStringLiteral("chat.message.") + in_.message.clientId + QStringLiteral(".album.caption"));
    }
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(8, 4, 8, 0);
    l->addWidget(caption);
    column->addWidget(holder);
  }
  if (in_.outgoing && isUploading(in_.message)) {
    sending_ = new AlbumSending(container_, in_.message.clientId, int(items.size()), captionOut, in_.interactive);
    column->addWidget(sending_);
  }

  // Upload state is followed only while it can matter: an outgoing message that is sending and
  // still has a file on the device.
  const bool watch = in_.outgoing && in_.message.status == MessageStatus::sending && MessageContentAttachment::hasLocalAttachment(in_.message.content);
  if (watch) {
    lifetime_ += container_.listen(
        albumUploadProvider(in_.message.clientId),
        [this](const AsyncValue<std::optional<AlbumUploadState>>& value) {
          // While the value is loading or failed there is no state, and apply() falls back to
          // phases derived from the message.
          const auto* state = value.valueOrNull();
          apply(state ? *state : std::nullopt);
        },
        true);
  } else {
    // Still needed without a watch: for a failed message this marks the tiles that did not upload.
    // It has to come after the tiles and the sending row are created.
    apply(std::nullopt);
  }
}

// Ends the subscription while the members still exist, because its callback uses the tiles and the
// sending row.
AlbumMessageBody::~AlbumMessageBody() { lifetime_.end(); }

// Recomputes the phases and passes them on. Tiles without an entry are cleared, so an old overlay
// does not stay. The sending row gets the full list, including items hidden behind the fourth
// tile.
void AlbumMessageBody::apply(const std::optional<AlbumUploadState>& watched) {
  uploads_ = albumUploadsOf(in_.message, in_.album, in_.outgoing, watched);
  for (int i = 0; i < tiles_.size(); ++i) {
    tiles_[i]->setUpload(uploads_ && i < uploads_->size() ? std::optional<AlbumItemUpload>((*uploads_)[i])
                                                         : std::nullopt);
  }
  if (sending_) sending_->setUploads(uploads_);
}

// Stacks the image and then the overlay layer as children; later siblings lie on top, so this
// order keeps the overlay visible. A tile that is not interactive gets no key, focus or hand
// cursor and is hidden from accessibility.
AlbumTile::AlbumTile(ProviderContainer& container, const Message& message, const Attachment& attachment, int index,
                     int count, QSize size, int more, bool interactive, std::function<void()> onOpen,
                     std::function<void()> onRetry, QWidget* parent)
    : KitWidget(parent),
      attachment_(attachment),
      index_(index),
      count_(count),
      more_(more),
      interactive_(interactive),
      onOpen_(std::move(onOpen)),
      onRetry_(std::move(onRetry)) {
  setFixedSize(size);
  MediaImage::Config config{attachment, size};
  config.fit = MediaFit::cover;
  if (attachment.isVideo()) {
    // An empty widget lets the dark fill of paintEvent() show through while the poster loads.
    config.waiting = [](QWidget* p) { return new QWidget(p); };
  }
  auto* image = new MediaImage(container, config, this);
  image->setGeometry(rect());
  overlayLayer_ = new AlbumTileOverlay([this](QPainter& painter) { paintOverlay(painter); }, this);
  overlayLayer_->setGeometry(rect());
  if (interactive_) {
    setKey(QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".album.tile.") +
           QString::number(index));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  } else {
    setExcludedFromAccessibility(true);
  }
}

// Stores the item's upload and brings spinner, overlay and accessible value in line with it. None
// clears the overlay, except on a tile that counts hidden items.
void AlbumTile::setUpload(std::optional<AlbumItemUpload> upload) {
  upload_ = std::move(upload);
  const bool spinning = overlay() == Overlay::uploading;
  // The spinner is made when first needed and then kept, hidden or shown. A child added to a
  // visible parent stays hidden until shown, which setVisible() below takes care of.
  if (spinning && !spinner_) {
    spinner_ = new TlSpinner(24, this);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  if (spinner_) {
    spinner_->setVisible(spinning);
    // Centred, then moved up 9 to leave room for the percentage: in a 100-high tile the spinner
    // covers 29 to 53 and the text starts at 57.
    spinner_->setGeometry(width() / 2 - 12, height() / 2 - 12 - 9, 24, 24);
    // Raised above the overlay layer, whose dark fill would otherwise dim it.
    spinner_->raise();
  }
  overlayLayer_->update();
  notifyAccessibleChange();
}

// The one place that decides what lies over the image. The count of hidden items wins over any
// phase, so that tile shows no spinner or failure and a tap on it opens the viewer.
AlbumTile::Overlay AlbumTile::overlay() const {
  if (more_ > 0) return Overlay::more;
  if (!upload_) return Overlay::none;
  switch (upload_->phase) {
    case AlbumItemPhase::uploading:
      return Overlay::uploading;
    case AlbumItemPhase::waiting:
      return Overlay::waiting;
    case AlbumItemPhase::failed:
      return Overlay::failed;
    case AlbumItemPhase::uploaded:
      return Overlay::none;
  }
  return Overlay::none;
}

// A fraction of 0.456 gives 46. A missing fraction counts as 0, and the clamp keeps values outside
// 0..1 within 0 to 100.
int AlbumTile::percent() const {
  if (!upload_ || !upload_->fraction) return 0;
  return std::clamp(int(std::lround(*upload_->fraction * 100)), 0, 100);
}

QString AlbumTile::overlayText() const {
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(this);
  switch (overlay()) {
    case Overlay::uploading:
      return texts.albumItemPercent(percent());
    case Overlay::waiting:
      return texts.mediaScreen().waiting();
    case Overlay::failed:
      return texts.mediaScreen().notSent();
    case Overlay::more:
      return texts.albumMore(more_);
    case Overlay::none:
      return {};
  }
  return {};
}

// Positions are spoken from 1: the first tile of a seven-item album is number 1 of 7, though only
// four tiles are shown.
QString AlbumTile::accessibleLabel() const {
  return attachment_.isVideo() ? AppLocalizations::ofOrEnglish(this).mediaScreen().tileVideo(index_ + 1, count_)
                               : AppLocalizations::ofOrEnglish(this).mediaScreen().tilePhoto(index_ + 1, count_);
}

// Gives the upload state as the value; the count of hidden items is left out because it says
// nothing about this item.
QString AlbumTile::accessibleValue() const { return overlay() == Overlay::more ? QString() : overlayText(); }

bool AlbumTile::accessiblePress() {
  if (!interactive_) return false;
  tap();
  return true;
}

// Shared by mouse, keyboard and accessibility. A failed tile retries; without a retry function it
// opens the viewer like any other tile.
void AlbumTile::tap() {
  if (!interactive_) return;
  if (overlay() == Overlay::failed && onRetry_) {
    onRetry_();
  } else if (onOpen_) {
    onOpen_();
  }
}

void AlbumTile::mousePressEvent(QMouseEvent* event) {
  // Taken here, so the row does not start its long press for the menu.
  if (interactive_ && event->button() == Qt::LeftButton) {
    event->accept();
    return;
  }
  KitWidget::mousePressEvent(event);
}

void AlbumTile::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release and only inside the tile, so dragging off before letting go does nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    tap();
    event->accept();
    return;
  }
  KitWidget::mouseReleaseEvent(event);
}

void AlbumTile::keyPressEvent(QKeyEvent* event) {
  if (interactive_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    tap();
    event->accept();
    return;
  }
  KitWidget::keyPressEvent(event);
}

void AlbumTile::paintEvent(QPaintEvent*) {
  // A video's dark stand-in while its poster loads.
  if (!attachment_.isVideo()) return;
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0x1c, 0x22, 0x2b));
}

// Paints what overlay() selects. With no overlay a photo stays bare, while a video gets a play
// badge and, when known, its duration. Every other kind darkens the image first and hides the
// badge.
void AlbumTile::paintOverlay(QPainter& painter) {
  const TalvioColors c = colors();
  const QRectF box(rect());
  const Overlay kind = overlay();
  const QColor light = c.onBubbleOut;
  if (kind == Overlay::none) {
    if (attachment_.isVideo()) {
      const QRectF badge(box.center().x() - 18, box.center().y() - 18, 36, 36);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor::fromRgba(0x99000000));
      painter.drawEllipse(badge);
      TalvioIcons::paint(painter, badge, tlIcon("player-play"), light, 18);
      if (attachment_.duration) {
        const QString text = formatMediaDuration(*attachment_.duration);
        const TextStyle style = TalvioTypography::caption().withWeight(400).withLetterSpacing(0);
        // The extra 10 leaves 5 on either side of the centred text.
        const double w = textWidth(text, style) + 10;
        // Sits 6 from the left and bottom edges; the radius of 9 is half the height, which makes
        // the ends round.
        const QRectF pill(6, box.bottom() - 6 - 18, w, 18);
        QPainterPath path;
        path.addRoundedRect(pill, 9, 9);
        painter.fillPath(path, QColor::fromRgba(0x99000000));
        drawTextLine(painter, pill, text, style, light, Qt::AlignCenter);
      }
    }
    return;
  }
  painter.fillRect(box, QColor::fromRgbF(0, 0, 0, 0.55));
  const QString text = overlayText();
  switch (kind) {
    case Overlay::uploading:
      // Starts 7 below the centre, under the spinner placed by setUpload(); the two offsets belong
      // together.
      drawTextLine(painter, QRectF(box.left(), box.center().y() + 7, box.width(), 16), text,
                   TalvioTypography::caption().withWeight(400).withLetterSpacing(0).withHeight(16.0 / 11).tabular(),
                   light, Qt::AlignCenter);
      break;
    case Overlay::waiting:
      // In a 100-high tile the clock covers 28 to 48 and its text 52 to 70, so the pair sits
      // around the middle.
      TalvioIcons::paint(painter, QRectF(box.center().x() - 10, box.center().y() - 22, 20, 20), tlIcon("clock"),
                         light, 20);
      drawTextLine(painter, QRectF(box.left() + 4, box.center().y() + 2, box.width() - 8, 18), text,
                   TalvioTypography::small(), light, Qt::AlignCenter);
      break;
    case Overlay::failed: {
      // In a 100-high tile the badge covers 20 to 56 and its text 60 to 78.
      const QRectF badge(box.center().x() - 18, box.center().y() - 30, 36, 36);
      painter.setPen(Qt::NoPen);
      painter.setBrush(c.danger);
      painter.drawEllipse(badge);
      TalvioIcons::paint(painter, badge, tlIcon("alert-circle"), c.onDanger, 18);
      drawTextLine(painter, QRectF(box.left() + 4, box.center().y() + 10, box.width() - 8, 18), text,
                   TalvioTypography::small(), light, Qt::AlignCenter);
      break;
    }
    case Overlay::more: {
      TextStyle style = TalvioTypography::sectionTitle().withWeight(600).tabular();
      drawTextLine(painter, box, text, style, light, Qt::AlignCenter);
      break;
    }
    case Overlay::none:
      break;
  }
}

// The row under the grid while sending: a clock, the painted progress text and, when interactive,
// a cancel link. The container is kept by reference for the cancel and must outlive the row.
AlbumSending::AlbumSending(ProviderContainer& container, QString clientId, int count, bool outgoingColors,
                           bool interactive, QWidget* parent)
    : KitWidget(parent),
      container_(container),
      clientId_(std::move(clientId)),
      count_(count),
      outgoingColors_(outgoingColors) {
  if (interactive) setKey(QStringLiteral("chat.message.") + clientId_ + QStringLiteral(".album.sending"));
  const QColor ink = outgoingColors ? colors().onBubbleOut : colors().ink;
  clock_ = new TlSendingClock(ink, this);
  if (interactive) {
    auto* link = new BubbleLink(AppLocalizations::ofOrEnglish(this).mediaScreen().cancel(), ink, {}, true,
                                QStringLiteral("chat.message.") + clientId_ + QStringLiteral(".album.cancel"), this);
    link->setOnTap(lifetime_.bind([this] { albumCancel(this, container_, clientId_); }));
    cancel_ = link;
  }
}

// Works out which item the text names. Without uploads it is 1; with uploads the state's own
// sendingNumber() decides, and the album's count stands in when that gives none.
void AlbumSending::setUploads(const std::optional<QList<AlbumItemUpload>>& uploads) {
  int number = 1;
  if (uploads) {
    AlbumUploadState state;
    state.items = *uploads;
    number = state.sendingNumber().value_or(count_);
  }
  // Keeps the number from passing the count, so the text cannot say 5 of 4.
  number_ = std::min(number, count_);
  notifyAccessibleChange();
  update();
}

QString AlbumSending::text() const { return AppLocalizations::ofOrEnglish(this).albumSending(number_, count_); }

// As high as the cancel link when there is one, else 24.
QSize AlbumSending::sizeHint() const { return QSize(200, cancel_ ? cancel_->sizeHint().height() : 24); }

void AlbumSending::resizeEvent(QResizeEvent* event) {
  KitWidget::resizeEvent(event);
  // The clock ends at 24, and paintEvent() starts the text at 30.
  clock_->setGeometry(8, height() / 2 - 8, 16, 16);
  if (cancel_) {
    const QSize s = cancel_->sizeHint();
    cancel_->setGeometry(width() - 4 - s.width(), 0, s.width(), s.height());
  }
}

void AlbumSending::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor ink = outgoingColors_ ? colors().onBubbleOut : colors().ink;
  // The text stops 4 before the link: in a row 240 wide with a link of 50, the link starts at 186
  // and the text gets 30 to 182. The maximum with 0 below avoids a negative width in a narrow row.
  const double right = cancel_ ? cancel_->x() - 4 : width();
  drawTextLine(painter, QRectF(30, 0, std::max(0.0, right - 30), height()), text(), TalvioTypography::small().tabular(),
               ink, Qt::AlignLeft | Qt::AlignVCenter);
}

// Builds the row for a failed album: icon, text, retry link and remove link, pushed to the right
// by the stretch. It is returned without a parent, so the caller has to place or delete it.
QWidget* albumNotSentRow(ProviderContainer& container, const Message& message, const AppLocalizations& texts,
                         std::function<void()> onRetry) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".album.failed"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 8, 0);
  line->setSpacing(4);
  line->addStretch(1);
  // Read once for the two links; the icon reads its colour again at each paint.
  const TalvioColors c = TalvioColorsContext::colors(row);
  // The paint function captures the row, which becomes this widget's parent through the layout and
  // so outlives it.
  line->addWidget(new AlbumTileOverlay(
      [row](QPainter& painter) {
        TalvioIcons::paint(painter, QRectF(0, 0, 16, 16), tlIcon("alert-circle"),
                           TalvioColorsContext::colors(row).danger, 16);
      },
      nullptr));
  // A plain widget has no size hint, so the icon needs a fixed size. This takes the last item of
  // the line and must directly follow its addWidget().
  line->itemAt(line->count() - 1)->widget()->setFixedSize(16, 16);
  auto* text = new TlText(albumNotSentText(message, texts), TalvioTypography::small(), ColorRole::danger);
  text->setLiveRegion(true);
  line->addWidget(text);
  line->addWidget(new BubbleLink(texts.mediaScreen().tryAgain(), c.danger, std::move(onRetry), true,
                                 QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".album.retry")));
  auto* dot = new TlText(QStringLiteral("·"), TalvioTypography::small(), ColorRole::danger);
  dot->setExcludedFromAccessibility(true);
  line->addWidget(dot);
  // The remove link keeps this pointer until it is tapped, so the container must outlive the row.
  // The client id is copied, as the message reference may be gone by then.
  ProviderContainer* containerPtr = &container;
  line->addWidget(new BubbleLink(
      texts.mediaScreen().remove(), c.danger,
      [containerPtr, clientId = message.clientId] {
        const std::shared_ptr<MediaUploads> uploads = containerPtr->read(mediaUploadsProvider);
        // As in albumCancel(), values go in as parameters; the shared pointer keeps the uploads
        // object alive until the removal finishes, even if the row is deleted meanwhile.
        spawn([](std::shared_ptr<MediaUploads> uploads, QString clientId) -> QCoro::Task<> {
          auto removing = uploads->removeFailedItems(clientId);
          co_await std::move(removing);
        }(uploads, clientId));
      },
      true, QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".album.remove")));
  return row;
}

}  // namespace talvio
