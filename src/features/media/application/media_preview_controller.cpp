/*
 * Joins a file selection, a caption and a chat into one preview session and passes their changes
 * on to the view as signals. Sending writes the files and caption to the shared outcome and then
 * runs the closer; cancelling runs the closer and leaves the outcome untouched. Once closed_ is
 * set, further sends, cancels and picks are ignored, and a pick that answers late is dropped. The
 * provider listeners and the running pick belong to lifetime_, which the destructor ends.
 */
#include "features/media/application/media_preview_controller.h"

#include "core/di/provider_container.h"
#include "core/network/backend_capabilities.h"
#include "core/utils/overloaded.h"
#include "features/chats/application/chat_list_entry.h"
#include "features/chats/application/chat_providers.h"
#include "features/media/application/media_picker.h"
#include "features/media/application/media_tool_providers.h"
#include "features/messages/application/conversation_state.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"
#include "shared/l10n/message_labels.h"

namespace talvio {

MediaPreviewController::MediaPreviewController(ProviderContainer& container, QString chatId, QList<LocalFile> files,
                                               std::shared_ptr<std::optional<MediaPreviewSend>> outcome,
                                               QObject* parent)
    : QObject(parent), container_(container), chatId_(std::move(chatId)), outcome_(std::move(outcome)) {
  selection_ = new MediaPreviewSelection(files, this);
  connect(selection_, &MediaPreviewSelection::changed, this, &MediaPreviewController::changed);
  connect(selection_, &MediaPreviewSelection::probed, this, &MediaPreviewController::probed);
  // The title names the chat and the notes follow the capabilities while open.
  lifetime_ += container_.listen(openChatProvider(chatId_),
                                 [this](const AsyncValue<std::optional<Chat>>&) { Q_EMIT changed(); });
  lifetime_ += container_.listen(backendCapabilitiesProvider, [this](const BackendCapabilities&) { Q_EMIT changed(); });
}

MediaPreviewController::~MediaPreviewController() {
  // The selection is a child object, deleted by QObject's destructor after this class's members
  // are gone, so it is disposed here while they still exist.
  selection_->dispose();
  lifetime_.end();
}

QString MediaPreviewController::chatName(const AppLocalizations& texts) const {
  // The pointer is null while there is no value, and the optional behind it is empty when there is
  // no chat; both lead to an empty name, which displayPersonName replaces.
  const auto* chat = container_.read(openChatProvider(chatId_)).valueOrNull();
  const QString name = chat && *chat ? chatTitleOf(**chat) : QString();
  return displayPersonName(name, texts);
}

bool MediaPreviewController::mixedAlbums() const { return container_.read(backendCapabilitiesProvider).mixedAlbums; }

std::optional<std::pair<QString, QString>> MediaPreviewController::note(const AppLocalizations& texts) const {
  return previewNote(*selection_, texts, mixedAlbums());
}

QString MediaPreviewController::footnote(const AppLocalizations& texts) const {
  // The mixed text needs both conditions: a backend without mixed albums and a selection that is
  // mixed.
  return !mixedAlbums() && selection_->isMixed() ? texts.mediaScreen().limitsMixed()
                                                 : texts.mediaScreen().limitsOneMessage();
}

void MediaPreviewController::setCaption(const QString& text) {
  // Unchanged text sends no signal, so a view that writes the caption back in answer to
  // captionChanged does not loop.
  if (text == caption_) return;
  caption_ = text;
  Q_EMIT captionChanged();
}

// Empty when previewCaptionCounter has nothing to show for this caption. `full` is tested with one
// extra character, so it turns on while the caption itself still fits and canSend() still allows
// it.
std::optional<PreviewCaptionCounter> MediaPreviewController::counter(const AppLocalizations& texts) const {
  const std::optional<QString> text = previewCaptionCounter(caption_, texts);
  if (!text) return std::nullopt;
  // At the limit: one more character would not fit.
  return PreviewCaptionCounter{*text, !previewCaptionFits(caption_ + QLatin1Char('x'))};
}

bool MediaPreviewController::canSend() const { return !selection_->isEmpty() && previewCaptionFits(caption_); }

void MediaPreviewController::send() {
  // Checked again here, so a shortcut that bypasses a disabled Send button cannot send an empty
  // selection or a caption that does not fit.
  if (closed_ || !canSend()) return;
  *outcome_ = MediaPreviewSend{selection_->files(), caption_};
  // The outcome is already written at this point, so whatever the closer triggers can read it.
  close(true);
}

void MediaPreviewController::cancel() {
  if (!closed_) close(false);
}

void MediaPreviewController::close(bool sent) {
  // Set before the closer runs, so a send() or cancel() called from within it returns at once.
  closed_ = true;
  if (closer_) closer_(sent);
}

void MediaPreviewController::addMore(QWidget* window) {
  if (closed_ || picking_ || !selection_->canAddMore()) return;
  picking_ = true;
  const std::shared_ptr<MediaPicker> picker = container_.read(mediaPickerProvider);
  // The picker may give only as many files as there is room for: with two places left the limit is
  // 2.
  const int limit = MediaPreviewSelection::capacity - int(selection_->items().size());
  lifetime_.run(picker->pickPhotosAndVideos(window, limit), [this](const PickResult& result) {
    // Cleared before the other checks, whatever the result, or addMore() would stay blocked after
    // a cancelled or failed pick.
    picking_ = false;
    if (closed_) return;
    // A cancelled pick leaves the selection as it was; a failure, a refusal and a missing camera
    // share one note.
    std::visit(Overloaded{
                   [this](const PickedFiles& picked) { selection_->add(picked.files); },
                   [](const PickCancelled&) {},
                   [this](const OneOf<PickFailed, PickDenied, PickNoCamera> auto&) { selection_->showPickFailed(); },
               },
               result);
  });
}

void MediaPreviewController::removeAt(int index) {
  selection_->removeAt(index);
  // cancel() does nothing if the preview has already closed.
  if (selection_->isEmpty()) cancel();
}

void MediaPreviewController::removeCurrent() {
  // With a single item nothing happens, so unlike removeAt() this cannot empty the selection and
  // end the preview.
  if (selection_->items().size() > 1) selection_->removeAt(selection_->currentIndex());
}

QString MediaPreviewController::videoDetailsOf(const PreviewItem& item) {
  if (!item.isVideo()) return {};
  const std::optional<std::optional<VideoInfo>> probed =
      selection_->videoInfoOf(item, container_.read(videoProbeProvider));
  // The probe's length counts only when it has answered, found something and that has a duration.
  // A video of unknown length shows its size alone, without the separator.
  std::optional<std::chrono::microseconds> length;
  if (probed && *probed && (*probed)->duration) length = (*probed)->duration;
  // While the probe runs, or when it found nothing: the file's own length.
  if (!length && item.file.duration) length = item.file.duration;
  const QString size = formatFileSize(item.file.sizeBytes);
  return length ? formatMediaDuration(*length) + QStringLiteral(" · ") + size : size;
}

}  // namespace talvio
