/*
 * Carries out the actions offered on a media message: saving its attachment, forwarding it and
 * replying to it. Saving runs from the path dialog to a write from memory or a repository
 * download, then to a note on the screen's messenger. The work is done in coroutines, and the
 * screen may be destroyed while one is suspended. What is needed after a wait is therefore taken
 * beforehand, and widgets are held through guarded pointers.
 */
#include "features/media/presentation/media_actions.h"

#include "core/di/provider_container.h"
#include "core/diagnostics/developer_log.h"
#include "core/utils/file_names.h"
#include "core/utils/signal_wait.h"
#include "core/widgets/snack_bar_messenger.h"
#include "features/chats/application/chat_providers.h"
#include "features/chats/domain/chat.h"
#include "features/media/application/download_wait.h"
#include "features/media/application/media_providers.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_repository.h"
#include "features/messages/application/message_actions.h"
#include "shared/l10n/message_labels.h"
#include "features/messages/application/message_providers.h"
#include "features/chats/presentation/forward/forward_picker.h"
#include "features/messages/presentation/message_notes.h"
#include "features/people/application/current_user_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/media_texts.h"
#include "l10n/conversation_texts.h"
#include "l10n/message_action_texts.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

namespace talvio {

namespace {

const QString kMediaActionsLog = QStringLiteral("talvio.media");

// Writes bytes already in memory to `path` whole or not at all. On a worker thread.
int mediaActionsWrite(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and puts it in place on commit. Returning early drops
  // that file and leaves whatever was at the path untouched.
  QSaveFile file(path);
  // EIO stands in when errno is 0, so a failure can't come back as 0, which the caller reads as
  // success.
  if (!file.open(QIODevice::WriteOnly)) return errno != 0 ? errno : EIO;
  if (file.write(bytes) != bytes.size()) return errno != 0 ? errno : EIO;
  if (!file.commit()) return errno != 0 ? errno : EIO;
  return 0;
}

const QString kSaveWriteFailure = QStringLiteral("save");

// Whether a save failed at writing the file rather than at fetching the bytes.
bool isSaveWriteFailure(const AppFailure& failure) {
  // The two kinds of write failure are told apart only by their debug text. Changing either text
  // where the failure is made, without changing it here, would turn the note into the download
  // one.
  const auto* unknown = failure.as<AppFailureUnknown>();
  return unknown && (unknown->debugMessage == kSaveWriteFailure ||
                     unknown->debugMessage == QStringLiteral("download not written"));
}

}  // namespace

QString saveFolder() {
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // A configured Downloads folder that doesn't exist, or is not a directory, is passed over for
  // the home folder.
  if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) return downloads;
  return QDir::homePath();
}

QCoro::Task<std::optional<QString>> SystemFileSaver::choosePath(QWidget* parent, QString suggestedName) {
  QPointer<QFileDialog> dialog = new QFileDialog(parent);
  // The dialog deletes itself once closed, which is why it is held in a QPointer and checked again
  // after the wait.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("media.saveDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // Always the user's own folder, never wherever a dialog was last.
  dialog->setDirectory(saveFolder());
  dialog->selectFile(suggestedName);
  // Opens without blocking, unlike exec(), and the coroutine waits for the finished signal
  // instead.
  dialog->open();
  // Empty when the dialog went without an answer (its window closed under it).
  auto answering = awaitSignal(dialog.data(), &QDialog::finished);
  const auto result = co_await std::move(answering);
  // The order matters: the result and the dialog are tested before the dialog is asked for its
  // files. No answer, a rejection and an empty selection all count as cancelled.
  if (!result || !dialog || *result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) co_return std::nullopt;
  co_return dialog->selectedFiles().front();
}

const Provider<std::shared_ptr<FileSaver>> fileSaverProvider{
    QStringLiteral("fileSaverProvider"),
    [](Ref&) -> std::shared_ptr<FileSaver> { return std::make_shared<SystemFileSaver>(); }};

// The parameters are taken by value because the coroutine outlives the call: its frame keeps the
// path, the attachment and both shared pointers until the save ends.
QCoro::Task<Result<void>> saveAttachmentTo(std::shared_ptr<MediaRepository> media,
                                           std::shared_ptr<MediaMemoryCache> cache, Attachment attachment,
                                           QString path) {
  if (!AttachmentOnDevice::isOnDevice(attachment)) {
    // Only the original will do here, since a smaller variant would save a reduced picture. On a
    // miss the code falls through to the repository.
    if (const auto cached = cache->read(attachment, MediaVariant::original)) {
      // The worker gets its own copies of the path and the bytes, so it doesn't depend on the
      // cache entry staying in place.
      auto writing = QtConcurrent::run([path, bytes = *cached] { return mediaActionsWrite(path, bytes); });
      const int error = co_await writing;
      if (error != 0) {
        developerLog(kMediaActionsLog, LogLevel::warning, QStringLiteral("save failed: ") + QString::number(error));
        co_return Err{AppFailure::unknown(kSaveWriteFailure)};
      }
      co_return Ok<void>{};
    }
  }
  // Local files are copied and downloads streamed by the repository.
  auto saving = DownloadWait::create()->outcome(media->downloadToFile(attachment, path));
  const Result<QByteArray> saved = co_await std::move(saving);
  // Only success or failure is passed on. The bytes in the result are ignored because the content
  // went to the path.
  if (const auto* failed = saved.err()) co_return Err{failed->failure};
  co_return Ok<void>{};
}

QCoro::Task<SaveOutcome> saveAttachment(QWidget* screen, ProviderContainer& container, Attachment attachment) {
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(screen);
  // Texts and services are fetched before the first wait, while the screen is sure to exist.
  const QString saved = AppLocalizations::ofOrEnglish(screen).media().saved();
  const QString saveFailed = AppLocalizations::ofOrEnglish(screen).media().saveFailed();
  const QString downloadFailed = AppLocalizations::ofOrEnglish(screen).media().downloadFailed();
  const std::shared_ptr<FileSaver> saver = container.read(fileSaverProvider);
  const std::shared_ptr<MediaRepository> media = container.read(mediaRepositoryProvider);
  const std::shared_ptr<MediaMemoryCache> cache = container.read(mediaMemoryCacheProvider);
  // Where first: the file then streams there, never whole in memory. A name
  // from someone else is offered only as a plain name in the user's folder.
  auto choosing = saver->choosePath(screen, safeSaveName(attachment.fileName));
  const std::optional<QString> path = co_await std::move(choosing);
  if (!path) co_return SaveOutcome::cancelled;
  // The save goes on if the screen went meanwhile; its note goes to the
  // messenger taken before.
  auto saving = saveAttachmentTo(media, cache, attachment, *path);
  const Result<void> result = co_await std::move(saving);
  if (const Err* err = result.err()) {
    // A write failure gets the save note, as the disk or folder is at fault. Anything else goes
    // out with its own failure and the download text as fallback.
    if (isSaveWriteFailure(err->failure)) {
      developerLog(kMediaActionsLog, LogLevel::warning, QStringLiteral("save failed: write"));
      showMessageNote(messenger, saveFailed);
    } else {
      showMessageFailure(messenger, err->failure, downloadFailed);
    }
    co_return SaveOutcome::failed;
  }
  showMessageNote(messenger, saved);
  co_return SaveOutcome::saved;
}

// Works out whose name the forward carries, lets the user pick chats, then sends. The name of an
// already forwarded message stays that of its first source, so forwarding it again doesn't credit
// the person who passed it on.
QCoro::Task<> forwardMediaMessage(QWidget* screen, ProviderContainer& container, Message message) {
  QPointer<QWidget> alive = screen;
  QPointer<SnackBarMessenger> messenger = SnackBarMessenger::of(screen);
  const AppLocalizations& texts = AppLocalizations::ofOrEnglish(screen);
  QString source;
  if (message.forwardedFrom) {
    source = message.forwardedFrom->name;
  } else {
    const auto* meValue = container.read(currentUserIdProvider).valueOrNull();
    // While the own id is not loaded this is empty, and the message is treated like one from
    // somebody else.
    const std::optional<QString> me = meValue ? *meValue : std::nullopt;
    if (me && *me == message.senderId) {
      source = texts.conversation().you();
    } else {
      const auto* known = container.read(chatPersonProvider(message.senderId)).valueOrNull();
      // There are two levels to check: the provider may have no value yet, or its value may hold
      // no person. Both become a null pointer, and so it is for the chat below.
      const Person* person = known && *known ? &**known : nullptr;
      const auto* chat = container.read(openChatProvider(message.chatId)).valueOrNull();
      source = senderNameIn(chat && *chat ? &**chat : nullptr, message.senderId, person);
    }
  }
  source = displayPersonName(source, texts);
  if (!alive) co_return;
  auto picking = showForwardPicker(screen, container, source, message);
  const std::optional<QStringList> chosen = co_await std::move(picking);
  // Unlike a save, a forward is dropped when the screen went during the picking, even if chats had
  // been chosen.
  if (!chosen || chosen->isEmpty() || !alive) co_return;
  auto sending = forwardToChats(container.read(messageRepositoryProvider), message, *chosen);
  const ForwardOutcome outcome = co_await std::move(sending);
  // Anything short of complete is reported as a failure, even when some chats did get the message.
  if (outcome.complete()) {
    showMessageNote(messenger, texts.forwardDone(int(outcome.forwarded.size())));
  } else {
    showMessageFailure(messenger, outcome.failure.value_or(AppFailure::unknown()),
                       texts.messageActions().forwardFailed());
  }
}

ComposerMode replyToMessage(ProviderContainer& container, const Message& message) {
  container.read(composerModeOfProvider(message.chatId).notifier())->reply(message);
  // The returned mode is built here from the same message, not read back from the composer.
  return ComposerReplying{message};
}

}  // namespace talvio
