/*
 * Holds the photos and videos a preview is about to send, and the rules of its caption field.
 * Files enter through append, which caps the list and counts the overflow; the public edits change
 * the state first and then call notify, so a listener reads the finished result. Video details are
 * fetched on demand: videoInfoOf starts a probe, and the answer is stored under the item's key,
 * because list indexes shift on removal. The free functions measure captions in code points and
 * turn the selection's state into a note.
 */
#include "features/media/application/media_preview_selection.h"

#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "l10n/media_texts.h"

#include <QKeyEvent>
#include <QLocale>

#include <algorithm>

namespace talvio {

namespace {

bool previewIsMedia(const LocalFile& file) {
  return file.mimeType.startsWith(QLatin1String("image/")) || file.mimeType.startsWith(QLatin1String("video/"));
}

// A surrogate pair counts once and a lone surrogate counts as one, so "a" followed by an emoji
// outside the basic plane has size 3 but counts 2.
qsizetype previewCodePoints(const QString& text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++count;
  }
  return count;
}

}  // namespace

MediaPreviewSelection::MediaPreviewSelection(const QList<LocalFile>& files, QObject* parent) : QObject(parent) {
  append(files);
}

// Sends no signal, so add can settle current_ before it notifies. With 8 items and 5 new files,
// room is 2, two are taken and leftOut_ becomes 3; the count is replaced on each call, not summed.
// A removed item's key is not given out again.
void MediaPreviewSelection::append(const QList<LocalFile>& files) {
  const int room = std::max(0, capacity - int(items_.size()));
  const int taken = std::min(room, int(files.size()));
  leftOut_ = int(files.size()) - taken;
  pickFailed_ = false;
  for (int i = 0; i < taken; ++i) items_.append(PreviewItem{files[i], nextKey_++});
}

void MediaPreviewSelection::notify() {
  if (!disposed_) Q_EMIT changed();
}

void MediaPreviewSelection::add(const QList<LocalFile>& files) {
  // Files dropped by this filter do not count towards leftOut_. The constructor appends without
  // it.
  QList<LocalFile> media;
  for (const LocalFile& file : files) {
    if (previewIsMedia(file)) media.append(file);
  }
  const int before = int(items_.size());
  append(media);
  // Shows the first of the new items; when none fit, the current one stays.
  if (items_.size() > before) current_ = before;
  notify();
}

void MediaPreviewSelection::removeAt(int index) {
  if (index < 0 || index >= items_.size()) return;
  // A probe still running is left to finish; its answer finds no entry.
  probes_.remove(items_[index].key);
  items_.removeAt(index);
  leftOut_ = 0;
  pickFailed_ = false;
  // With four items and current_ at 2, removing item 0 moves it to 1, so the same item stays on
  // screen. Removing item 2 leaves it at 2, now the following item. Removing the last item while
  // it is current steps back by one, and an emptied list ends at 0.
  if (index < current_ || current_ >= items_.size()) current_ = std::max(0, current_ - 1);
  notify();
}

void MediaPreviewSelection::select(int index) {
  if (index < 0 || index >= items_.size() || index == current_) return;
  current_ = index;
  notify();
}

void MediaPreviewSelection::showPickFailed() {
  leftOut_ = 0;
  pickFailed_ = true;
  notify();
}

void MediaPreviewSelection::dispose() { disposed_ = true; }

std::optional<std::optional<VideoInfo>> MediaPreviewSelection::videoInfoOf(const PreviewItem& item,
                                                                           const std::shared_ptr<VideoProbe>& probe) {
  const auto found = probes_.constFind(item.key);
  if (found != probes_.cend()) return *found;
  // Entered before the probe starts: a repeated call finds it and starts no second probe, and the
  // answer has an entry to fill.
  probes_.insert(item.key, std::nullopt);
  if (!probe) {
    // With no probe the answer is settled at once as a present value holding none, which callers
    // can tell from a probe still running.
    probes_[item.key] = std::optional<VideoInfo>();
    return probes_.value(item.key);
  }
  const int key = item.key;
  lifetime_.run(probe->probe(item.file.path), [this, key](std::optional<VideoInfo> info) {
    // Looked up afresh by key, since inserts and removals in the meantime would invalidate a kept
    // iterator.
    const auto entry = probes_.find(key);
    if (entry == probes_.end()) return;
    *entry = std::move(info);
    if (!disposed_) Q_EMIT probed(key);
  });
  return std::nullopt;
}

QList<LocalFile> MediaPreviewSelection::files() const {
  QList<LocalFile> files;
  for (const PreviewItem& item : items_) files.append(item.file);
  return files;
}

bool MediaPreviewSelection::isMixed() const {
  const bool video = std::any_of(items_.begin(), items_.end(), [](const PreviewItem& i) { return i.isVideo(); });
  const bool other = std::any_of(items_.begin(), items_.end(), [](const PreviewItem& i) { return !i.isVideo(); });
  return video && other;
}

bool isPreviewable(const QList<LocalFile>& files) {
  // all_of is true for an empty list, hence the separate check.
  return !files.isEmpty() && std::all_of(files.begin(), files.end(), previewIsMedia);
}

bool previewCaptionFits(const QString& text) { return previewCodePoints(text) <= kPreviewCaptionLimit; }

std::optional<QString> previewCaptionCounter(const QString& text, const AppLocalizations& texts) {
  const qsizetype remaining = kPreviewCaptionLimit - previewCodePoints(text);
  // A text of 3895 code points leaves 201 and shows nothing; 3896 leaves 200 and starts the
  // counter. From 4096 on, remaining is zero or negative and the limit text takes over.
  if (remaining > 200) return std::nullopt;
  if (remaining >= 1) return texts.mediaScreen().charactersLeft(int(remaining));
  return texts.mediaScreen().captionLimitReached(QLocale(texts.localeName()).toString(kPreviewCaptionLimit));
}

QString previewCaptionLimited(const QString& text) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Tested before the next character is taken, so i stands at the start of a character and the
    // cut cannot split a pair. A text of exactly 4096 code points leaves the loop and comes back
    // whole.
    if (count == kPreviewCaptionLimit) return text.left(i);
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++count;
  }
  return text;
}

// Gives one note at a time, the most pressing first: a failed pick hides the left-out count, which
// hides the note about separate albums.
std::optional<std::pair<QString, QString>> previewNote(const MediaPreviewSelection& selection,
                                                       const AppLocalizations& texts, bool mixedAlbums) {
  if (selection.pickFailed()) {
    return std::pair{QStringLiteral("preview.notice"), texts.media().attachFailed()};
  }
  if (selection.leftOut() > 0) {
    return std::pair{QStringLiteral("preview.leftOut"), texts.mediaPreviewLeftOut(selection.leftOut())};
  }
  if (!mixedAlbums && selection.isMixed()) {
    return std::pair{QStringLiteral("preview.split"), texts.mediaScreen().splitNote()};
  }
  return std::nullopt;
}

bool previewCaptionKey(const QKeyEvent& event, bool composing, bool desktop, const std::function<void()>& send) {
  if (!desktop) return false;
  if (event.type() != QEvent::KeyPress) return false;
  // Qt reports the main key as Key_Return and the keypad's as Key_Enter.
  if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
  if (event.modifiers() & Qt::ShiftModifier) return false;
  if (composing) return false;
  if (send) send();
  return true;
}

}  // namespace talvio
