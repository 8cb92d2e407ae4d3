/*
 * Builds the widgets that fill a media message's bubble, and the accessibility actions offered for
 * the same message. mediaMessageBody chooses a builder by the content's type: photos, videos,
 * files and locations become a fixed-width column of parts, while an album is handed to its own
 * widget. Widths are worked out first and heights follow from them, so no layout waits for a
 * decoded picture. Taps and actions run later from lambdas that copy the message, attachment or
 * location but refer to the container, which must outlive them. Nothing here watches the message:
 * a changed status needs a newly built body.
 */
#include "features/media/presentation/media_message_body.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/theme/talvio_icons.h"
#include "core/theme/talvio_typography.h"
#include "core/theme/text_block.h"
#include "core/theme/theme_scope.h"
#include "core/utils/file_names.h"
#include "core/utils/overloaded.h"
#include "core/widgets/tl_bubble_text.h"
#include "core/widgets/tl_tap_target.h"
#include "core/widgets/tl_text.h"
#include "features/media/application/media_providers.h"
#include "features/media/application/upload_progress_providers.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_uploads.h"
#include "features/media/presentation/album_message_body.h"
#include "features/media/presentation/bubble_link.h"
#include "features/media/presentation/map_card.h"
#include "features/media/presentation/maps_opener.h"
#include "features/media/presentation/media_actions.h"
#include "features/media/presentation/media_icon_button.h"
#include "features/media/presentation/media_image.h"
#include "features/media/presentation/media_viewer.h"
#include "features/media/presentation/upload_status.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "l10n/media_texts.h"
#include "shared/l10n/message_labels.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace talvio {

namespace {

// Shared by the picture, the dark fill behind it, the map and their focus rings, so that the
// corners coincide.
constexpr double kMediaTileRadius = 14;

// The inputs carry a QList while TlBubbleText is given a std::vector, hence the copy.
std::vector<TlTextRange> mediaBodyRanges(const QList<TlTextRange>& ranges) {
  return std::vector<TlTextRange>(ranges.begin(), ranges.end());
}

// Paints over its parent's children without taking any input.
class MediaBodyOverlay final : public QWidget {
 public:
  // `paint` runs again at each paint event, so what it captures has to live as long as the
  // overlay. The picture tile captures itself, which holds because it is also the overlay's
  // parent.
  explicit MediaBodyOverlay(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {
    // The overlay covers the whole tile; mouse events go to what lies beneath, as if it were not
    // there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No background is laid down first, so the picture shows through wherever `paint_` draws
    // nothing.
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter, QRectF(rect()));
  }

 private:
  std::function<void(QPainter&, const QRectF&)> paint_;
};

// The pill with a video's length over its picture.
void paintMediaBadge(QPainter& painter, const QPointF& bottomStart, const QString& text, const QColor& ink) {
  // `bottomStart` is the pill's lower left corner. The pill rises 20 from it and grows to the
  // right with the text, 6 spare on either side: a text 30 wide gives a pill 42 wide.
  const TextStyle style = TalvioTypography::caption().withLetterSpacing(0);
  const double w = textWidth(text, style) + 12;
  const QRectF pill(bottomStart.x(), bottomStart.y() - 20, w, 20);
  QPainterPath path;
  path.addRoundedRect(pill, 10, 10);
  // fromRgba keeps the alpha byte, so this is black at 0x99 / 255 = 60 %, and the picture stays
  // visible through the pill.
  painter.fillPath(path, QColor::fromRgba(0x99000000));
  drawTextLine(painter, pill, text, style, ink, Qt::AlignCenter);
}

// A photo's or video's picture: fixed size from the start, the play mark and
// length of a video over it, a tap that opens the viewer.
class MediaPictureTile final : public TlTapTarget {
 public:
  // The size is final here, since the image and the overlay are placed once by geometry and not by
  // a layout. The tap copies the message but refers to the container.
  MediaPictureTile(ProviderContainer& container, const Message& message, const Attachment& attachment, QSize size,
                   bool interactive)
      : TlTapTarget(nullptr, FocusRingOptions{kMediaTileRadius, false, 2, true}), size_(size) {
    setFixedSize(size);
    MediaImage::Config config{attachment, size};
    config.radius = kMediaTileRadius;
    config.fit = MediaFit::cover;
    if (attachment.isVideo()) {
      // An empty, unfilled widget takes the place of MediaImage's placeholder, so a waiting video
      // shows the dark fill of paintEvent below with the play mark over it.
      config.waiting = [](QWidget* parent) {
        auto* box = new QWidget(parent);
        box->setAutoFillBackground(false);
        return box;
      };
    }
    image_ = new MediaImage(container, config, this);
    image_->setGeometry(0, 0, size.width(), size.height());
    if (attachment.isVideo()) {
      // Formatted once and captured as text. A video of unknown duration gets the play mark
      // without a pill.
      const std::optional<QString> length =
          attachment.duration ? std::optional<QString>(formatMediaDuration(*attachment.duration)) : std::nullopt;
      auto* overlay = new MediaBodyOverlay(
          [this, length](QPainter& painter, const QRectF& box) {
            const TalvioColors c = colors();
            // The disc is 48 across and centred: on a 320 by 180 tile it spans 136 to 184 across
            // and 66 to 114 down. The length pill then has its lower left corner at (8, 172).
            const QRectF circle(box.center().x() - 24, box.center().y() - 24, 48, 48);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(0x99000000));
            painter.drawEllipse(circle);
            TalvioIcons::paint(painter, circle, tlIcon("player-play"), c.onBubbleOut, 22);
            if (length) paintMediaBadge(painter, QPointF(box.left() + 8, box.bottom() - 8), *length, c.onBubbleOut);
          },
          this);
      overlay->setGeometry(rect());
      // The overlay has to lie above the image, its sibling, or the picture would hide the play
      // mark and the length once it arrives.
      overlay->raise();
    }
    if (interactive) {
      setKey(QStringLiteral("chat.message.") + message.clientId + QStringLiteral(".media"));
      // Named by what it does, for the row's node that holds it.
      setAccessibleName(attachment.isVideo() ? AppLocalizations::ofOrEnglish(this).mediaScreen().playVideo()
                                             : AppLocalizations::ofOrEnglish(this).mediaScreen().viewPhoto());
      setOnTap([this, &container, message] { openMediaViewer(this, container, message); });
    } else {
      // Without a tap the tile has nothing to offer assistive technology, so it is left out
      // entirely.
      setExcludedFromAccessibility(true);
    }
  }

  MediaImage* image() const { return image_; }
  QSize sizeHint() const override { return size_; }
  // `interactive()` is the base class's answer, not the constructor's parameter of the same name.
  QAccessible::Role accessibleRole() const override {
    return interactive() ? QAccessible::Button : QAccessible::Graphic;
  }

 protected:
  // Children paint after their parent, so this fill lies under the image. The test does not look
  // at the kind of attachment: a waiting photo gets the same fill beneath whatever MediaImage
  // shows.
  void paintEvent(QPaintEvent*) override {
    // A video's dark stand-in while its poster loads.
    if (image_->hasPicture()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kMediaTileRadius, kMediaTileRadius);
    painter.fillPath(path, QColor(0x1c, 0x22, 0x2b));
  }

 private:
  QSize size_;
  MediaImage* image_ = nullptr;
};

// The column comes back without a parent, so whoever receives it must place it. Margins and
// spacing are zero because each part brings its own insets. Callers cast its layout back to
// QVBoxLayout, so it has to stay one.
QWidget* mediaBodyColumn(int width) {
  auto* column = new QWidget;
  column->setFixedWidth(width);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return column;
}

// The holder's layout alone sets the insets, 8 at the sides and 4 above, which is why the text's
// own margins are cleared. In a column 232 wide the caption has 216 to wrap in.
QWidget* mediaCaptionText(const QString& caption, bool outgoingColors, const QList<TlTextRange>& highlights) {
  auto* text = new TlBubbleText(caption, {}, outgoingColors, mediaBodyRanges(highlights));
  text->setContentsMargins(0, 0, 0, 0);
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(8, 4, 8, 0);
  layout->addWidget(text);
  return holder;
}

// Serves photos and videos alike; the attachment decides the tile's look and the wording of the
// upload status. The parts go in from top to bottom: picture, caption, status.
QWidget* mediaPhotoBody(ProviderContainer& container, const MediaBodyInputs& in, const Attachment& attachment,
                        const std::optional<QString>& caption, bool outgoingColors, const MediaTexts& words) {
  const int width = mediaTileWidth(in.twoPane, in.maxWidth);
  QWidget* column = mediaBodyColumn(width);
  auto* layout = static_cast<QVBoxLayout*>(column->layout());
  layout->addWidget(new MediaPictureTile(container, in.message, attachment,
                                         QSize(width, tileHeight(attachment, in.twoPane, width)), in.interactive));
  // Trimming serves the test alone: a caption of mere blanks is skipped, but any other goes in
  // untouched, so the offsets of the highlights still match it.
  if (caption && !caption->trimmed().isEmpty()) layout->addWidget(mediaCaptionText(*caption, outgoingColors, in.highlights));
  // Decided once, when the body is built. UploadStatus gets the message's clientId to know which
  // upload it is about, and no code here removes the row afterwards.
  if (isUploading(in.message)) {
    auto* status = new UploadStatus(container, in.message.clientId,
                                    attachment.isVideo() ? words.sendingVideo() : words.sendingPhoto(), outgoingColors);
    auto* holder = new QWidget;
    auto* row = new QVBoxLayout(holder);
    row->setContentsMargins(8, 6, 8, 0);
    row->addWidget(status);
    layout->addWidget(holder);
  }
  return column;
}

// A file's row: icon, name over details, and for received files a download button.
class MediaFileRow final : public TlTapTarget {
 public:
  // Children are placed by hand in a row 48 high. The name starts at 52, after the 40 wide icon
  // tile and a gap of 12, and a download button takes another 48: 44 for itself and 4 of gap. A
  // row 296 wide with the button leaves 196 for the name, which ends at 248, and the button starts
  // at 252.
  MediaFileRow(ProviderContainer& container, const MediaBodyInputs& in, const Attachment& attachment, int width,
               bool outgoingColors, const QList<TlTextRange>& nameHighlights)
      : TlTapTarget(nullptr, FocusRingOptions{10, false, 2, true}),
        attachment_(attachment),
        outgoingColors_(outgoingColors) {
    setFixedWidth(width);
    setFixedHeight(48);
    const bool onDevice = AttachmentOnDevice::isOnDevice(attachment);
    // A failed message of one's own is drawn without the outgoing colours (see mediaMessageBody),
    // so `outgoingColors` alone would take it for a received one and give it a download button.
    const bool failed = in.message.status == MessageStatus::failed;
    const bool withDownload = in.interactive && !failed && !outgoingColors && !onDevice;
    const int nameWidth = width - 52 - (withDownload ? 48 : 0);
    const TextStyle nameStyle = TalvioTypography::strongBody();
    // The name is cut to one line here, before TlBubbleText lays it out, so a long name does not
    // wrap into the details below. The lower bound of 0 covers a row too narrow for any name.
    const QString shown =
        QFontMetricsF(nameStyle.font()).elidedText(shownFileName(attachment.fileName), Qt::ElideRight, std::max(0, nameWidth));
    name_ = new TlBubbleText(shown, {}, outgoingColors, mediaBodyRanges(nameHighlights), this);
    // As tall as the one line it lays out: a shorter box would cut its descenders.
    name_->setGeometry(52, 2, std::max(0, nameWidth), name_->heightForWidth(std::max(0, nameWidth)));
    details_ = fileDetails(attachment);
    // One handler serves both the download button and a tap on the row itself.
    const auto save = [this, &container, attachment] { spawnSave(container, attachment); };
    if (withDownload) {
      auto* download = new MediaIconButton(
          QStringLiteral("download"), AppLocalizations::ofOrEnglish(this).fileDownload(shownFileName(attachment.fileName)), save,
          QStringLiteral("chat.message.") + in.message.clientId + QStringLiteral(".download"), 44, 20,
          outgoingColors ? ColorRole::onBubbleOut : ColorRole::brand600, this);
      download->setGeometry(width - 44, 2, 44, 44);
    }
    // The row's tap does not depend on the download button: a file with outgoing colours has no
    // button but can still be saved this way, as long as its attachment is not on this device.
    if (in.interactive && !onDevice) {
      setKey(QStringLiteral("chat.message.") + in.message.clientId + QStringLiteral(".file"));
      setOnTap(save);
    }
    setExcludedFromAccessibility(!interactive());
  }

  QString accessibleLabel() const override { return shownFileName(attachment_.fileName); }
  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const TalvioColors c = colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintHighlight(painter, rect(), 10);
    // The icon tile is 40 high in a row of 48, so 4 stays free above and below.
    const QRectF box(0, 4, 40, 40);
    QPainterPath tile;
    tile.addRoundedRect(box, 10, 10);
    // On an outgoing bubble the tile is a faint tint of the bubble's ink, 18 %, because the brand
    // colours are meant for the other background.
    painter.fillPath(tile, outgoingColors_ ? withAlphaFactor(c.onBubbleOut, 0.18) : c.brand100);
    TalvioIcons::paint(painter, box, fileIconOf(attachment_.mimeType, attachment_.fileName),
                       outgoingColors_ ? c.onBubbleOut : c.brand600, 20);
    const QColor muted = outgoingColors_ ? withAlphaFactor(c.onBubbleOut, 0.8) : c.inkMuted;
    // Starts at 52 like the name and borrows its width, so the details too stop short of the
    // download button.
    drawTextLine(painter, QRectF(52, 26, name_->width(), 18), details_,
                 TalvioTypography::caption().withWeight(400).withLetterSpacing(0), muted,
                 Qt::AlignLeft | Qt::AlignVCenter);
  }

 private:
  // The coroutine's lambda captures nothing and takes all it needs as parameters: those are copied
  // into the coroutine's frame, while captures would vanish with the temporary lambda at the first
  // suspension. It holds on to the window and not to the row, so a row replaced meanwhile does not
  // end the save. The container is a plain pointer and must outlive it.
  void spawnSave(ProviderContainer& container, const Attachment& attachment) {
    spawn([](QPointer<QWidget> screen, ProviderContainer* container, Attachment attachment) -> QCoro::Task<> {
      if (!screen) co_return;
      auto saving = saveAttachment(screen, *container, attachment);
      co_await std::move(saving);
    }(QPointer<QWidget>(window()), &container, attachment));
  }

  Attachment attachment_;
  bool outgoingColors_;
  TlBubbleText* name_ = nullptr;
  QString details_;
};

// Stacks the file's row, its caption and the upload status. Unlike under a picture, caption and
// status have no side insets, so they line up with the left edge of the row's icon.
QWidget* mediaFileBody(ProviderContainer& container, const MediaBodyInputs& in, const FileContent& file,
                       bool outgoingColors, const MediaTexts& words) {
  const int width = std::max(160, mediaFileRowWidth(in.twoPane, in.maxWidth));
  QWidget* column = mediaBodyColumn(width);
  auto* layout = static_cast<QVBoxLayout*>(column->layout());
  // Split by the length of the stored name, not of the shortened one on screen, since the
  // highlights count from the stored name.
  const FileHighlights split = splitFileHighlights(in.highlights, file.attachment.fileName.size());
  layout->addWidget(new MediaFileRow(container, in, file.attachment, width, outgoingColors, split.name));
  if (file.caption && !file.caption->trimmed().isEmpty()) {
    auto* text = new TlBubbleText(*file.caption, {}, outgoingColors, mediaBodyRanges(split.caption));
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 4, 0, 0);
    l->addWidget(text);
    layout->addWidget(holder);
  }
  if (isUploading(in.message)) {
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 6, 0, 0);
    l->addWidget(new UploadStatus(container, in.message.clientId, words.sendingFile(), outgoingColors));
    layout->addWidget(holder);
  }
  return column;
}

// A location's map, tapped to open the place in the maps.
class MediaMapTile final : public TlTapTarget {
 public:
  // Left out of accessibility even when it can be tapped: the link under the map and the action
  // from mediaSemanticsActions open the same place.
  MediaMapTile(ProviderContainer& container, const LocationContent& location, QSize size, bool interactive)
      : TlTapTarget(nullptr, FocusRingOptions{kMediaTileRadius, false, 2, true}) {
    setFixedSize(size);
    MapCard::Config config;
    config.latitude = location.latitude;
    config.longitude = location.longitude;
    config.pinSize = 28;
    config.radius = kMediaTileRadius;
    card_ = new MapCard(config, this);
    card_->setGeometry(0, 0, size.width(), size.height());
    // The card covers the whole tile, so it lets the mouse through to the tile, which holds the
    // tap.
    card_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setExcludedFromAccessibility(true);
    if (interactive) setOnTap([this, &container, location] { openLocationInMaps(this, container, location); });
  }

 private:
  MapCard* card_ = nullptr;
};

// A map has no proportions of its own to follow, so its height is fixed: 150 with two panes, 120
// otherwise. Below it come the title and, at the far end, the link to the maps.
QWidget* mediaLocationBody(ProviderContainer& container, const MediaBodyInputs& in, const LocationContent& location,
                           bool outgoingColors, const MediaScreenTexts& words) {
  const int width = mediaTileWidth(in.twoPane, in.maxWidth);
  QWidget* column = mediaBodyColumn(width);
  auto* layout = static_cast<QVBoxLayout*>(column->layout());
  layout->addWidget(new MediaMapTile(container, location, QSize(width, in.twoPane ? 150 : 120), in.interactive));
  auto* line = new QWidget;
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(8, 0, 4, 0);
  const ColorRole ink = outgoingColors ? ColorRole::onBubbleOut : ColorRole::ink;
  row->addWidget(new TlText(words.location(), TalvioTypography::strongBody(), ink));
  row->addStretch(1);
  if (in.interactive) {
    const TalvioColors c = TalvioColorsContext::colors(column);
    auto* link = new BubbleLink(words.openInMaps(), outgoingColors ? c.onBubbleOut : c.brand600, {}, false,
                                QStringLiteral("chat.message.") + in.message.clientId + QStringLiteral(".openInMaps"));
    // The handler is given to the very link it captures, so a bare pointer is enough here.
    link->setOnTap([link, &container, location] { openLocationInMaps(link, container, location); });
    row->addWidget(link);
  } else {
    // Plain text with the link's words keeps the line's look where taps are off, as it offers
    // nothing to press.
    row->addWidget(new TlText(words.openInMaps(), TalvioTypography::small().withWeight(600),
                              outgoingColors ? ColorRole::onBubbleOut : ColorRole::brand600));
  }
  layout->addWidget(line);
  return column;
}

}  // namespace

// A limit leaves 8 of the bubble's width free: with two panes, 300 gives 292, while 400 gives the
// full 320. There is no lower bound, so a caller must pass a limit greater than 8.
int mediaTileWidth(bool twoPane, std::optional<int> maxWidth) {
  const int base = twoPane ? 320 : 232;
  return maxWidth ? std::min(base, *maxWidth - 8) : base;
}

// Same rule as mediaTileWidth, but the two-pane base is 312: a limit of 316 gives 308, and one of
// 320 or more gives 312.
int mediaAlbumWidth(bool twoPane, std::optional<int> maxWidth) {
  const int base = twoPane ? 312 : 232;
  return maxWidth ? std::min(base, *maxWidth - 8) : base;
}

// 24 of the limit is kept free. With two panes the result stops at 296, so 400 gives 296; with one
// pane it has no upper bound, so 360 gives 336, and no limit at all gives 272. The floor wins over
// the limit: 150 would leave 126 and still yields 160.
int mediaFileRowWidth(bool twoPane, std::optional<int> maxWidth) {
  const int width = twoPane ? std::min(maxWidth.value_or(320) - 24, 296) : maxWidth.value_or(296) - 24;
  return std::max(160, width);
}

// With two panes and a width of 320, a 4000 by 3000 picture gets 240, and a 3000 by 4000 one would
// need 427 and is held at 360. With one pane and a width of 232, a 4000 by 1000 panorama would get
// 58 and is raised to 120. The image is shown with MediaFit::cover, so a clamped tile crops it and
// does not distort it.
int tileHeight(const Attachment& attachment, bool twoPane, int width) {
  double height = attachment.isVideo() ? 9.0 * width / 16.0 : (twoPane ? 140 : 160);
  // Missing or zero dimensions keep the default, which also keeps the division away from zero. A
  // video of unknown size is taken as 16:9, so a width of 320 gives 180.
  if (attachment.width && attachment.height && *attachment.width > 0 && *attachment.height > 0) {
    height = double(width) * double(*attachment.height) / double(*attachment.width);
  }
  return int(std::lround(twoPane ? std::clamp(height, 140.0, 360.0) : std::clamp(height, 120.0, 320.0)));
}

// The extension counts only when the mime type is not an image, video or audio one. It is what
// follows the last dot, in lower case: "a.tar.gz" gives "gz". A name without a dot, or ending in
// one, gives an empty extension, which matches no list and ends at the plain file icon.
QString fileIconOf(const QString& mimeType, const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot >= 0 ? fileName.mid(dot + 1).toLower() : QString();
  if (mimeType.startsWith(QLatin1String("image/"))) return QStringLiteral("photo");
  if (mimeType.startsWith(QLatin1String("video/"))) return QStringLiteral("movie");
  if (mimeType.startsWith(QLatin1String("audio/"))) return QStringLiteral("file-music");
  static const QStringList sheets{"xls", "xlsx", "csv", "ods", "numbers"};
  static const QStringList archives{"zip", "rar", "7z", "gz", "tar"};
  static const QStringList documents{"pdf", "doc", "docx", "txt", "rtf", "odt", "pages"};
  if (sheets.contains(ext)) return QStringLiteral("file-spreadsheet");
  if (archives.contains(ext)) return QStringLiteral("file-zip");
  if (documents.contains(ext)) return QStringLiteral("file-text");
  return QStringLiteral("file");
}

// Offsets count through the name, one separator and the caption, so the caption starts at
// nameLength + 1. For a name of 8, the range 5 to 12 spans both: the name gets 5 to 8, and the
// caption gets 0 to 3. A range covering just the separator, 8 to 9, lands in neither.
FileHighlights splitFileHighlights(const QList<TlTextRange>& highlights, qsizetype nameLength) {
  FileHighlights split;
  const int l = int(nameLength);
  for (const TlTextRange& range : highlights) {
    // A range with a negative end has no place in the text and is dropped.
    if (range.start < 0 || range.end < 0) continue;
    if (range.start < l) split.name.append(TlTextRange{range.start, std::min(range.end, l)});
    if (range.end > l + 1) split.caption.append(TlTextRange{std::max(range.start - l - 1, 0), range.end - l - 1});
  }
  return split;
}

// The inner optional has three answers: true for contents that reach the bubble's edges, false for
// a file, which is media but keeps its padding, and empty for contents without a media style.
// Testing it as a plain bool would mix up the last two.
std::optional<TlBubbleMediaStyle> mediaBubbleStyle(const Message& message, bool outgoing) {
  const std::optional<bool> mediaLayout = message.content.visit(Overloaded{
      [](const OneOf<LocationContent, AlbumContent, VideoContent, ImageContent> auto&) {
        return std::optional<bool>(true);
      },
      [](const FileContent&) { return std::optional<bool>(false); },
      [](const OneOf<TextContent, VoiceContent, StickerContent, CallLogContent, SystemContent> auto&) {
        return std::optional<bool>();
      },
  });
  if (!mediaLayout) return std::nullopt;
  TlBubbleMediaStyle style;
  style.edgeToEdge = *mediaLayout;
  // Marks a sent message with attachments that failed as a whole. An album with failed items is
  // left out, as its body is handed the retry itself.
  style.failed = outgoing && !message.content.attachments().isEmpty() && message.status == MessageStatus::failed &&
                 !hasFailedAlbumItems(message);
  // While uploading, the bodies of photos, videos and files show an UploadStatus line, and the
  // bubble's meta gives way to it.
  style.showMeta = !isUploading(message);
  return style;
}

// The label is looked up now, but the action may run much later. It therefore holds the widget
// through a QPointer and does nothing once that is gone; the save itself then follows the widget's
// window.
MediaSemanticsAction mediaSaveAction(const QPointer<QWidget>& where, ProviderContainer* container,
                                     const Attachment& attachment) {
  return {AppLocalizations::ofOrEnglish(where).mediaScreen().save(), [where, container, attachment] {
            if (!where) return;
            spawn([](QPointer<QWidget> screen, ProviderContainer* container, Attachment attachment) -> QCoro::Task<> {
              if (!screen) co_return;
              auto saving = saveAttachment(screen, *container, attachment);
              co_await std::move(saving);
            }(QPointer<QWidget>(where->window()), container, attachment));
          }};
}

// The order is what the user meets: open or play first, then save, then cancel. Labels are fixed
// when the list is built, whereas the widget is tested again each time an action runs, except for
// cancelling, which needs no widget.
QList<MediaSemanticsAction> mediaSemanticsActions(QWidget* context, ProviderContainer& container,
                                                  const Message& message) {
  QList<MediaSemanticsAction> actions;
  const QPointer<QWidget> where(context);
  ProviderContainer* c = &container;
  // The visit fills in the actions of the content and answers whether a Cancel may follow them.
  const bool add = message.content.visit(Overloaded{
      [&](const ImageContent& image) {
        actions.append({AppLocalizations::ofOrEnglish(context).mediaScreen().viewPhoto(), [where, c, message] {
                          if (where) openMediaViewer(where, *c, message);
                        }});
        // Saving is offered once the upload is over; until then Cancel takes its place at the end
        // of the list.
        if (!isUploading(message)) actions.append(mediaSaveAction(where, c, image.attachment));
        return true;
      },
      [&](const VideoContent& video) {
        actions.append({AppLocalizations::ofOrEnglish(context).mediaScreen().playVideo(), [where, c, message] {
                          if (where) openMediaViewer(where, *c, message);
                        }});
        if (!isUploading(message)) actions.append(mediaSaveAction(where, c, video.attachment));
        return true;
      },
      [&](const AlbumContent& album) {
        // The row is one stop of the thread: its first item opens the album viewer
        // (each item keeps its own node and tap inside the row).
        if (!album.items.isEmpty()) {
          actions.append({album.items.front().isVideo()
                              ? AppLocalizations::ofOrEnglish(context).mediaScreen().playVideo()
                              : AppLocalizations::ofOrEnglish(context).mediaScreen().viewPhoto(),
                          [where, c, message] {
                            if (where) openAlbumViewer(where, *c, message, 0);
                          }});
        }
        // No Cancel for the album's row as a whole, even while it uploads.
        return false;
      },
      [&](const FileContent& file) {
        // A file already on this device has nothing to save, so its list is empty unless an upload
        // adds Cancel.
        if (!AttachmentOnDevice::isOnDevice(file.attachment)) {
          actions.append({AppLocalizations::ofOrEnglish(context).mediaScreen().saveFile(),
                          [where, c, attachment = file.attachment] {
                            if (!where) return;
                            spawn([](QPointer<QWidget> screen, ProviderContainer* container,
                                     Attachment attachment) -> QCoro::Task<> {
                              if (!screen) co_return;
                              auto saving = saveAttachment(screen, *container, attachment);
                              co_await std::move(saving);
                            }(QPointer<QWidget>(where->window()), c, attachment));
                          }});
        }
        return true;
      },
      [&](const LocationContent& location) {
        actions.append({AppLocalizations::ofOrEnglish(context).mediaScreen().openInMaps(), [where, c, location] {
                          if (where) openLocationInMaps(where, *c, location);
                        }});
        return true;
      },
      [&](const OneOf<TextContent, VoiceContent, StickerContent, CallLogContent, SystemContent> auto&) {
        return false;
      },
  });
  if (add && isUploading(message)) {
    actions.append({AppLocalizations::ofOrEnglish(context).mediaScreen().cancel(), [c, clientId = message.clientId] {
                      // The uploads are read when the action runs, not when the list is built. The
                      // shared pointer then travels as a coroutine parameter, which keeps them
                      // alive until the cancelling has finished.
                      const std::shared_ptr<MediaUploads> uploads = c->read(mediaUploadsProvider);
                      spawn([](std::shared_ptr<MediaUploads> uploads, QString clientId) -> QCoro::Task<> {
                        auto cancelling = uploads->cancel(clientId);
                        co_await std::move(cancelling);
                      }(uploads, clientId));
                    }});
  }
  return actions;
}

// The body is built without a parent, so the caller must place or delete it. The contents are
// listed by name with no catch-all branch, so a new content type has to be added here, as in
// mediaBubbleStyle and mediaSemanticsActions.
QWidget* mediaMessageBody(ProviderContainer& container, const MediaBodyInputs& in, const AppLocalizations& texts) {
  // A failed message of one's own is drawn in the colours of a received one.
  const bool outgoingColors = in.outgoing && in.message.status != MessageStatus::failed;
  return in.message.content.visit(Overloaded{
      [&](const LocationContent& c) -> QWidget* {
        return mediaLocationBody(container, in, c, outgoingColors, texts.mediaScreen());
      },
      [&](const FileContent& c) -> QWidget* { return mediaFileBody(container, in, c, outgoingColors, texts.media()); },
      [&](const ImageContent& c) -> QWidget* {
        return mediaPhotoBody(container, in, c.attachment, c.caption, outgoingColors, texts.media());
      },
      [&](const VideoContent& c) -> QWidget* {
        return mediaPhotoBody(container, in, c.attachment, c.caption, outgoingColors, texts.media());
      },
      [&](const AlbumContent& c) -> QWidget* {
        // The album gets `outgoing` as it is, not `outgoingColors`, together with the whole
        // message, so the status is still there for it to read.
        AlbumBodyInputs album;
        album.message = in.message;
        album.album = c;
        album.outgoing = in.outgoing;
        album.width = mediaAlbumWidth(in.twoPane, in.maxWidth);
        album.interactive = in.interactive;
        album.highlights = in.highlights;
        album.onRetry = in.onRetry;
        return new AlbumMessageBody(container, album);
      },
      [&](const OneOf<TextContent, VoiceContent, StickerContent, CallLogContent, SystemContent> auto&) -> QWidget* {
        return nullptr;
      },
  });
}

}  // namespace talvio
