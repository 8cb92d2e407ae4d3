#pragma once

#include "core/utils/lifetime.h"
#include "features/media/domain/local_file.h"
#include "features/media/domain/video_probe.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QKeyEvent;

namespace talvio {

class AppLocalizations;

// One photo or video of a preview, with a key that stays with it across removals.
struct PreviewItem {
  LocalFile file;
  int key = 0;
  bool isVideo() const { return file.mimeType.startsWith(QLatin1String("video/")); }
  bool operator==(const PreviewItem&) const = default;
};

// What a preview will send: at most 10 photos and videos in the order they
// were added, the one on screen, how many did not fit, and whether adding
// more failed. Each change is followed by one `changed` signal.
class MediaPreviewSelection final : public QObject {
  Q_OBJECT
 public:
  static constexpr int capacity = 10;

  explicit MediaPreviewSelection(const QList<LocalFile>& files, QObject* parent = nullptr);

  // Adds picked files: only photos and videos; what does not fit is left out.
  void add(const QList<LocalFile>& files);
  void removeAt(int index);
  void select(int index);
  void showPickFailed();
  // No more notifications after this.
  void dispose();

  // What the probe found of a video item: none while it runs (the first call
  // starts it), then its answer, which may itself be none. `probed` says when
  // an answer came; a removed item's answer is dropped.
  std::optional<std::optional<VideoInfo>> videoInfoOf(const PreviewItem& item, const std::shared_ptr<VideoProbe>& probe);

  QList<PreviewItem> items() const { return items_; }
  QList<LocalFile> files() const;
  bool isMixed() const;
  bool isEmpty() const { return items_.isEmpty(); }
  bool canAddMore() const { return items_.size() < capacity; }
  int currentIndex() const { return current_; }
  int leftOut() const { return leftOut_; }
  bool pickFailed() const { return pickFailed_; }

 Q_SIGNALS:
  void changed();
  // The video probe of the item with this key has answered.
  void probed(int key);

 private:
  void append(const QList<LocalFile>& files);
  void notify();

  QList<PreviewItem> items_;
  int nextKey_ = 0;
  int current_ = 0;
  int leftOut_ = 0;
  bool pickFailed_ = false;
  bool disposed_ = false;
  // By item key: absent before the first ask, none while the probe runs.
  QHash<int, std::optional<std::optional<VideoInfo>>> probes_;
  Lifetime lifetime_;
};

inline constexpr int kPreviewCaptionLimit = 4096;

// Non-empty and every file a photo or a video.
bool isPreviewable(const QList<LocalFile>& files);
// At most 4096 code points.
bool previewCaptionFits(const QString& text);
// The characters-left counter, when 200 or fewer are left.
std::optional<QString> previewCaptionCounter(const QString& text, const AppLocalizations& texts);
// The text cut to at most 4096 code points, never inside a surrogate pair.
QString previewCaptionLimited(const QString& text);
// The note of a preview as its widget key and text: a failed pick, files left
// out, or photos and videos that go separately.
std::optional<std::pair<QString, QString>> previewNote(const MediaPreviewSelection& selection,
                                                       const AppLocalizations& texts, bool mixedAlbums);

// What Enter does in a caption field on the desktop: it sends (when `send`
// is given) and never adds a line; Shift+Enter, key releases, other keys and
// a running input-method composition are left to the field. True when handled.
bool previewCaptionKey(const QKeyEvent& event, bool composing, bool desktop, const std::function<void()>& send);

}  // namespace talvio
