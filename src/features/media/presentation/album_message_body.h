#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "core/widgets/tl_text_range.h"
#include "features/media/domain/album_upload_state.h"
#include "features/messages/domain/message.h"
#include "l10n/app_localizations.h"

#include <QList>
#include <QRectF>

#include <functional>
#include <optional>

namespace talvio {

class AlbumSending;
class AlbumTile;

// A failed album with items still on this device: it can be sent again or trimmed.
bool hasFailedAlbumItems(const Message& message);

// The tiles of an album grid of `count` items in a grid `width` wide (at most
// four shown), and the grid's height.
struct AlbumGridLayout {
  QList<QRectF> tiles;
  double height = 0;
};
AlbumGridLayout albumGridLayout(int count, double width);

// The upload state of every item as the grid shows it, or none when the grid
// shows no uploads (received, nothing left on this device, or done). `watched`
// is the album state of a sending album, when one is known.
std::optional<QList<AlbumItemUpload>> albumUploadsOf(const Message& message, const AlbumContent& album, bool outgoing,
                                                     const std::optional<AlbumUploadState>& watched);

// The text of the not-sent row: how many photos, videos or both did not go.
QString albumNotSentText(const Message& message, const AppLocalizations& texts);

struct AlbumBodyInputs {
  Message message;
  AlbumContent album;
  bool outgoing = false;
  int width = 312;
  bool interactive = true;
  QList<TlTextRange> highlights;
  std::function<void()> onRetry;
};

// An album message inside its bubble: the grid with per-item upload overlays,
// the caption, and while it uploads the "Sending n of m" line with a cancel link.
class AlbumMessageBody final : public QWidget {
  Q_OBJECT
 public:
  AlbumMessageBody(ProviderContainer& container, AlbumBodyInputs inputs, QWidget* parent = nullptr);
  ~AlbumMessageBody() override;

  const QList<AlbumTile*>& tiles() const { return tiles_; }
  AlbumSending* sending() const { return sending_; }
  const std::optional<QList<AlbumItemUpload>>& uploads() const { return uploads_; }

 private:
  void apply(const std::optional<AlbumUploadState>& watched);

  ProviderContainer& container_;
  AlbumBodyInputs in_;
  QList<AlbumTile*> tiles_;
  AlbumSending* sending_ = nullptr;
  std::optional<QList<AlbumItemUpload>> uploads_;
  Lifetime lifetime_;
};

// One tile of the grid: the item's picture, an upload overlay or the "+N" of
// further items, and for videos a play mark and the length.
class AlbumTile final : public KitWidget {
  Q_OBJECT
 public:
  enum class Overlay { none, uploading, waiting, failed, more };

  AlbumTile(ProviderContainer& container, const Message& message, const Attachment& attachment, int index, int count,
            QSize size, int more, bool interactive, std::function<void()> onOpen, std::function<void()> onRetry,
            QWidget* parent = nullptr);

  void setUpload(std::optional<AlbumItemUpload> upload);
  Overlay overlay() const;
  // "37%", "Waiting", "Not sent", "+8" or nothing.
  QString overlayText() const;
  int percent() const;

  QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
  QString accessibleLabel() const override;
  QString accessibleValue() const override;
  bool accessiblePress() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void paintOverlay(QPainter& painter);
  void tap();

  Attachment attachment_;
  int index_;
  int count_;
  int more_;
  bool interactive_;
  std::function<void()> onOpen_;
  std::function<void()> onRetry_;
  std::optional<AlbumItemUpload> upload_;
  QWidget* overlayLayer_ = nullptr;
  QWidget* spinner_ = nullptr;
};

// "Sending 2 of 3" with a sending clock, and the cancel link when interactive.
class AlbumSending final : public KitWidget {
  Q_OBJECT
 public:
  AlbumSending(ProviderContainer& container, QString clientId, int count, bool outgoingColors, bool interactive,
               QWidget* parent = nullptr);
  void setUploads(const std::optional<QList<AlbumItemUpload>>& uploads);
  QString text() const;
  QSize sizeHint() const override;
  QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
  QString accessibleLabel() const override { return text(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ProviderContainer& container_;
  QString clientId_;
  int count_;
  int number_ = 1;
  bool outgoingColors_;
  QWidget* clock_ = nullptr;
  QWidget* cancel_ = nullptr;
  Lifetime lifetime_;
};

// The row under a failed album: what did not go, "Try again" and "Remove".
QWidget* albumNotSentRow(ProviderContainer& container, const Message& message, const AppLocalizations& texts,
                         std::function<void()> onRetry);

}  // namespace talvio
