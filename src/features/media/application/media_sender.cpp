/*
 * Stages local files and queues them as outgoing messages. Each message first gets a client id,
 * its files are staged under that id, and the staged copy, not the picked file, becomes the
 * attachment handed to the message repository. When stage returns none for a photo or video, send
 * tries it again as a plain file, while sendAlbum puts it aside for a closing call of send. An id
 * that ends up without a message has its staging released, and refusals are gathered in the report
 * without stopping the remaining files.
 */
#include "features/media/application/media_sender.h"

#include "core/domain/client_message_id.h"
#include "core/network/backend_capabilities.h"
#include "features/media/application/media_providers.h"
#include "features/media/application/media_tool_providers.h"
#include "features/media/data/picked_copies.h"
#include "features/media/domain/image_compressor.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/media_staging.h"
#include "features/media/domain/video_probe.h"
#include "features/messages/application/message_providers.h"
#include "features/messages/domain/message_repository.h"
#include "features/messages/domain/outgoing_message.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QImageReader>
#include <QSize>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace talvio {

namespace {

// The name without its last extension.
QString senderStem(const QString& name) {
  // A name such as ".jpg", whose only dot comes first, is kept whole; "a.b.png" gives "a.b".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

// The size to tell of a file refused after staging: the staged size, unless
// the file was copied (not compressed), where the copy stops one byte past the
// limit and the picked size says more.
qint64 tooLargeSize(const LocalFile& picked, const LocalFile& staged, MediaKind kind) {
  const bool compressed = kind == MediaKind::photo && picked.mimeType != QLatin1String("image/gif");
  return compressed ? staged.sizeBytes : std::max(picked.sizeBytes, staged.sizeBytes);
}

// Items of one album are staged under the same client id, so the slot keeps equal names apart:
// slot 2 and "a.jpg" give "2_a.jpg".
QString slotted(std::optional<int> slot, const QString& name) {
  return slot ? QString::number(*slot) + QLatin1Char('_') + name : name;
}

}  // namespace

QString baseNameOf(const QString& name) {
  // A missing separator gives -1, so max picks the later of the two kinds, and the name is
  // returned whole when neither occurs.
  const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  return slash >= 0 ? name.mid(slash + 1) : name;
}

MediaSender::MediaSender(Inputs inputs) : in_(std::move(inputs)) {}

QString MediaSender::newClientId() const {
  return in_.newClientId ? in_.newClientId() : ClientMessageId::generate().value();
}

std::optional<QString> MediaSender::captionOf(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Must run only when no further staging attempt will read the picked path.
void MediaSender::forgetPickedCopy(const LocalFile& file) const {
  if (!file.path.isEmpty()) deletePickedCopy(file.path, in_.temporaryDirectory);
}

// Returns the staged copy, or none when the file cannot go as this kind. The parameters are taken
// by value because the coroutine still uses them after it suspends, when a caller's temporaries
// may be gone. The slot prefix serves the staged path only; fileName is set back to the unprefixed
// name before returning.
QCoro::Task<std::optional<LocalFile>> MediaSender::stage(QString clientId, LocalFile file, MediaKind kind,
                                                        std::optional<int> slot) {
  if (file.path.isEmpty()) co_return std::nullopt;
  if (kind == MediaKind::photo && file.mimeType != QLatin1String("image/gif")) {
    if (!in_.compressor) co_return std::nullopt;
    const bool png = file.mimeType == QLatin1String("image/png");
    // PNG keeps its extension and every other photo type gets .jpg, so "trip.webp" is staged as
    // "trip.jpg".
    const QString stagedName = senderStem(file.fileName) + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    auto locating = in_.staging->pathFor(clientId, slotted(slot, stagedName));
    const QString target = co_await std::move(locating);
    auto compressing = in_.compressor->compress(file, target);
    const Result<LocalFile> compressed = co_await std::move(compressing);
    if (!compressed.ok()) co_return std::nullopt;
    LocalFile staged = compressed.ok()->value;
    if (slot) staged.fileName = stagedName;
    co_return staged;
  }
  // Files, GIFs and videos are copied as they are; a copy stops one byte past
  // the limit, which is enough to refuse it.
  LocalFile named = file.withFileName(slotted(slot, file.fileName));
  auto copying = in_.staging->copyIn(clientId, named, maxBytesOf(kind));
  const Result<LocalFile> copied = co_await std::move(copying);
  if (!copied.ok()) co_return std::nullopt;
  LocalFile staged = copied.ok()->value;
  if (slot) staged.fileName = file.fileName;
  if (kind == MediaKind::photo) {
    // An animated GIF goes as it is, with the size its header gives, so the
    // bubble has its proportions before the picture arrives.
    auto measuring = QtConcurrent::run([path = staged.path] {
      QImageReader reader(path, "gif");
      // With detection off only the GIF reader is tried. A file of another format then yields an
      // invalid size and goes on without one; this step does not refuse it.
      reader.setAutoDetectImageFormat(false);
      return reader.canRead() ? reader.size() : QSize();
    });
    const QSize size = co_await measuring;
    if (size.isValid() && !size.isEmpty()) {
      staged.width = size.width();
      staged.height = size.height();
    }
  }
  if (kind == MediaKind::video) {
    std::optional<VideoInfo> info;
    if (in_.probe) {
      auto probing = in_.probe->probe(staged.path);
      info = co_await std::move(probing);
    }
    if (info) {
      // Each value is taken only when the probe has it, so a partial answer does not wipe what the
      // staged file already carries.
      if (info->width) staged.width = info->width;
      if (info->height) staged.height = info->height;
      if (info->duration) staged.duration = info->duration;
    }
    // A video whose size or length nobody can tell would be refused by every
    // upload: it goes as a file instead.
    if (!staged.width || !staged.height || !staged.duration) co_return std::nullopt;
  }
  co_return staged;
}

QCoro::Task<MediaSendReport> MediaSender::send(QString chatId, QList<LocalFile> files, bool asFiles,
                                               std::optional<QString> replyTo, std::optional<QString> caption) {
  MediaSendReport report;
  std::optional<QString> pendingReply = replyTo;
  std::optional<QString> pendingCaption = captionOf(caption);
  for (LocalFile picked : files) {
    // Reduced before staging, because the name becomes part of what is passed to the staging area
    // and should carry no folders.
    picked.fileName = baseNameOf(picked.fileName);
    MediaKind kind = mediaKindOf(picked.mimeType, asFiles);
    // Photos are let through here because compression may bring them under the limit; they are
    // measured after staging. Other kinds are copied unchanged, so the picked size can refuse them
    // before an id is made or anything is copied.
    if (kind != MediaKind::photo && picked.sizeBytes > maxBytesOf(kind)) {
      report.tooLarge.append(picked);
      continue;
    }
    const QString clientId = newClientId();
    auto staging = stage(clientId, picked, kind, std::nullopt);
    std::optional<LocalFile> staged = co_await std::move(staging);
    if (!staged && kind != MediaKind::file) {
      // A photo that cannot be compressed, or a video that cannot be read,
      // goes as the file it is.
      kind = MediaKind::file;
      auto again = stage(clientId, picked, kind, std::nullopt);
      staged = co_await std::move(again);
    }
    // Both attempts are over by now, so the picked copy is no longer needed, whether staging
    // worked or not.
    forgetPickedCopy(picked);
    if (!staged) {
      auto releasing = in_.staging->release(clientId);
      co_await std::move(releasing);
      report.unreadableCount += 1;
      continue;
    }
    if (staged->sizeBytes > maxBytesOf(kind)) {
      report.tooLarge.append(picked.withSizeBytes(tooLargeSize(picked, *staged, kind)));
      auto releasing = in_.staging->release(clientId);
      co_await std::move(releasing);
      continue;
    }
    const Attachment attachment = localAttachment(clientId, *staged);
    // Goes by messages queued, not by the loop's position: if the first of three files is refused,
    // the second carries the caption and the reply target.
    const std::optional<QString> captionNow = report.sentCount == 0 ? pendingCaption : std::nullopt;
    std::optional<MessageContent> content;
    switch (kind) {
      case MediaKind::photo:
        content = ImageContent{attachment, captionNow};
        break;
      case MediaKind::video:
        content = VideoContent{attachment, captionNow};
        break;
      case MediaKind::file:
        content = FileContent{attachment, captionNow};
        break;
    }
    OutgoingMessage message{chatId, clientId, *content, report.sentCount == 0 ? pendingReply : std::nullopt, {}};
    in_.messages->send(message);
    report.clientIds.append(clientId);
    report.sentCount += 1;
  }
  co_return report;
}

// Works in three stages: plain files are set apart, photos and videos are grouped and sent in
// slices, and the files, joined by media that could not be staged, follow through send. The
// caption and reply target pass along these stages until one message takes them.
QCoro::Task<MediaSendReport> MediaSender::sendAlbum(QString chatId, QList<std::pair<int, LocalFile>> items,
                                                    std::optional<QString> caption, std::optional<QString> replyTo) {
  QList<std::pair<int, LocalFile>> fileItems;
  QList<std::pair<int, LocalFile>> media;
  for (auto [position, file] : items) {
    file.fileName = baseNameOf(file.fileName);
    if (mediaKindOf(file.mimeType) == MediaKind::file) {
      fileItems.append({position, file});
    } else {
      media.append({position, file});
    }
  }
  QList<QList<std::pair<int, LocalFile>>> groups;
  if (!media.isEmpty()) {
    if (in_.mixedAlbums) {
      groups.append(media);
    } else {
      // The first item's kind leads. A selection of photo, video, photo gives an album with both
      // photos and then one with the video; order within a kind is kept.
      const MediaKind first = mediaKindOf(media.front().second.mimeType);
      QList<std::pair<int, LocalFile>> same;
      QList<std::pair<int, LocalFile>> other;
      for (const auto& item : media) (mediaKindOf(item.second.mimeType) == first ? same : other).append(item);
      groups.append(same);
      if (!other.isEmpty()) groups.append(other);
    }
  }
  std::optional<QString> pendingCaption = captionOf(caption);
  std::optional<QString> pendingReply = replyTo;
  MediaSendReport report;
  for (const auto& group : groups) {
    // A group of 23 items gives slices of 10, 10 and 3, each with its own client id; mid stops at
    // the end of the list.
    for (qsizetype start = 0; start < group.size(); start += kAlbumSlice) {
      const auto slice = group.mid(start, kAlbumSlice);
      const QString clientId = newClientId();
      QList<Attachment> attachments;
      for (int k = 0; k < slice.size(); ++k) {
        const auto& [position, file] = slice[k];
        const MediaKind kind = mediaKindOf(file.mimeType);
        // Videos are not compressed, so a picked size over the limit settles the matter without
        // copying.
        if (kind == MediaKind::video && file.sizeBytes > kVideoLimitBytes) {
          report.tooLarge.append(file);
          continue;
        }
        // k is the place within the slice and does not close up after a skipped item: if the
        // second of three drops out, the others keep slots 0 and 2, so their staged names stay
        // distinct.
        auto staging = stage(clientId, file, kind, k);
        const std::optional<LocalFile> staged = co_await std::move(staging);
        if (!staged) {
          // Photos that cannot be compressed and videos that cannot be read
          // follow as files.
          fileItems.append({position, file});
          continue;
        }
        if (staged->sizeBytes > maxBytesOf(kind)) {
          report.tooLarge.append(file.withSizeBytes(tooLargeSize(file, *staged, kind)));
          continue;
        }
        attachments.append(localAttachment(clientId, *staged, k));
      }
      const std::optional<MessageContent> content = albumContentOf(attachments, pendingCaption);
      // When no album content comes out of the slice, its staging is released, and the caption and
      // reply target stay pending for the next message.
      if (!content) {
        auto releasing = in_.staging->release(clientId);
        co_await std::move(releasing);
        continue;
      }
      in_.messages->send(OutgoingMessage{chatId, clientId, *content, pendingReply, {}});
      report.clientIds.append(clientId);
      report.sentCount += 1;
      // Cleared only once a message is queued, so a single message carries them; if no album goes
      // out, they reach the call of send below.
      pendingReply.reset();
      pendingCaption.reset();
    }
  }
  if (!fileItems.isEmpty()) {
    // Media put aside while staging stand after the plain files. Files at positions 1 and 4 with a
    // failed photo from 2 are listed as 1, 4, 2 and go out as 1, 2, 4.
    std::stable_sort(fileItems.begin(), fileItems.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<LocalFile> files;
    for (const auto& [position, file] : fileItems) files.append(file);
    // Passing true for asFiles sends these as files, so a photo that failed above is not put
    // through compression again.
    auto sending = send(chatId, files, true, pendingReply, pendingCaption);
    const MediaSendReport rest = co_await std::move(sending);
    report = report.merged(rest);
  }
  // Left until the end because an item put aside above is staged a second time from its picked
  // path; deleting it within the loop would make that attempt fail.
  for (const auto& item : items) forgetPickedCopy(item.second);
  co_return report;
}

QCoro::Task<Result<QString>> MediaSender::sendVoice(QString chatId, LocalFile recording,
                                                    std::chrono::microseconds duration,
                                                    std::optional<QString> replyTo, QList<double> waveform) {
  // An early refusal by the recorded size, before an id exists, so there is nothing to release.
  if (recording.sizeBytes > kVoiceLimitBytes) co_return Err{AppFailure::fileTooLarge(kVoiceLimitBytes)};
  const QString clientId = newClientId();
  auto copying = in_.staging->copyIn(clientId, recording, kVoiceLimitBytes);
  const Result<LocalFile> copied = co_await std::move(copying);
  if (const Err* err = copied.err()) {
    auto releasing = in_.staging->release(clientId);
    co_await std::move(releasing);
    co_return *err;
  }
  // Measured again on the copy: when the recording's stated size was too low, the copy, which
  // stops one byte past the limit, still shows it is too large.
  if (copied.ok()->value.sizeBytes > kVoiceLimitBytes) {
    auto releasing = in_.staging->release(clientId);
    co_await std::move(releasing);
    co_return Err{AppFailure::fileTooLarge(kVoiceLimitBytes)};
  }
  // The duration comes from the caller and goes into both the attachment and the voice content, so
  // the two agree.
  const Attachment attachment = localAttachment(clientId, copied.ok()->value.withDuration(duration));
  in_.messages->send(OutgoingMessage{chatId, clientId, VoiceContent{attachment, duration, waveform}, replyTo, {}});
  co_return Ok{clientId};
}

// No file is involved, so nothing is staged or awaited, and the id can be returned directly.
QString MediaSender::sendLocation(QString chatId, LocationFound location, std::optional<QString> replyTo) {
  const QString clientId = newClientId();
  in_.messages->send(OutgoingMessage{
      chatId, clientId, LocationContent{location.latitude, location.longitude, location.accuracyMeters}, replyTo, {}});
  return clientId;
}

const Provider<std::shared_ptr<MediaSender>> mediaSenderProvider{
    QStringLiteral("mediaSenderProvider"), [](Ref& ref) {
      MediaSender::Inputs inputs;
      inputs.messages = ref.watch(messageRepositoryProvider);
      inputs.staging = ref.watch(mediaStagingProvider);
      inputs.compressor = ref.watch(imageCompressorProvider);
      inputs.probe = ref.watch(videoProbeProvider);
      // The flag is copied into the sender, so a change of capabilities takes effect through the
      // rebuild that watch brings. newClientId and temporaryDirectory keep their defaults here.
      inputs.mixedAlbums = ref.watch(backendCapabilitiesProvider).mixedAlbums;
      return std::make_shared<MediaSender>(std::move(inputs));
    }};

}  // namespace talvio
