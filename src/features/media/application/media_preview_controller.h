#pragma once

#include "core/utils/lifetime.h"
#include "features/media/application/media_preview_selection.h"
#include "features/media/domain/local_file.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace talvio {

class AppLocalizations;
class ProviderContainer;

// What a confirmed preview sends: the files in order and the caption as typed.
struct MediaPreviewSend {
  QList<LocalFile> files;
  QString caption;
  bool operator==(const MediaPreviewSend&) const = default;
};

// The characters-left counter of a caption; `full` once the caption is at the
// limit (drawn emphasised and announced).
struct PreviewCaptionCounter {
  QString text;
  bool full = false;
};

// One media preview, whatever its layout: the selection, the caption, the
// chat it goes to, and Send, Cancel, Add more and Remove. The wide dialog and
// the narrow screen only show it. It follows the chat (its name) and the
// backend's capabilities while it lives, and ends the preview through the
// closer its view gives it: with the files and caption written to `outcome`
// when sent, with nothing when cancelled.
class MediaPreviewController final : public QObject {
  Q_OBJECT
 public:
  MediaPreviewController(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                         std::shared_ptr<std::optional<MediaPreviewSend>> outcome, QObject* parent = nullptr);
  ~MediaPreviewController() override;

  // Ends the preview's route; `sent` when it ends by Send.
  void setCloser(std::function<void(bool sent)> closer) { closer_ = std::move(closer); }

  MediaPreviewSelection* selection() const { return selection_; }
  const QString& chatId() const { return chatId_; }
  // The peer's name or the group's title, "Unknown" while the chat is not known.
  QString chatName(const AppLocalizations& texts) const;
  // The note under the items: a failed pick, files left out, or a split.
  std::optional<std::pair<QString, QString>> note(const AppLocalizations& texts) const;
  // The limits line under the caption of the wide layout.
  QString footnote(const AppLocalizations& texts) const;

  const QString& caption() const { return caption_; }
  void setCaption(const QString& text);
  std::optional<PreviewCaptionCounter> counter(const AppLocalizations& texts) const;

  bool canSend() const;
  void send();
  void cancel();
  // Asks the picker (over `window`) for more photos and videos; ignored while
  // a pick is open or the selection is full.
  void addMore(QWidget* window);
  bool isPicking() const { return picking_; }
  // Removes item `index`; removing the last one cancels the preview.
  void removeAt(int index);
  // Removes the item on screen while others remain; the last one stays.
  void removeCurrent();
  // A video's length (probed once, else the file's own) and size; empty for a photo.
  QString videoDetailsOf(const PreviewItem& item);

 Q_SIGNALS:
  // The selection, the chat or the capabilities changed: the items, the
  // titles and the notes are shown again.
  void changed();
  // The caption changed: the counter and Send follow.
  void captionChanged();
  // The probe of the video item with this key answered.
  void probed(int key);

 private:
  bool mixedAlbums() const;
  void close(bool sent);

  ProviderContainer& container_;
  QString chatId_;
  std::shared_ptr<std::optional<MediaPreviewSend>> outcome_;
  MediaPreviewSelection* selection_ = nullptr;
  QString caption_;
  bool picking_ = false;
  bool closed_ = false;
  std::function<void(bool)> closer_;
  Lifetime lifetime_;
};

}  // namespace talvio
