/*
 * Uploads the files of queued messages and tells the outbox, through an UploadStep, whether the
 * message is ready, must wait, was cancelled or is refused. upload picks uploadSingle or
 * uploadAlbum, and both send files through transfer, which boils an upload stream down to one
 * result; cancel and dispose can end that transfer from outside. The maps and sets are keyed by
 * the message's client id, and changes_ announces an id whose progress or album state may have
 * moved, upon which the watch streams compute their value anew. Coroutines hold a shared pointer
 * to the uploader so that it survives their suspensions.
 */
#include "features/media/data/outbox_attachment_uploader.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/online_signal.h"
#include "core/utils/overloaded.h"
#include "core/utils/reactive/stream_await.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_memory_cache.h"
#include "features/media/domain/media_repository.h"
#include "features/media/domain/media_staging.h"
#include "features/messages/data/outbox.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

namespace talvio {

namespace {

const QString kUploadsLog = QStringLiteral("talvio.uploads");

void uploadsLog(const QString& text) { developerLog(kUploadsLog, LogLevel::warning, text); }

QString uploadsFailureType(const AppFailure& failure) { return QStringLiteral("AppFailure.") + failure.code(); }

AppFailure uploadsUnreadableFile() { return AppFailure::validation(QStringLiteral("file"), QStringLiteral("unreadable")); }

// What a queued message uploads: an album's items, one attachment with its
// purpose (and a voice message's waveform), or nothing.
struct OutboxUploadTarget {
  bool album = false;
  std::optional<Attachment> attachment;
  UploadPurpose purpose = UploadPurpose::file;
  QList<double> waveform;
};

// The last branch names its content types instead of taking whatever is left, so a new type has to
// be given a branch here. A FileContent keeps the default purpose, file.
OutboxUploadTarget outboxUploadTargetOf(const MessageContent& content) {
  return content.visit(Overloaded{
      [](const AlbumContent&) { return OutboxUploadTarget{.album = true}; },
      [](const ImageContent& c) { return OutboxUploadTarget{.attachment = c.attachment, .purpose = UploadPurpose::photo}; },
      [](const VideoContent& c) { return OutboxUploadTarget{.attachment = c.attachment, .purpose = UploadPurpose::video}; },
      [](const FileContent& c) { return OutboxUploadTarget{.attachment = c.attachment}; },
      [](const VoiceContent& c) {
        return OutboxUploadTarget{.attachment = c.attachment, .purpose = UploadPurpose::voice, .waveform = c.waveform};
      },
      [](const OneOf<TextContent, StickerContent, LocationContent, CallLogContent, SystemContent> auto&) {
        return OutboxUploadTarget{};
      },
  });
}

// What an upload failure means for the outbox: try later, or never.
UploadStep uploadsStepFor(const AppFailure& failure) {
  // A lost connection or a revoked session says nothing about the file, so the message may be
  // tried again. Other failures are final; the empty second field says that there is no partly
  // uploaded message to go with them.
  if (failure.is<AppFailureNetwork>() || failure.is<AppFailureSessionRevoked>()) return UploadDeferred{};
  return UploadRefused{failure, std::nullopt};
}

bool uploadsFileExists(const std::optional<LocalFile>& file) {
  return file && QFileInfo(file->path).isFile();
}

// What the reading worker hands back; `error` has a meaning only while `ok` is false.
struct UploadedPictureRead {
  bool ok = false;
  QByteArray bytes;
  int error = 0;
};

}  // namespace

// One file's transfer: its upload subscription and the first result that came.
struct OutboxAttachmentUploader::ActiveUpload {
  Subscription subscription;
  std::optional<Transfer> result;
  StreamController<bool> done;

  bool completed() const { return result.has_value(); }
  // The first result wins. A stream that ends after its UploadDone, or a cancel that comes too
  // late, changes nothing, and the waiting transfer is woken once.
  void complete(Transfer value) {
    if (result) return;
    result = std::move(value);
    done.add(true);
  }
};

// The uploader has to be owned by a shared_ptr, because its methods call shared_from_this and
// weak_from_this.
std::shared_ptr<OutboxAttachmentUploader> OutboxAttachmentUploader::create(Inputs inputs) {
  return std::shared_ptr<OutboxAttachmentUploader>(new OutboxAttachmentUploader(std::move(inputs)));
}

OutboxAttachmentUploader::OutboxAttachmentUploader(Inputs inputs) : in_(std::move(inputs)) {}

OutboxAttachmentUploader::~OutboxAttachmentUploader() = default;

// Without an online signal the uploader counts as offline, and uploads are deferred.
bool OutboxAttachmentUploader::isOnline() const { return in_.online && in_.online->isOnline(); }

void OutboxAttachmentUploader::changed(const QString& clientId) {
  // Coroutines may still finish after dispose has closed the stream, hence the check.
  if (!changes_.isClosed()) changes_.add(clientId);
}

void OutboxAttachmentUploader::setProgress(const QString& clientId, double fraction) {
  if (disposed_) return;
  const auto found = progress_.constFind(clientId);
  // An equal fraction is not announced again, so watchers are not woken for nothing.
  if (found != progress_.constEnd() && *found == fraction) return;
  progress_.insert(clientId, fraction);
  changed(clientId);
}

void OutboxAttachmentUploader::clearProgress(const QString& clientId) {
  if (progress_.remove(clientId) > 0) changed(clientId);
}

std::optional<double> OutboxAttachmentUploader::progressOf(const QString& clientId) const {
  const auto found = progress_.constFind(clientId);
  if (found == progress_.constEnd()) return std::nullopt;
  return *found;
}

// Both sides share one flag per client id: uploadAlbum passes it to the outbox with each kept
// item, and cancel sets it. A flag first made after a cancel starts out as true.
std::shared_ptr<std::atomic<bool>> OutboxAttachmentUploader::cancelFlagOf(const QString& clientId) {
  auto& flag = cancelFlags_[clientId];
  if (!flag) flag = std::make_shared<std::atomic<bool>>(cancelled_.contains(clientId));
  return flag;
}

QCoro::Task<UploadStep> OutboxAttachmentUploader::upload(OutgoingMessage message) {
  auto self = shared_from_this();
  // A new attempt makes the message cancellable again; cancel refuses while the id is in ready_.
  ready_.remove(message.clientId);
  const OutboxUploadTarget target = outboxUploadTargetOf(message.content);
  if (target.album) {
    auto uploading = uploadAlbum(std::move(message));
    co_return co_await std::move(uploading);
  }
  // A message without a file, or whose attachment is no longer a local one, has nothing to upload.
  if (!target.attachment || !AttachmentOnDevice::isOnDevice(*target.attachment)) co_return UploadSkipped{};
  auto uploading = uploadSingle(std::move(message), *target.attachment);
  co_return co_await std::move(uploading);
}

QCoro::Task<UploadStep> OutboxAttachmentUploader::uploadSingle(OutgoingMessage message, Attachment attachment) {
  const std::optional<LocalFile> local = AttachmentOnDevice::localFile(attachment);
  // Checked before the connection, so a missing file is refused even while offline instead of
  // being deferred.
  if (!uploadsFileExists(local)) {
    uploadsLog(QStringLiteral("a queued file is missing"));
    co_return UploadRefused{uploadsUnreadableFile(), std::nullopt};
  }
  const QString clientId = message.clientId;
  if (cancelled_.contains(clientId) || disposed_) co_return UploadCancelled{};
  if (!isOnline()) co_return UploadDeferred{};
  // Set before the transfer starts, so that watchers see 0 even if the stream is slow to report.
  setProgress(clientId, 0);
  const OutboxUploadTarget target = outboxUploadTargetOf(message.content);
  const UploadPurpose purpose = target.purpose;
  const QList<double> waveform = target.waveform;
  // The progress callback holds the uploader weakly, so that the upload stream does not keep it
  // alive.
  std::weak_ptr<OutboxAttachmentUploader> weak = weak_from_this();
  auto transferring = transfer(
      clientId, *local,
      [weak, clientId](double fraction) {
        if (auto me = weak.lock()) me->setProgress(clientId, fraction);
      },
      purpose, waveform);
  const Transfer result = co_await std::move(transferring);
  clearProgress(clientId);
  if (const auto* sent = std::get_if<Sent>(&result)) {
    auto remembering = rememberPicture(sent->attachment, local->path);
    co_await std::move(remembering);
    // A cancel may have come during the transfer or while the picture was being read. It has to be
    // seen before the id enters ready_, from where on cancel refuses.
    if (cancelled_.contains(clientId)) co_return UploadCancelled{};
    ready_.insert(clientId);
    co_return UploadReady{message.withContent(MessageContentAttachment::withAttachment(message.content, sent->attachment))};
  }
  co_return std::get<Stopped>(result).step;
}

// Ends with the first of five things: a final stream event, a stream error, the end of the stream,
// cancel or dispose. The last two find the upload through active_.
QCoro::Task<OutboxAttachmentUploader::Transfer> OutboxAttachmentUploader::transfer(
    QString clientId, LocalFile file, std::function<void(double)> onFraction, UploadPurpose purpose,
    QList<double> waveform) {
  auto self = shared_from_this();
  auto active = std::make_shared<ActiveUpload>();
  active_.insert(clientId, active);
  // The upload owns its subscription, so the callbacks refer back to it weakly; a strong pointer
  // would close a cycle.
  std::weak_ptr<ActiveUpload> weakActive = active;
  Subscription subscription = in_.media->upload(file, purpose, waveform)
                                  .listen(
                                      [weakActive, onFraction](const UploadProgress& event) {
                                        auto a = weakActive.lock();
                                        if (!a || a->completed()) return;
                                        std::visit(Overloaded{
                                                       [&](const UploadInProgress& p) {
                                                         if (onFraction) {
                                                           // 512 of 2048 bytes gives 0.25; an unknown total of
                                                           // 0 gives 0 instead of a division by zero.
                                                           onFraction(p.totalBytes > 0 ? double(p.sentBytes) /
                                                                                             double(p.totalBytes)
                                                                                       : 0.0);
                                                         }
                                                       },
                                                       [&](const UploadDone& d) { a->complete(Sent{d.attachment}); },
                                                       [&](const UploadFailed& f) {
                                                         a->complete(Stopped{uploadsStepFor(f.failure)});
                                                       },
                                                   },
                                                   event);
                                      },
                                      [weakActive](std::exception_ptr error) {
                                        uploadsLog(QStringLiteral("upload stream failed: ") + errorTypeName(error));
                                        // A broken stream is not the file's fault, so the message
                                        // is tried later instead of being refused.
                                        if (auto a = weakActive.lock()) a->complete(Stopped{UploadDeferred{}});
                                      },
                                      [weakActive] {
                                        // After a final event this has no effect; a stream that
                                        // ends without one counts as interrupted and is deferred.
                                        if (auto a = weakActive.lock()) a->complete(Stopped{UploadDeferred{}});
                                      });
  active->subscription = std::move(subscription);
  // The stream may have delivered its result during the listen call itself, in which case there is
  // nothing left to wait for.
  if (!active->completed()) {
    auto waiting = firstOf(active->done.stream());
    co_await std::move(waiting);
  }
  active->subscription.cancel();
  const auto current = active_.constFind(clientId);
  // The entry is removed only while it is still this upload's own: cancel may have taken it, and a
  // newer transfer for the same id may have replaced it.
  if (current != active_.constEnd() && *current == active) active_.remove(clientId);
  co_return *active->result;
}

// Puts the picture just sent into the memory cache under its new attachment. This is a
// convenience: a failed read is logged and the upload still counts as done.
QCoro::Task<> OutboxAttachmentUploader::rememberPicture(Attachment uploaded, QString stagedPath) {
  if (!uploaded.isImage() || !in_.memory) co_return;
  auto self = shared_from_this();
  auto reading = QtConcurrent::run([stagedPath] {
    UploadedPictureRead read;
    QFile file(stagedPath);
    if (!file.open(QIODevice::ReadOnly)) {
      // errno belongs to the thread, so it is read on the worker, right after the failure.
      read.error = errno;
      return read;
    }
    read.bytes = file.readAll();
    read.ok = file.error() == QFileDevice::NoError;
    if (!read.ok) read.error = errno;
    return read;
  });
  const UploadedPictureRead read = co_await reading;
  if (!read.ok) {
    uploadsLog(QStringLiteral("could not keep an uploaded photo: ") + QString::number(read.error));
    co_return;
  }
  // The same full bytes serve both variants; no smaller picture is made for the thumbnail.
  in_.memory->write(uploaded, MediaVariant::original, read.bytes);
  in_.memory->write(uploaded, MediaVariant::thumbnail, read.bytes);
}

void OutboxAttachmentUploader::reportAlbum(const QString& clientId, const AlbumPass& pass,
                                           const OutgoingMessage& working) {
  const QList<Attachment> items = working.content.attachments();
  if (items.isEmpty()) return;
  int onServer = 0;
  for (const Attachment& item : items) {
    if (!AttachmentOnDevice::isOnDevice(item)) ++onServer;
  }
  // Failed items count as dealt with, so the bar can still reach the end. With 4 items, one
  // failed, one on the server and the current one half sent, it is (1 + 1 + 0.5) / 4 = 0.625.
  // Failed items are still on the device and thus not counted twice.
  const double fraction = (double(pass.failed.size()) + onServer + pass.fraction.value_or(0)) / double(items.size());
  setProgress(clientId, fraction);
}

QCoro::Task<UploadStep> OutboxAttachmentUploader::uploadAlbum(OutgoingMessage message) {
  auto self = shared_from_this();
  const QString clientId = message.clientId;
  const QList<Attachment> items = message.content.attachments();
  if (!MessageContentAttachment::hasLocalAttachment(message.content)) {
    passes_.remove(clientId);
    co_return UploadSkipped{};
  }
  if (cancelled_.contains(clientId) || disposed_) co_return UploadCancelled{};
  if (!isOnline()) co_return UploadDeferred{};

  // Each attempt starts with a fresh pass, which drops the failed marks of the one before.
  auto pass = std::make_shared<AlbumPass>();
  passes_.insert(clientId, pass);
  const auto cancelFlag = cancelFlagOf(clientId);
  // The loop walks the original list while `working` has its local items replaced one by one with
  // uploaded ones, so replacing does not disturb the walk.
  OutgoingMessage working = message;
  std::optional<AppFailure> failure;
  std::optional<UploadStep> outcome;
  std::exception_ptr error;
  try {
    for (const Attachment& item : items) {
      // Items uploaded in an earlier attempt are passed over, so a retry sends only what is left.
      if (!AttachmentOnDevice::isOnDevice(item)) continue;
      // Asked again for every item, since a cancel, a dispose or a lost connection can come while
      // the one before is being sent.
      if (cancelled_.contains(clientId) || disposed_) {
        outcome = UploadCancelled{};
        break;
      }
      if (!isOnline()) {
        outcome = UploadDeferred{};
        break;
      }
      const std::optional<LocalFile> local = AttachmentOnDevice::localFile(item);
      if (!uploadsFileExists(local)) {
        uploadsLog(QStringLiteral("a queued album item is missing"));
        pass->failed.insert(item.id);
        // The first failure is kept as the reason for the whole message; later ones only mark
        // their items.
        if (!failure) failure = uploadsUnreadableFile();
        changed(clientId);
        continue;
      }
      pass->current = item.id;
      pass->fraction = 0.0;
      reportAlbum(clientId, *pass, working);
      changed(clientId);
      std::weak_ptr<OutboxAttachmentUploader> weak = weak_from_this();
      std::weak_ptr<AlbumPass> weakPass = pass;
      auto transferring = transfer(
          clientId, *local,
          [weak, weakPass, clientId, &working](double fraction) {
            auto me = weak.lock();
            auto p = weakPass.lock();
            if (!me || !p) return;
            p->fraction = fraction;
            me->reportAlbum(clientId, *p, working);
            me->changed(clientId);
          },
          item.isVideo() ? UploadPurpose::video : UploadPurpose::photo, {});
      const Transfer result = co_await std::move(transferring);
      // Cleared before the item counts as uploaded or failed; otherwise its fraction would be
      // added on top in reportAlbum.
      pass->current.reset();
      pass->fraction.reset();
      if (const auto* sent = std::get_if<Sent>(&result)) {
        // Lets albumStateOf show the item as uploaded even while the outbox row still holds its
        // local attachment.
        pass->done.insert(item.id);
        working = working.withContent(
            MessageContentAttachment::withAttachmentReplaced(working.content, item.id, sent->attachment));
        auto remembering = rememberPicture(sent->attachment, local->path);
        co_await std::move(remembering);
        // The album goes to the outbox after every item, not just at the end, so that an
        // interrupted pass need not lose what was already sent. If it could not be kept, the pass
        // ends as cancelled.
        auto keeping = keep(working, cancelFlag);
        const bool kept = co_await std::move(keeping);
        if (!kept) {
          outcome = UploadCancelled{};
          break;
        }
        changed(clientId);
        continue;
      }
      const UploadStep& step = std::get<Stopped>(result).step;
      // A refused item fails alone and the pass goes on; any other stop ends it.
      const bool goesOn = std::visit(
          Overloaded{
              [&](const UploadRefused& refused) {
                uploadsLog(QStringLiteral("an album item was refused: ") + uploadsFailureType(refused.failure));
                pass->failed.insert(item.id);
                if (!failure) failure = refused.failure;
                changed(clientId);
                return true;
              },
              [](const OneOf<UploadReady, UploadCancelled, UploadDeferred, UploadSkipped> auto&) { return false; },
          },
          step);
      if (goesOn) continue;
      outcome = step;
      break;
    }
  } catch (...) {
    // Stored instead of passed on at once, so that progress and pass are tidied up before it is
    // thrown again below.
    error = std::current_exception();
  }
  clearProgress(clientId);
  const bool cancelled = cancelled_.contains(clientId);
  const auto stored = passes_.constFind(clientId);
  // A pass with failed items stays, so that albumStateOf can still name them while the row is
  // sending. A pass that a newer attempt put in its place is left alone.
  if ((pass->failed.isEmpty() || cancelled) && stored != passes_.constEnd() && *stored == pass) {
    passes_.remove(clientId);
  }
  changed(clientId);
  if (error) std::rethrow_exception(error);
  // The order decides: an early stop outweighs failed items, and only a pass with neither is
  // ready. A refusal carries `working`, so the outbox also learns which items did get through.
  if (outcome) co_return *outcome;
  if (failure) co_return UploadRefused{*failure, working};
  ready_.insert(clientId);
  co_return UploadReady{working};
}

// False stands both for the outbox's own refusal and for an exception, which is logged here and
// goes no further.
QCoro::Task<bool> OutboxAttachmentUploader::keep(OutgoingMessage working, std::shared_ptr<std::atomic<bool>> cancelled) {
  auto self = shared_from_this();
  try {
    auto keeping = in_.outbox->keepUploadedItem(std::move(working), std::move(cancelled));
    co_return co_await std::move(keeping);
  } catch (...) {
    uploadsLog(QStringLiteral("could not keep an uploaded item: ") + errorTypeName(std::current_exception()));
  }
  co_return false;
}

// Also forgets that the message was ready; the staged files are released only when a staging area
// was given.
QCoro::Task<> OutboxAttachmentUploader::release(QString clientId) {
  auto self = shared_from_this();
  ready_.remove(clientId);
  if (!in_.staging) co_return;
  auto releasing = in_.staging->release(clientId);
  co_await std::move(releasing);
}

QCoro::Task<> OutboxAttachmentUploader::releaseAllExcept(QSet<QString> clientIds) {
  auto self = shared_from_this();
  if (!in_.staging) co_return;
  auto sweeping = in_.staging->releaseAllExcept(std::move(clientIds));
  co_await std::move(sweeping);
}

// Checks that the message can still be stopped, marks it as cancelled, stops the transfer, removes
// the row and the staged files, and only then wakes the waiting upload. Not found means that there
// is nothing left to cancel.
QCoro::Task<Result<void>> OutboxAttachmentUploader::cancel(QString clientId) {
  auto self = shared_from_this();
  std::optional<Message> row;
  try {
    auto reading = in_.outbox->row(clientId);
    row = co_await std::move(reading);
  } catch (...) {
    uploadsLog(QStringLiteral("cancel failed: ") + errorTypeName(std::current_exception()));
    co_return Err{AppFailure::notFound()};
  }
  if (!row || row->status != MessageStatus::sending) co_return Err{AppFailure::notFound()};
  // Once every file is up the message is on its way: cancelling it now could
  // remove a message that the other side receives.
  if (ready_.contains(clientId) || !MessageContentAttachment::hasLocalAttachment(row->content)) {
    co_return Err{AppFailure::notFound()};
  }
  // Nothing is awaited between the checks above and these marks, so a running upload that resumes
  // later finds the cancel in place before it can declare the message ready.
  cancelled_.insert(clientId);
  cancelFlagOf(clientId)->store(true);
  passes_.remove(clientId);
  // Taken out of the map but held here, since the upload still has to be completed at the end.
  const std::shared_ptr<ActiveUpload> active = active_.take(clientId);
  // Kept outside the try because the steps after it must run whether or not the removal worked.
  std::optional<Result<void>> result;
  try {
    if (active) active->subscription.cancel();
    clearProgress(clientId);
    auto removing = in_.outbox->removeSending(clientId);
    co_await std::move(removing);
    if (in_.staging) {
      auto releasing = in_.staging->release(clientId);
      co_await std::move(releasing);
    }
    result = Ok<void>{};
  } catch (...) {
    uploadsLog(QStringLiteral("cancel could not remove the message: ") + errorTypeName(std::current_exception()));
    // Not "not found": the message was not sent, it could not be removed.
    result = Err{AppFailure::unknown(QStringLiteral("cancel"))};
  }
  // Needed even when the removal failed: its subscription is cancelled, so no stream event would
  // end the transfer, and the coroutine waiting on it would never resume.
  if (active) active->complete(Stopped{UploadCancelled{}});
  changed(clientId);
  co_return *result;
}

// Takes the items that did not get through out of a failed album and retries the rest. If no item
// is left, the whole message is removed along with its staged files.
QCoro::Task<Result<void>> OutboxAttachmentUploader::removeFailedItems(QString clientId) {
  auto self = shared_from_this();
  std::optional<Message> row;
  try {
    auto reading = in_.outbox->row(clientId);
    row = co_await std::move(reading);
  } catch (...) {
    uploadsLog(QStringLiteral("remove failed: ") + errorTypeName(std::current_exception()));
    co_return Err{AppFailure::notFound()};
  }
  const AlbumContent* album = row ? row->content.as<AlbumContent>() : nullptr;
  if (!row || row->status != MessageStatus::failed || !album) {
    co_return Err{AppFailure::notFound()};
  }
  QSet<QString> failedIds;
  // In a failed album, an item that is still on the device is one that was not uploaded. Of 5
  // items with 2 still local, those 2 go and 3 stay.
  for (const Attachment& item : MessageContentAttachment::localAttachments(row->content)) failedIds.insert(item.id);
  if (failedIds.isEmpty()) co_return Err{AppFailure::notFound()};
  const std::optional<MessageContent> rest = album->without(failedIds);
  passes_.remove(clientId);
  if (!rest) {
    try {
      auto removing = in_.outbox->removeFailed(*row);
      co_await std::move(removing);
    } catch (...) {
      uploadsLog(QStringLiteral("could not remove failed items: ") + errorTypeName(std::current_exception()));
      co_return Err{AppFailure::unknown(QStringLiteral("remove failed items"))};
    }
    if (in_.staging) {
      auto releasing = in_.staging->release(clientId);
      co_await std::move(releasing);
    }
    changed(clientId);
    co_return Ok<void>{};
  }
  try {
    // The row is narrowed before the retry, so that the retry does not meet the removed items
    // again.
    auto narrowing = in_.outbox->narrowFailed(*row, *rest);
    co_await std::move(narrowing);
  } catch (...) {
    uploadsLog(QStringLiteral("could not remove failed items: ") + errorTypeName(std::current_exception()));
    co_return Err{AppFailure::unknown(QStringLiteral("remove failed items"))};
  }
  changed(clientId);
  if (in_.retry) {
    auto retrying = in_.retry(clientId);
    co_await std::move(retrying);
  }
  co_return Ok<void>{};
}

// Gives the current fraction on listening and a new one at each change of this id. No value means
// that no upload is in progress; a uploader that is already gone gives one empty value and ends
// the stream.
Stream<std::optional<double>> OutboxAttachmentUploader::watchProgress(QString clientId) {
  std::weak_ptr<OutboxAttachmentUploader> weak = weak_from_this();
  return Stream<std::optional<double>>([weak, clientId](Listener<std::optional<double>> out) -> Subscription {
    auto self = weak.lock();
    if (!self) {
      out.onData(std::nullopt);
      out.onDone();
      return {};
    }
    out.onData(self->progressOf(clientId));
    auto onData = out.onData;
    return self->changes_.stream()
        .where([clientId](const QString& id) { return id == clientId; })
        .listen(
            [weak, clientId, onData](const QString&) {
              if (auto me = weak.lock()) onData(me->progressOf(clientId));
            },
            out.onError, out.onDone);
  });
}

// Joins two sources, the outbox row and the uploader's own changes, since an album's state depends
// on both. Each recomputes the state, which is passed on only when it differs from the last one.
Stream<std::optional<AlbumUploadState>> OutboxAttachmentUploader::watchAlbum(QString clientId) {
  std::weak_ptr<OutboxAttachmentUploader> weak = weak_from_this();
  return Stream<std::optional<AlbumUploadState>>(
      [weak, clientId](Listener<std::optional<AlbumUploadState>> out) -> Subscription {
        struct Watch {
          Listener<std::optional<AlbumUploadState>> out;
          bool active = true;
          bool rowKnown = false;
          std::optional<Message> row;
          // The outer optional tells whether anything was sent yet, so a first state of "no album"
          // is still delivered.
          std::optional<std::optional<AlbumUploadState>> last;
          Subscription changes;
          Subscription rows;
        };
        auto watch = std::make_shared<Watch>();
        watch->out = std::move(out);
        auto self = weak.lock();
        if (!self) {
          watch->out.onData(std::nullopt);
          watch->out.onDone();
          return {};
        }
        const auto publish = [weak, watch] {
          auto me = weak.lock();
          // Changes that come before the first row are held back; without the row the state would
          // wrongly read as no album.
          if (!me || !watch->active || !watch->rowKnown) return;
          std::optional<AlbumUploadState> state = me->albumStateOf(watch->row);
          if (watch->last && *watch->last == state) return;
          watch->last = state;
          watch->out.onData(state);
        };
        watch->changes = self->changes_.stream()
                             .where([clientId](const QString& id) { return id == clientId; })
                             .listen([publish](const QString&) { publish(); });
        watch->rows = self->in_.outbox->watchRow(clientId).listen(
            [watch, publish](const std::optional<Message>& row) {
              watch->rowKnown = true;
              watch->row = row;
              publish();
            },
            [watch, publish](std::exception_ptr error) {
              uploadsLog(QStringLiteral("album rows failed: ") + errorTypeName(error));
              // A failed row stream is treated like a missing row: the listener gets an empty
              // state instead of an error.
              watch->rowKnown = true;
              watch->row.reset();
              publish();
            });
        return Subscription([watch] {
          // Lowered first, so that an event arriving while the two subscriptions are being
          // cancelled is no longer passed on.
          watch->active = false;
          watch->changes.cancel();
          watch->rows.cancel();
        });
      });
}

// Works out each item's phase from the stored row and, while it is sending, the running pass. A
// missing message or one that is not an album has no state.
std::optional<AlbumUploadState> OutboxAttachmentUploader::albumStateOf(const std::optional<Message>& message) const {
  if (!message) return std::nullopt;
  const auto* album = message->content.as<AlbumContent>();
  if (!album) return std::nullopt;
  const bool sending = message->status == MessageStatus::sending;
  std::shared_ptr<AlbumPass> pass;
  // The pass matters only while the row is sending; marks left over from it must not colour a
  // message that has since failed.
  if (sending) pass = passes_.value(message->clientId);
  AlbumUploadState state;
  state.status = message->status;
  for (const Attachment& item : album->items) {
    // Waiting is the starting point and stays for items that the pass has not reached, or when no
    // pass is running yet.
    AlbumItemUpload upload{item, AlbumItemPhase::waiting, std::nullopt};
    if (!AttachmentOnDevice::isOnDevice(item) || (pass && pass->done.contains(item.id))) {
      upload.phase = AlbumItemPhase::uploaded;
    } else if (sending) {
      if (pass && pass->failed.contains(item.id)) {
        upload.phase = AlbumItemPhase::failed;
      } else if (pass && pass->current == item.id) {
        upload.phase = AlbumItemPhase::uploading;
        upload.fraction = pass->fraction.value_or(0.0);
      }
    } else {
      // The message is no longer sending and the item is still on the device, so it did not get
      // through.
      upload.phase = AlbumItemPhase::failed;
    }
    state.items.append(upload);
  }
  return state;
}

void OutboxAttachmentUploader::dispose() {
  // Set first, so that uploads woken below stop at their next check instead of starting another
  // file.
  disposed_ = true;
  // Moved out before the loop, because completing an upload may resume its transfer, which itself
  // looks into active_.
  const auto active = std::move(active_);
  active_.clear();
  for (const auto& upload : active) {
    upload->subscription.cancel();
    // Deferred, not cancelled: the message stays queued and can be tried again later.
    upload->complete(Stopped{UploadDeferred{}});
  }
  passes_.clear();
  cancelled_.clear();
  progress_.clear();
  changes_.close();
}

}  // namespace talvio
