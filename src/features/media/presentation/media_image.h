#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_tap_target.h"
#include "features/media/application/thumbnail_bytes.h"
#include "features/media/domain/media_kind.h"
#include "features/messages/domain/attachment.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

namespace talvio {

enum class MediaFit { cover, contain };

// The width (logical pixels) at which a picture is decoded for a box: under
// cover, a picture relatively wider than the box at the box's height, but at
// most 4 box widths; otherwise the box width.
double mediaDecodeWidth(std::optional<qint64> width, std::optional<qint64> height, double boxWidth, double boxHeight,
                        MediaFit fit);

// Decodes encoded picture bytes (or the file at a path) upright at no more than
// `targetWidth` pixels wide, never enlarged, with only the readers the
// announced `mimeType` allows (`pictureFormatsOf`). A null image for bytes
// that are not such a picture, whose header gives no size, or whose size
// passes the pixel budget: a picture is never decoded whole to find out. Safe
// on any thread.
QImage decodeMediaPicture(const QByteArray& bytes, const QString& mimeType, int targetWidth);
QImage decodeMediaPictureFile(const QString& path, const QString& mimeType, int targetWidth);

// A box standing in for a picture: an icon (a refresh icon when it retries)
// and a short label, on the sunken surface (the raised one in viewers). With
// a retry, a tap anywhere runs it.
class MediaPlaceholder final : public TlTapTarget {
  Q_OBJECT
 public:
  struct Config {
    QString icon;
    QString label;
    double radius = 0;
    int iconSize = 24;
    std::function<void()> onRetry{};
    bool viewerStyle = false;
  };

  explicit MediaPlaceholder(Config config, QWidget* parent = nullptr);
  const Config& config() const { return config_; }
  QAccessible::Role accessibleRole() const override;
  QString accessibleLabel() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Config config_;
};

// An attachment's picture in a box of a fixed size: from memory or a download
// (mediaBytesProvider), or from its local file for a photo still on this
// device; decoded at the size it is shown, on a worker thread. While it is not
// there, the caller's waiting widget or a MediaPlaceholder; a failed download
// of a photo offers a retry ("Not available"). Hidden from assistive
// technology: what holds it carries the label.
class MediaImage final : public KitWidget {
  Q_OBJECT
 public:
  struct Config {
    Attachment attachment;
    QSize box;
    MediaVariant variant = MediaVariant::thumbnail;
    double radius = 0;
    MediaFit fit = MediaFit::cover;
    // Builds the caller's waiting widget; none gives a placeholder.
    std::function<QWidget*(QWidget* parent)> waiting{};
    bool viewerStyle = false;
  };

  MediaImage(ProviderContainer& container, Config config, QWidget* parent = nullptr);
  QSize sizeHint() const override { return config_.box; }
  QSize minimumSizeHint() const override { return config_.box; }

  bool hasPicture() const { return !picture_.isNull(); }
  const QImage& picture() const { return picture_; }
  // The placeholder shown now, if any (tests).
  MediaPlaceholder* placeholder() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class Waiting { loading, failed, retry };
  void showWaiting(Waiting waiting);
  void showBytes(const QByteArray& bytes);
  void showPicture(QImage picture);
  void watchBytes();
  int decodePixels() const;

  ProviderContainer& container_;
  Config config_;
  QImage picture_;
  QWidget* waiting_ = nullptr;
  std::optional<Waiting> waitingKind_;
  QByteArray decodedFrom_;
  quint64 decodeGeneration_ = 0;
  Lifetime lifetime_;
};

}  // namespace talvio
