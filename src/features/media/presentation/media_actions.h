#pragma once

#include "core/di/provider.h"
#include "core/domain/result.h"
#include "features/messages/application/conversation_state.h"
#include "features/messages/domain/attachment.h"
#include "features/messages/domain/message.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace talvio {

class MediaMemoryCache;
class MediaRepository;
class ProviderContainer;

enum class SaveOutcome { saved, cancelled, failed };

// Where the user wants a file saved: the desktop's save dialog.
class FileSaver {
 public:
  virtual ~FileSaver() = default;
  // The chosen path, or none when the dialog was closed without one.
  virtual QCoro::Task<std::optional<QString>> choosePath(QWidget* parent, QString suggestedName) = 0;
};

// The user's Downloads folder, else their home folder.
QString saveFolder();

// The desktop's save dialog in the user's Downloads folder, suggesting the
// name, without a type filter.
class SystemFileSaver final : public FileSaver {
 public:
  QCoro::Task<std::optional<QString>> choosePath(QWidget* parent, QString suggestedName) override;
};

extern const Provider<std::shared_ptr<FileSaver>> fileSaverProvider;

// Writes an attachment's original to `path`, streamed from its local file, the
// memory cache or storage; the file appears only once it is whole.
QCoro::Task<Result<void>> saveAttachmentTo(std::shared_ptr<MediaRepository> media,
                                           std::shared_ptr<MediaMemoryCache> cache, Attachment attachment,
                                           QString path);

// Asks where to save (proposing the attachment's name made safe), then saves,
// and says how it went ("Saved.", the download or save failure); a closed
// dialog says nothing. The one save of every screen that offers it.
QCoro::Task<SaveOutcome> saveAttachment(QWidget* screen, ProviderContainer& container, Attachment attachment);

// Picks chats and forwards the message to them, saying how it went.
QCoro::Task<> forwardMediaMessage(QWidget* screen, ProviderContainer& container, Message message);

// Sets the message's chat composer to reply to it; the mode set.
ComposerMode replyToMessage(ProviderContainer& container, const Message& message);

}  // namespace talvio
