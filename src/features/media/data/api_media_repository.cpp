/*
 * Moves media between this device and storage, with the backend handing out the addresses. upload,
 * download and downloadToFile each wrap a job in transfer, which starts it on the first listen,
 * gives it a cancel token and turns its results into stream events. Jobs check run->stopped()
 * after each wait, because the listener may have left or dispose() may have cancelled them
 * meanwhile. Two maps carry state between jobs: urls_ holds signed download addresses, unfinished_
 * holds uploads that can be tried again under the same media id.
 */
#include "features/media/data/api_media_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "core/utils/json/json_errors.h"
#include "features/media/domain/local_attachment.h"
#include "features/media/domain/video_poster_maker.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <type_traits>

namespace talvio {

namespace {

const QString kMediaRepositoryLog = QStringLiteral("talvio.media");

void mediaRepositoryLog(const QString& text) { developerLog(kMediaRepositoryLog, LogLevel::warning, text); }

MediaKindDto mediaWireKindOf(UploadPurpose purpose) {
  switch (purpose) {
    case UploadPurpose::photo:
      return MediaKindDto::image;
    case UploadPurpose::video:
      return MediaKindDto::video;
    case UploadPurpose::file:
      return MediaKindDto::file;
    case UploadPurpose::voice:
      return MediaKindDto::audio;
  }
  return MediaKindDto::file;
}

// An id that can only ever be one path segment: not empty, not "." or "..".
bool isMediaIdSegment(const QString& id) {
  return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

// The body is parsed without exceptions, and one that is not JSON, such as an XML error page,
// becomes null before it reaches ApiError, so that only the status speaks for it.
ApiError storageErrorOf(const StorageOutcome& outcome) {
  nlohmann::json body;
  if (!outcome.body.isEmpty()) {
    body = nlohmann::json::parse(outcome.body.constBegin(), outcome.body.constEnd(), nullptr, false);
    if (body.is_discarded()) body = nullptr;
  }
  ApiError error = ApiError::fromResponse(body, {}, outcome.status, QDateTime::currentDateTimeUtc());
  error.cancelled = outcome.cancelled;
  return error;
}

struct LocalRead {
  bool ok = false;
  QByteArray bytes;
  int error = 0;
};

// Reads a file of this device whole, at most `limit` bytes. On a worker thread.
LocalRead readLocalMedia(const QString& path, qint64 limit) {
  LocalRead read;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    read.error = errno;
    return read;
  }
  // The size is checked before reading so that an oversized file never gets loaded into memory.
  if (file.size() > limit) {
    read.error = EFBIG;
    return read;
  }
  read.bytes = file.readAll();
  read.ok = file.error() == QFileDevice::NoError;
  if (!read.ok) read.error = errno;
  return read;
}

struct LocalCopy {
  int error = 0;
  // The source was read but the target could not be written.
  bool writing = false;
};

// Copies a file of this device to `target`, which appears only once whole.
// On a worker thread.
LocalCopy copyLocalMedia(const QString& source, const QString& target) {
  QFile from(source);
  // errno can be 0 even though the open failed. The fallback codes keep error non-zero on each
  // failing path, which matters because the caller takes 0 for success.
  if (!from.open(QIODevice::ReadOnly)) return LocalCopy{errno != 0 ? errno : ENOENT, false};
  // QSaveFile writes to a temporary file and puts it in place on commit, so each early return
  // below leaves an existing target as it was.
  QSaveFile to(target);
  if (!to.open(QIODevice::WriteOnly)) return LocalCopy{errno != 0 ? errno : EIO, true};
  QByteArray part;
  // An empty read means either the end or an error, which is why from.error() is looked at after
  // the loop. A file of 600 KiB passes in parts of 256, 256 and 88 KiB.
  while (!(part = from.read(256 * 1024)).isEmpty()) {
    if (to.write(part) != part.size()) return LocalCopy{errno != 0 ? errno : EIO, true};
  }
  if (from.error() != QFileDevice::NoError) return LocalCopy{errno != 0 ? errno : EIO, false};
  if (!to.commit()) return LocalCopy{errno != 0 ? errno : EIO, true};
  return {};
}

}  // namespace

// A photo's thumbnail is fetched from the address of the photo itself, so the photo limit applies
// to it; only a video has a separate, smaller poster.
qint64 downloadLimitOf(const Attachment& attachment, MediaVariant variant) {
  if (variant == MediaVariant::thumbnail) {
    return attachment.isVideo() ? ApiMediaRepository::kPosterLimitBytes : kPhotoLimitBytes;
  }
  if (attachment.mimeType.startsWith(QLatin1String("audio/"))) return kVoiceLimitBytes;
  return kFileLimitBytes;
}

// The flags are tested before the status, so that an outcome that was refused, too large or not
// written is not taken for a network failure when it has no status. The difference matters to
// uploadJob, which keeps an upload for another attempt only after a network failure.
AppFailure storageFailureOf(const StorageOutcome& outcome, qint64 limit) {
  if (outcome.tooLarge) return AppFailure::fileTooLarge(limit);
  if (outcome.refused) return AppFailure::unknown(QStringLiteral("storage address refused"));
  if (outcome.writeFailed) return AppFailure::unknown(QStringLiteral("download not written"));
  if (!outcome.status) return AppFailure::network();
  const ApiError error = storageErrorOf(outcome);
  const int status = *outcome.status;
  if (error.isGatewayFailure()) return AppFailure::network();
  if (status == 401 || status == 403) return AppFailure::forbidden();
  if (status == 404) return AppFailure::notFound();
  if (status == 413) return AppFailure::fileTooLarge(limit);
  return AppFailure::unknown(error.toString());
}

// The state shared by a stream's subscription and its running job. open turns false once, either
// when the listener leaves or when the job ends, and nothing is delivered after that. A run
// cancelled by dispose() is stopped but still open, so its listener gets the end of the stream
// without a result.
template <class E>
struct ApiMediaRepository::Run {
  Listener<E> out;
  bool open = true;
  std::optional<CancelToken> token;
  std::uint64_t id = 0;

  // The job stops at the next check once this is true.
  bool stopped() const { return !open || !token || token->isCancelled(); }
  void add(const E& event) {
    if (open) out.onData(event);
  }
  void end() {
    if (!open) return;
    // Cleared before onDone so that a listener that cancels or ends the run from within the
    // callback does not cause a second end.
    open = false;
    out.onDone();
  }
};

// Instances have to be owned by a shared_ptr, since transfer and the coroutines call
// weak_from_this and shared_from_this.
std::shared_ptr<ApiMediaRepository> ApiMediaRepository::create(Inputs inputs) {
  return std::shared_ptr<ApiMediaRepository>(new ApiMediaRepository(std::move(inputs)));
}

ApiMediaRepository::ApiMediaRepository(Inputs inputs)
    : in_(std::move(inputs)), clock_(in_.clock ? *in_.clock : Clock::current()), storage_([this] {
        MediaStorageClient::Options options = in_.storage;
        // The storage client gets the address of this object's own clock, so clock_ has to be
        // built before storage_ and outlive it.
        options.clock = &clock_;
        return options;
      }()) {}

ApiMediaRepository::~ApiMediaRepository() = default;

// After dispose() the token comes back already cancelled and id stays 0, which release() ignores;
// the job then never starts. Otherwise a copy of the token stays in live_ so that dispose() can
// cancel it.
std::optional<CancelToken> ApiMediaRepository::enlist(std::uint64_t& id) {
  CancelToken token;
  if (disposed_) {
    token.cancel();
    return token;
  }
  id = ++nextId_;
  live_.emplace(id, token);
  return token;
}

void ApiMediaRepository::release(std::uint64_t id) {
  if (id != 0) live_.erase(id);
}

void ApiMediaRepository::dispose() {
  disposed_ = true;
  // The map is moved out first because cancelling may run code that calls release(), and that must
  // not erase from the map being walked.
  auto live = std::move(live_);
  live_.clear();
  for (auto& [id, token] : live) token.cancel();
}

// Nothing runs until the stream is listened to, and the job runs once: used is shared by copies of
// the stream, so a second listener only gets the end. The stream holds the repository weakly,
// while a started job holds it strongly until it finishes.
template <class E, class Job>
Stream<E> ApiMediaRepository::transfer(Job job, QString word) {
  std::weak_ptr<ApiMediaRepository> weak = weak_from_this();
  auto used = std::make_shared<bool>(false);
  auto shared = std::make_shared<Job>(std::move(job));
  return Stream<E>([weak, used, shared, word](Listener<E> out) -> Subscription {
    auto run = std::make_shared<Run<E>>();
    run->out = std::move(out);
    auto self = weak.lock();
    if (*used || !self) {
      run->end();
      return {};
    }
    *used = true;
    run->token = self->enlist(run->id);
    // The coroutine takes everything as parameters and captures nothing: parameters live in the
    // coroutine's frame, whereas captures would go with the lambda object, which may be destroyed
    // while the coroutine is suspended.
    spawn([](std::shared_ptr<ApiMediaRepository> me, std::shared_ptr<Run<E>> run, std::shared_ptr<Job> job,
             QString word) -> QCoro::Task<> {
      if (!run->stopped()) {
        std::exception_ptr failure;
        try {
          auto working = (*job)(me, run);
          co_await std::move(working);
        } catch (...) {
          failure = std::current_exception();
        }
        // An exception from a job becomes an ordinary failure event that names only its type, so
        // the listener still gets a result and then the end.
        if (failure) {
          const QString type = errorTypeName(failure);
          mediaRepositoryLog(word + QStringLiteral(" stopped: ") + type);
          const AppFailure unknown = AppFailure::unknown(word + QStringLiteral(": ") + type);
          if constexpr (std::is_same_v<E, UploadProgress>) {
            run->add(UploadFailed{unknown});
          } else {
            run->add(DownloadFailed{unknown});
          }
        }
      }
      // Reached by stopped runs too. The subscription may already have released the id, and
      // erasing it a second time does nothing.
      me->release(run->id);
      run->end();
    }(self, run, shared, word));
    return Subscription([weak, run] {
      // The run is closed before its token is cancelled, so whatever the cancelling sets off can
      // no longer reach the listener that just left.
      run->open = false;
      if (auto me = weak.lock()) me->release(run->id);
      if (run->token && !run->token->isCancelled()) run->token->cancel();
    });
  });
}

Stream<UploadProgress> ApiMediaRepository::upload(LocalFile file, UploadPurpose purpose, QList<double> waveform) {
  return transfer<UploadProgress>(
      [file, purpose, waveform](std::shared_ptr<ApiMediaRepository> self, std::shared_ptr<Run<UploadProgress>> run) {
        return self->uploadJob(run, file, purpose, waveform);
      },
      QStringLiteral("upload"));
}

Stream<DownloadProgress> ApiMediaRepository::download(Attachment attachment, MediaVariant variant) {
  return transfer<DownloadProgress>(
      [attachment, variant](std::shared_ptr<ApiMediaRepository> self, std::shared_ptr<Run<DownloadProgress>> run) {
        return self->downloadJob(run, attachment, variant, std::nullopt);
      },
      QStringLiteral("download"));
}

Stream<DownloadProgress> ApiMediaRepository::downloadToFile(Attachment attachment, QString path) {
  return transfer<DownloadProgress>(
      [attachment, path](std::shared_ptr<ApiMediaRepository> self, std::shared_ptr<Run<DownloadProgress>> run) {
        return self->downloadJob(run, attachment, MediaVariant::original, path);
      },
      QStringLiteral("download"));
}

// Checks the file, gets an upload target (a kept one or a new one from the backend), sends the
// file and, for a video, the poster after it. A run that is not stopped ends with either one
// UploadFailed or one UploadDone.
QCoro::Task<> ApiMediaRepository::uploadJob(std::shared_ptr<Run<UploadProgress>> run, LocalFile file,
                                            UploadPurpose purpose, QList<double> waveform) {
  const qint64 limit = maxBytesOf(purpose);
  if (file.sizeBytes > limit) {
    run->add(UploadFailed{AppFailure::fileTooLarge(limit)});
    co_return;
  }
  const MediaKindDto kind = mediaWireKindOf(purpose);
  if (purpose == UploadPurpose::video && (!file.width || !file.height || !file.duration)) {
    mediaRepositoryLog(QStringLiteral("a video without its size or length was not uploaded"));
    run->add(UploadFailed{AppFailure::validation(QStringLiteral("video"), QStringLiteral("unreadable"))});
    co_return;
  }
  // The declared size is what storage is told: the file must still be that size.
  const QFileInfo info(file.path);
  if (!info.isFile() || info.size() != file.sizeBytes) {
    mediaRepositoryLog(QStringLiteral("a file to upload changed or went"));
    run->add(UploadFailed{AppFailure::validation(QStringLiteral("file"), QStringLiteral("unreadable"))});
    co_return;
  }

  // An earlier attempt's media id and addresses, while they hold; once only:
  // refused addresses are forgotten and a new upload is asked for.
  std::optional<UnfinishedUpload> earlier = unfinishedOf(file, purpose);
  for (;;) {
    const bool again = earlier.has_value();
    // A kept poster is sent again as it was and not made anew, because its exact size was declared
    // to the backend when the addresses were asked for.
    std::optional<QByteArray> poster = again ? earlier->poster : std::nullopt;
    CreateMediaResponseDto answer;
    if (again) {
      answer = earlier->answer;
    } else {
      if (purpose == UploadPurpose::video) {
        if (in_.posters) {
          auto making = in_.posters->posterOf(file.path, file.height, file.width);
          poster = co_await std::move(making);
          if (run->stopped()) co_return;
        }
        if (poster && poster->size() > kPosterLimitBytes) {
          mediaRepositoryLog(QStringLiteral("a video poster over 1 MB was not uploaded"));
          run->add(UploadFailed{AppFailure::validation(QStringLiteral("poster"), QStringLiteral("too_large"))});
          co_return;
        }
        // A video is not sent without a poster, so a repository without a poster maker fails here
        // as well. Past this point a video has a poster, which the dereference in the poster step
        // relies on.
        if (!poster) {
          run->add(UploadFailed{AppFailure::validation(QStringLiteral("poster"), QStringLiteral("missing"))});
          co_return;
        }
      }
      PostOptions options;
      options.body = nlohmann::json(
          createMediaDtoFor(file, kind, poster ? std::optional<qint64>(poster->size()) : std::nullopt, waveform)
              .toJson());
      options.transfer.cancel = run->token;
      auto read = [](const ApiResponse& response) {
        if (!response.body().is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
        return CreateMediaResponseDto::fromJson(Json(response.body()));
      };
      auto creating = in_.api->post(QStringLiteral("/api/v1/mobile/media"), std::move(read), std::move(options));
      const Result<CreateMediaResponseDto> created = co_await std::move(creating);
      if (run->stopped()) co_return;
      if (const Err* err = created.err()) {
        run->add(UploadFailed{err->failure});
        co_return;
      }
      answer = created.ok()->value;
    }
    const std::optional<StringMap> headers = storageHeadersToSend(answer.headers);
    const QUrl target(answer.uploadUrl, QUrl::StrictMode);
    if (!headers || !isAllowedStorageAddress(target, in_.storage.rule)) {
      // An unusable target is dropped from the kept uploads; otherwise each new attempt would pick
      // it up and fail the same way until it expired.
      unfinished_.remove(file.path);
      mediaRepositoryLog(QStringLiteral("the media answer named an upload that cannot be sent"));
      run->add(UploadFailed{AppFailure::unknown(QStringLiteral("unusable upload target"))});
      co_return;
    }
    // Kept before the first byte is sent, so that a transfer broken off by the network can be
    // repeated under the same media id.
    if (!again) keepUnfinished(file, purpose, answer, poster);

    const qint64 size = file.sizeBytes;
    run->add(UploadInProgress{0, size});
    const QByteArray method = answer.method.isEmpty() ? QByteArray("PUT") : answer.method.toUpper().toLatin1();
    // The progress callback holds the run weakly and so does not prolong its life. Its count is
    // clamped to the file: with a size of 1000, a report of 1040 is passed on as 1000.
    std::weak_ptr<Run<UploadProgress>> weakRun = run;
    auto sending = storage_.upload(
        method, target, *headers, file.path, size,
        [weakRun, size](qint64 sent, qint64) {
          if (auto r = weakRun.lock()) r->add(UploadInProgress{std::clamp<qint64>(sent, 0, size), size});
        },
        run->token);
    const StorageOutcome sent = co_await std::move(sending);
    // A cancelled run leaves its unfinished_ entry in place, so a later upload of the same file
    // can take it up again. A failure that coincides with the cancelling is only logged.
    if (run->stopped()) {
      if (!sent.succeeded() && !sent.cancelled) {
        mediaRepositoryLog(QStringLiteral("a transfer failed: ") + storageErrorOf(sent).toString());
      }
      co_return;
    }
    if (!sent.succeeded()) {
      mediaRepositoryLog(QStringLiteral("a transfer failed: ") + storageErrorOf(sent).toString());
      const AppFailure failure = storageFailureOf(sent, limit);
      // With kept addresses a 403 leads to a second pass where again is false; another 403 there
      // fails the test and is reported, so the loop runs twice at most.
      if (again && (failure.is<AppFailureForbidden>() || failure.is<AppFailureNotFound>())) {
        // The kept addresses no longer hold: ask for new ones.
        unfinished_.remove(file.path);
        earlier.reset();
        continue;
      }
      // Kept for the next attempt only when the link failed; a refusal is final.
      if (!failure.is<AppFailureNetwork>()) unfinished_.remove(file.path);
      run->add(UploadFailed{failure});
      co_return;
    }

    if (purpose == UploadPurpose::video) {
      // Without a poster address the video itself is already stored, so the upload still counts as
      // done.
      if (!answer.poster) {
        mediaRepositoryLog(QStringLiteral("the media answer for a video had no poster upload"));
      } else {
        const std::optional<StringMap> posterHeaders = storageHeadersToSend(answer.poster->headers);
        const QUrl posterTarget(answer.poster->uploadUrl, QUrl::StrictMode);
        if (!posterHeaders || !isAllowedStorageAddress(posterTarget, in_.storage.rule)) {
          unfinished_.remove(file.path);
          mediaRepositoryLog(QStringLiteral("the media answer named a poster upload that cannot be sent"));
          run->add(UploadFailed{AppFailure::unknown(QStringLiteral("unusable poster target"))});
          co_return;
        }
        const QByteArray posterMethod =
            answer.poster->method.isEmpty() ? QByteArray("PUT") : answer.poster->method.toUpper().toLatin1();
        auto posting = storage_.uploadBytes(posterMethod, posterTarget, *posterHeaders, *poster, run->token);
        const StorageOutcome posted = co_await std::move(posting);
        if (run->stopped()) co_return;
        if (!posted.succeeded()) {
          mediaRepositoryLog(QStringLiteral("a transfer failed: ") + storageErrorOf(posted).toString());
          const AppFailure failure = storageFailureOf(posted, kPosterLimitBytes);
          // After a network failure the entry stays, and the next attempt sends the file again
          // before the poster, under the same media id.
          if (!failure.is<AppFailureNetwork>()) unfinished_.remove(file.path);
          run->add(UploadFailed{failure});
          co_return;
        }
      }
    }
    // Forgotten on success, so that sending the same file again asks for a media id of its own.
    unfinished_.remove(file.path);
    run->add(UploadDone{attachmentFromUpload(answer, file)});
    co_return;
  }
}

// An entry is reused only for the same path, purpose, size and modification time, so a file edited
// in between without changing its length still starts afresh. An entry that fails these tests or
// is about to expire is removed here.
std::optional<ApiMediaRepository::UnfinishedUpload> ApiMediaRepository::unfinishedOf(const LocalFile& file,
                                                                                     UploadPurpose purpose) {
  const auto found = unfinished_.constFind(file.path);
  if (found == unfinished_.constEnd()) return std::nullopt;
  const UnfinishedUpload kept = *found;
  const QFileInfo info(file.path);
  const bool sameFile = kept.purpose == purpose && kept.size == file.sizeBytes && info.lastModified() == kept.modified;
  // Addresses are used until a minute before they expire, as signed downloads are.
  const bool holds =
      !kept.answer.expiresAt || clock_.now() < kept.answer.expiresAt->addSecs(-kUrlMargin.count());
  if (!sameFile || !holds) {
    unfinished_.remove(file.path);
    return std::nullopt;
  }
  return kept;
}

void ApiMediaRepository::keepUnfinished(const LocalFile& file, UploadPurpose purpose,
                                        const CreateMediaResponseDto& answer, const std::optional<QByteArray>& poster) {
  static constexpr int kMostUnfinishedUploads = 64;
  unfinished_.insert(file.path,
                     UnfinishedUpload{answer, purpose, file.sizeBytes, QFileInfo(file.path).lastModified(), poster,
                                      ++useCounter_});
  // The entry just added carries the highest made value, so it is never the one evicted: the 65th
  // upload pushes out the oldest. useCounter_ is shared with the address cache, which does no harm
  // because only the order of the values counts.
  while (unfinished_.size() > kMostUnfinishedUploads) {
    auto oldest = std::min_element(unfinished_.begin(), unfinished_.end(),
                                   [](const UnfinishedUpload& a, const UnfinishedUpload& b) { return a.made < b.made; });
    unfinished_.erase(oldest);
  }
}

// Serves an attachment that is still on this device from its local file, and anything else from
// storage through a signed address. With a path the bytes go to that file and DownloadDone carries
// none; without one they come back in the event.
QCoro::Task<> ApiMediaRepository::downloadJob(std::shared_ptr<Run<DownloadProgress>> run, Attachment attachment,
                                              MediaVariant variant, std::optional<QString> path) {
  const qint64 limit = downloadLimitOf(attachment, variant);
  if (AttachmentOnDevice::isOnDevice(attachment)) {
    const std::optional<QString> local = AttachmentOnDevice::localPath(attachment);
    if (!local) {
      mediaRepositoryLog(QStringLiteral("a local file could not be read: null"));
      run->add(DownloadFailed{AppFailure::notFound()});
      co_return;
    }
    if (path) {
      // Runs on a worker thread with its own copies of both paths, so that disk work does not
      // block the caller's thread.
      auto copying = QtConcurrent::run([from = *local, to = *path] { return copyLocalMedia(from, to); });
      const LocalCopy copied = co_await copying;
      if (run->stopped()) co_return;
      // writing has to be tested first: a failed write also sets error, and would otherwise be
      // reported as a missing source.
      if (copied.writing) {
        mediaRepositoryLog(QStringLiteral("a download could not be written: ") + QString::number(copied.error));
        run->add(DownloadFailed{AppFailure::unknown(QStringLiteral("download not written"))});
        co_return;
      }
      if (copied.error != 0) {
        mediaRepositoryLog(QStringLiteral("a local file could not be read: ") + QString::number(copied.error));
        run->add(DownloadFailed{AppFailure::notFound()});
        co_return;
      }
      run->add(DownloadDone{});
      co_return;
    }
    auto reading = QtConcurrent::run([from = *local, limit] { return readLocalMedia(from, limit); });
    const LocalRead read = co_await reading;
    if (run->stopped()) co_return;
    if (!read.ok) {
      mediaRepositoryLog(QStringLiteral("a local file could not be read: ") + QString::number(read.error));
      run->add(DownloadFailed{AppFailure::notFound()});
      co_return;
    }
    run->add(DownloadDone{read.bytes});
    co_return;
  }

  // A cached address may be refused before its stated expiry. The first 401 or 403 sets renewed
  // and asks the backend for a new address; a second one falls through and is reported as
  // forbidden.
  bool renewed = false;
  for (;;) {
    auto signing = signedUrlOf(attachment.id, renewed);
    const Result<SignedMediaUrl> signedUrl = co_await std::move(signing);
    if (run->stopped()) co_return;
    if (const Err* err = signedUrl.err()) {
      run->add(DownloadFailed{err->failure});
      co_return;
    }
    QUrl source = signedUrl.ok()->value.url;
    if (variant == MediaVariant::thumbnail && attachment.isVideo()) {
      // A video without a poster keeps its placeholder: never the whole video
      // for a thumbnail.
      if (!signedUrl.ok()->value.posterUrl) {
        run->add(DownloadFailed{AppFailure::notFound()});
        co_return;
      }
      source = *signedUrl.ok()->value.posterUrl;
    }
    run->add(DownloadInProgress{0, std::nullopt});
    std::weak_ptr<Run<DownloadProgress>> weakRun = run;
    auto progress = [weakRun](qint64 received, qint64 total) {
      if (auto r = weakRun.lock()) {
        // A total of 0 or -1, which Qt uses for an unknown length, is passed on as none, so
        // listeners never divide by it.
        r->add(DownloadInProgress{received, total >= 1 ? std::optional<qint64>(total) : std::nullopt});
      }
    };
    auto fetching = path ? storage_.downloadToFile(source, *path, limit, progress, run->token)
                         : storage_.download(source, limit, progress, run->token);
    const StorageOutcome fetched = co_await std::move(fetching);
    if (run->stopped()) co_return;
    if (fetched.succeeded()) {
      run->add(DownloadDone{path ? QByteArray() : fetched.body});
      co_return;
    }
    if (fetched.status && (*fetched.status == 401 || *fetched.status == 403) && !renewed) {
      // Asking with renewed set skips the cache for this job, but the refused address has to go as
      // well, or other downloads would pick it up while the new one is on its way.
      urls_.remove(attachment.id);
      renewed = true;
      continue;
    }
    if (fetched.tooLarge) {
      mediaRepositoryLog(QStringLiteral("a download was larger than allowed"));
    } else {
      mediaRepositoryLog(QStringLiteral("a download failed: ") + storageErrorOf(fetched).toString());
    }
    run->add(DownloadFailed{storageFailureOf(fetched, limit)});
    co_return;
  }
}

// With the margin of a minute, an address that expires at 12:00:00 is used until just before
// 11:59:00, which leaves a request time to start. An address without an expiry stays fresh until
// it is evicted or forgotten.
bool ApiMediaRepository::isFresh(const SignedMediaUrl& url) const {
  if (!url.expiresAt) return true;
  return clock_.now() < url.expiresAt->addSecs(-kUrlMargin.count());
}

void ApiMediaRepository::remember(const QString& mediaId, SignedMediaUrl url) {
  // Expired entries go whenever one comes in, and the least recently used
  // beyond the bound.
  for (auto it = urls_.begin(); it != urls_.end();) {
    it = isFresh(it->url) ? std::next(it) : urls_.erase(it);
  }
  urls_.insert(mediaId, CachedUrl{std::move(url), ++useCounter_});
  // The bound is at least 1, so even with maxCachedUrls at 0 the address just added survives; it
  // has the highest used value and is evicted last.
  while (urls_.size() > std::max(1, in_.maxCachedUrls)) {
    auto oldest = std::min_element(urls_.begin(), urls_.end(),
                                   [](const CachedUrl& a, const CachedUrl& b) { return a.used < b.used; });
    urls_.erase(oldest);
  }
}

// Answers from the cache unless fresh is set, and otherwise asks the backend and caches only a
// usable answer. Calls that overlap for one id each send their own request, and the later answer
// replaces the earlier in the cache.
QCoro::Task<Result<SignedMediaUrl>> ApiMediaRepository::signedUrlOf(QString mediaId, bool fresh) {
  if (!fresh) {
    const auto cached = urls_.find(mediaId);
    if (cached != urls_.end()) {
      if (isFresh(cached->url)) {
        cached->used = ++useCounter_;
        co_return Ok{cached->url};
      }
      urls_.erase(cached);
    }
  }
  if (!isMediaIdSegment(mediaId)) co_return Err{AppFailure::notFound()};
  // Keeps the repository alive across the wait below, since the coroutine itself holds only a
  // plain this and goes on to write to urls_ afterwards.
  auto self = shared_from_this();
  auto read = [](const ApiResponse& response) {
    if (!response.body().is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
    return MediaUrlResponseDto::fromJson(Json(response.body()));
  };
  auto asking = in_.api->get(apiPath({QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"),
                                      QStringLiteral("media"), mediaId, QStringLiteral("url")}),
                             std::move(read));
  const Result<MediaUrlResponseDto> answer = co_await std::move(asking);
  if (const Err* err = answer.err()) co_return *err;
  const std::optional<SignedMediaUrl> signedUrl = signedUrlFromDto(answer.ok()->value);
  if (!signedUrl) co_return Err{AppFailure::unknown(QStringLiteral("no media url"))};
  remember(mediaId, *signedUrl);
  co_return Ok{*signedUrl};
}

// Gives an address and transfers nothing: a file URL for an attachment on this device, otherwise
// the signed address of the original, never that of the poster.
QCoro::Task<Result<QUrl>> ApiMediaRepository::resolveDownload(Attachment attachment) {
  if (AttachmentOnDevice::isOnDevice(attachment)) {
    const auto path = AttachmentOnDevice::localPath(attachment);
    if (!path) co_return Err{AppFailure::notFound()};
    co_return Ok{QUrl::fromLocalFile(*path)};
  }
  auto self = shared_from_this();
  auto signing = signedUrlOf(attachment.id, false);
  const Result<SignedMediaUrl> signedUrl = co_await std::move(signing);
  if (const Err* err = signedUrl.err()) co_return *err;
  co_return Ok{signedUrl.ok()->value.url};
}

// Removes only cached download addresses, so the next use of these ids asks the backend again;
// unfinished uploads are not touched.
void ApiMediaRepository::forgetUrls(const QSet<QString>& mediaIds) {
  for (const QString& id : mediaIds) urls_.remove(id);
}

}  // namespace talvio
