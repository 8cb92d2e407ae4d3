#pragma once

#include "core/di/provider_container.h"
#include "core/utils/lifetime.h"
#include "core/widgets/kit_widget.h"
#include "features/media/domain/local_file.h"
#include "l10n/media_screen_texts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMimeData;

namespace talvio {

// What a drop holds: the regular files to send, in order, and how many
// folders and other non-regular files (devices, pipes, sockets) were refused.
struct DroppedFiles {
  QList<LocalFile> files;
  int folders = 0;
  int specials = 0;
};
// Reads the local files of dropped URLs; vanished and non-local entries are skipped.
DroppedFiles droppedFilesOf(const QList<QUrl>& urls);
// The note for what a drop refused, or empty.
QString droppedRefusalNote(const DroppedFiles& dropped, const MediaScreenTexts& words);

// The framed overlay that says where dropped files go.
class DropOverlay final : public KitWidget {
  Q_OBJECT
 public:
  explicit DropOverlay(QString chatName, QWidget* parent = nullptr);
  QString title() const;
  QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
  QString accessibleLabel() const override { return title(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString chatName_;
};

// Lets files be dragged from the desktop onto a conversation: while they are
// over it an overlay names the chat; dropped photos and videos open the
// preview, anything else is sent at once, one message per file. Folders and
// device files are refused with a note. Active only while `enabled` says so.
class ChatDropTarget final : public QObject {
  Q_OBJECT
 public:
  ChatDropTarget(QWidget* screen, ProviderContainer& container, QString chatId, std::function<bool()> enabled);
  ~ChatDropTarget() override;

  bool isOver() const { return overlay_ && overlay_->isVisible(); }
  bool isBusy() const { return busy_; }
  DropOverlay* overlay() const { return overlay_; }
  // The drop steps, for a drop that arrived (tests call it with URLs).
  void drop(const QList<QUrl>& urls);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setOver(bool over);
  QCoro::Task<> run(QList<LocalFile> files);
  QString chatName() const;

  QPointer<QWidget> screen_;
  ProviderContainer& container_;
  QString chatId_;
  std::function<bool()> enabled_;
  QPointer<DropOverlay> overlay_;
  bool busy_ = false;
  Lifetime lifetime_;
};

}  // namespace talvio
