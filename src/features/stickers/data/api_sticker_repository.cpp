/*
 * Polls sticker packs and recent stickers over the REST API and serves sticker images by URI.
 * Reading a list also stores the signed address of its stickers in signed_, which a later image
 * request uses, so the lists feed the image path. An image request tries the memory cache, then a
 * load already running for the same sticker, then a download that can read the set again for a new
 * address. create() must build the object, because the callbacks started there hold weak pointers
 * to it. After dispose(), new watchers are closed at once and loaded images are no longer cached.
 */
#include "features/stickers/data/api_sticker_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "core/utils/json/json_errors.h"
#include "core/network/bounded_parallel.h"
#include "shared/realtime/realtime_feed.h"
#include "core/network/shared_load.h"
#include "features/stickers/data/sticker_image_client.h"
#include "features/messages/domain/sticker_image_uri.h"

#include <QSet>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

const QString kStickerRepositoryLog = QStringLiteral("talvio.stickers");

}  // namespace

QString StickerApiPaths::set(const QString& setId) {
  return apiPath({"api", "v1", "mobile", "sticker-sets", setId});
}

QString StickerApiPaths::mySet(const QString& setId) {
  return apiPath({"api", "v1", "mobile", "me", "sticker-sets", setId});
}

// The bound is inclusive: with an expiry of 12:00:00 an address is still usable at 11:59:29 and
// expired at 11:59:30.
bool SignedStickerUrl::expiredAt(const QDateTime& now) const {
  if (!expiresAt) return false;
  return now.toUTC() >= expiresAt->toUTC().addSecs(-30);
}

std::shared_ptr<ApiStickerRepository> ApiStickerRepository::create(Inputs inputs) {
  auto repository = std::shared_ptr<ApiStickerRepository>(new ApiStickerRepository(std::move(inputs)));
  // weak_from_this() gives an empty pointer until a shared_ptr owns the object, so start() cannot
  // run inside the constructor.
  repository->start();
  return repository;
}

// The later members read in_, not the moved-from inputs, so in_ must stay declared before them in
// the class.
ApiStickerRepository::ApiStickerRepository(Inputs inputs)
    : in_(std::move(inputs)),
      clock_(in_.clock ? *in_.clock : Clock::current()),
      images_(std::make_unique<StickerImageClient>(in_.storageRule, in_.maxImageBytes)),
      cache_(in_.maxImages, in_.maxCachedBytes) {}

// Also runs after dispose(), so the poller can be disposed twice. The null check covers
// destruction before start() has made the poller.
ApiStickerRepository::~ApiStickerRepository() {
  realtime_.cancel();
  if (packs_) packs_->dispose();
}

void ApiStickerRepository::start() {
  std::weak_ptr<ApiStickerRepository> weak = weak_from_this();
  PollerOptions options;
  options.socket = in_.socket;
  options.clock = in_.clock;
  // This object owns the poller, so the fetch callback holds it weakly; a shared pointer would
  // form a cycle and keep the repository alive for good.
  packs_ = std::make_unique<Poller<QList<StickerPack>>>(
      in_.monitor, QStringLiteral("stickers"),
      [weak]() -> QCoro::Task<Result<QList<StickerPack>>> {
        auto self = weak.lock();
        if (!self) co_return Err{AppFailure::unknown(QStringLiteral("sticker repository gone"))};
        auto fetching = self->fetchPacks();
        co_return co_await std::move(fetching);
      },
      in_.foreground, interval, options);
  if (in_.realtime) {
    realtime_ = in_.realtime->events().listen([weak](const RealtimeEvent& event) {
      if (auto self = weak.lock()) self->onRealtime(event);
    });
  }
}

// Turns a change event into an early poll of the list it names. A favorites change polls nothing,
// since neither list here is built from favorites.
void ApiStickerRepository::onRealtime(const RealtimeEvent& event) {
  const auto* changed = event.get<StickersChangedEvent>();
  if (!changed || disposed_) return;
  switch (changed->scope) {
    case StickerScope::sets:
      // With no watcher the event costs no request.
      if (packs_->hasListener()) pollPacksSoon();
      break;
    case StickerScope::recent:
      // Each watcher of recent stickers has its own poller, so one event polls those still alive.
      for (const auto& weak : recentPollers_) {
        if (auto poller = weak.lock()) {
          // The task is a parameter so that it moves into the coroutine frame and lives until the
          // poll ends; a captured task would die with the temporary lambda.
          spawn([](QCoro::Task<Result<QList<Sticker>>> poll) -> QCoro::Task<> { co_await std::move(poll); }(
              poller->pollNow()));
        }
      }
      break;
    case StickerScope::favorites:
      break;
  }
}

// Starts a poll without waiting and drops its result: watchers get the list or the failure through
// the poller's own streams.
void ApiStickerRepository::pollPacksSoon() {
  spawn([](QCoro::Task<Result<QList<StickerPack>>> poll) -> QCoro::Task<> { co_await std::move(poll); }(
      packs_->pollNow()));
}

// An answer without an address must not replace one given earlier. Otherwise the newest answer
// wins, even when it has no expiry.
void ApiStickerRepository::remember(const QString& stickerId, const StickerDto& sticker) {
  if (sticker.url.isEmpty()) return;
  SignedStickerUrl entry{sticker.url, std::nullopt};
  if (sticker.expiresAt) entry.expiresAt = sticker.expiresAt->toUTC();
  signed_.insert(stickerId, entry);
}

// Also returns an address that has expired; loadSticker makes that check.
std::optional<SignedStickerUrl> ApiStickerRepository::signedUrlOf(const QString& stickerId) const {
  const auto it = signed_.constFind(stickerId);
  if (it == signed_.constEnd()) return std::nullopt;
  return *it;
}

// The set id goes into each image URI, which is how stickerImage later knows which set to read
// again. A set without a sticker list gives an empty pack.
StickerPack ApiStickerRepository::packOf(const StickerSetDto& set, bool enabled) {
  StickerPack pack;
  pack.id = set.id;
  pack.name = set.name;
  pack.isEnabledForMe = enabled;
  for (const StickerDto& dto : set.stickers.value_or(QList<StickerDto>{})) {
    remember(dto.id, dto);
    pack.stickers.append(Sticker{dto.id, set.id, StickerImageUri::of(set.id, dto.id), dto.emoji});
  }
  return pack;
}

// Used for catalog sets the user does not have, and by loadSticker when the remembered address is
// missing, expired or refused.
QCoro::Task<Result<StickerSetDto>> ApiStickerRepository::fetchSet(QString setId) {
  auto read = [](const ApiResponse& response) {
    if (!response.body().is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
    return StickerSetDto::fromJson(response.body());
  };
  return in_.api->get(StickerApiPaths::set(setId), std::move(read));
}

// Reads the user's own sets, then the catalog page by page, then the details of catalog sets that
// are not the user's. A failure in the first two steps fails the whole poll; a failed detail read
// only leaves that pack with its catalog data.
QCoro::Task<Result<QList<StickerPack>>> ApiStickerRepository::fetchPacks() {
  // Keeps the repository alive across the awaits below, even if its last owner lets go meanwhile.
  auto self = shared_from_this();
  auto readOwn = [](const ApiResponse& response) { return readStickerSetList(response.body()); };
  auto asking = in_.api->get(StickerApiPaths::mySets, std::move(readOwn));
  const Result<QList<StickerSetDto>> own = co_await std::move(asking);
  if (const Err* err = own.err()) co_return *err;

  QList<StickerSetDto> catalog;
  std::optional<QString> cursor;
  // The page limit ends the loop even if the server keeps sending cursors: 20 pages of 50 are 1000
  // sets.
  for (int page = 0; page < catalogMaxPages; ++page) {
    GetOptions options;
    options.query = ApiQuery{{QStringLiteral("limit"), QString::number(catalogPageSize)},
                             {QStringLiteral("cursor"), cursor}};
    auto readPage = [](const ApiResponse& response) {
      if (!response.body().is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
      return StickerCatalogPageDto::fromJson(response.body());
    };
    auto paging = in_.api->get(StickerApiPaths::catalog, std::move(readPage), std::move(options));
    const Result<StickerCatalogPageDto> answer = co_await std::move(paging);
    if (const Err* err = answer.err()) co_return *err;
    catalog.append(answer.ok()->value.data);
    cursor = answer.ok()->value.nextCursor;
    if (!cursor || cursor->isEmpty()) break;
  }

  QHash<QString, StickerSetDto> ownById;
  for (const StickerSetDto& set : own.ok()->value) {
    // When an id comes twice the first set wins, as in the loops that build the packs.
    if (!ownById.contains(set.id)) ownById.insert(set.id, set);
  }
  QStringList missing;
  QSet<QString> asked;
  // A set repeated across catalog pages is asked for only once.
  for (const StickerSetDto& set : catalog) {
    if (!ownById.contains(set.id) && !asked.contains(set.id)) {
      asked.insert(set.id);
      missing.append(set.id);
    }
  }
  std::weak_ptr<ApiStickerRepository> weak = weak_from_this();
  auto details = boundedParallel(missing, [weak](const QString& id) -> QCoro::Task<Result<StickerSetDto>> {
    auto repository = weak.lock();
    if (!repository) co_return Err{AppFailure::unknown()};
    auto fetching = repository->fetchSet(id);
    co_return co_await std::move(fetching);
  });
  const std::vector<Result<StickerSetDto>> fetched = co_await std::move(details);
  QHash<QString, StickerSetDto> detailById;
  for (const Result<StickerSetDto>& detail : fetched) {
    // Failed reads are left out, so the lookup below falls back to the catalog entry.
    if (const auto* ok = detail.ok()) detailById.insert(ok->value.id, ok->value);
  }

  QList<StickerPack> packs;
  QSet<QString> listed;
  // The catalog sets the order. With catalog cats, dogs, cats and own sets dogs, birds, the packs
  // are cats, dogs, birds, and only cats is not enabled.
  for (const StickerSetDto& set : catalog) {
    if (listed.contains(set.id)) continue;
    listed.insert(set.id);
    const bool mine = ownById.contains(set.id);
    // The user's own copy comes first, then the detail, then the catalog entry, which may lack
    // stickers. The operator[] calls follow a contains() check, so they insert nothing.
    const StickerSetDto& data = mine ? ownById[set.id] : (detailById.contains(set.id) ? detailById[set.id] : set);
    packs.append(packOf(data, mine));
  }
  // Own sets that the catalog did not list, for example because they lay past the page limit,
  // still appear at the end.
  for (const StickerSetDto& set : own.ok()->value) {
    if (listed.contains(set.id)) continue;
    listed.insert(set.id);
    packs.append(packOf(set, true));
  }
  co_return Ok{packs};
}

// Recent stickers can come from different sets, so each URI uses the sticker's own setId.
// Remembering the addresses lets their images load without reading those sets first.
QCoro::Task<Result<QList<Sticker>>> ApiStickerRepository::fetchRecent() {
  auto self = shared_from_this();
  auto read = [](const ApiResponse& response) { return readStickerList(response.body()); };
  auto asking = in_.api->get(StickerApiPaths::recent, std::move(read));
  const Result<QList<StickerDto>> answer = co_await std::move(asking);
  if (const Err* err = answer.err()) co_return *err;
  QList<Sticker> stickers;
  for (const StickerDto& dto : answer.ok()->value) {
    remember(dto.id, dto);
    stickers.append(Sticker{dto.id, dto.setId, StickerImageUri::of(dto.setId, dto.id), dto.emoji});
  }
  co_return Ok{stickers};
}

// All pack watchers share the poller packs_. The stream holds the repository weakly, so listening
// after it is gone ends with onDone at once.
Stream<QList<StickerPack>> ApiStickerRepository::watchPacks() {
  std::weak_ptr<ApiStickerRepository> weak = weak_from_this();
  return Stream<QList<StickerPack>>([weak](Listener<QList<StickerPack>> out) -> Subscription {
    auto self = weak.lock();
    if (!self || self->disposed_) {
      if (out.onDone) out.onDone();
      return Subscription();
    }
    auto onError = out.onError;
    auto values =
        std::make_shared<Subscription>(self->packs_->watch().listen(std::move(out.onData), {}, std::move(out.onDone)));
    // Before a first list, a failed poll is the stream's error; after it the list stands.
    auto failures = std::make_shared<Subscription>(self->packs_->failures().listen([weak, onError](const AppFailure& f) {
      auto repository = weak.lock();
      if (repository && !repository->packs_->value() && onError) onError(std::make_exception_ptr(f));
    }));
    // Cancelling ends this watcher's two subscriptions and leaves the shared poller to the others.
    return Subscription([values, failures] {
      values->cancel();
      failures->cancel();
    });
  });
}

// Makes a new poller for each listener, kept alive by the returned subscription. The repository
// holds it only weakly, to reach it from onRealtime, so cancelling ends this poller and no other.
Stream<QList<Sticker>> ApiStickerRepository::watchRecentStickers() {
  std::weak_ptr<ApiStickerRepository> weak = weak_from_this();
  return Stream<QList<Sticker>>([weak](Listener<QList<Sticker>> out) -> Subscription {
    auto self = weak.lock();
    if (!self || self->disposed_) {
      if (out.onDone) out.onDone();
      return Subscription();
    }
    PollerOptions options;
    options.socket = self->in_.socket;
    options.clock = self->in_.clock;
    auto poller = std::make_shared<Poller<QList<Sticker>>>(
        self->in_.monitor, QStringLiteral("recent stickers"),
        [weak]() -> QCoro::Task<Result<QList<Sticker>>> {
          auto repository = weak.lock();
          if (!repository) co_return Err{AppFailure::unknown(QStringLiteral("sticker repository gone"))};
          auto fetching = repository->fetchRecent();
          co_return co_await std::move(fetching);
        },
        self->in_.foreground, interval, options);
    // Dead entries are cleared whenever one is added, so the list does not grow with every watcher
    // that came and went.
    self->recentPollers_.erase(std::remove_if(self->recentPollers_.begin(), self->recentPollers_.end(),
                                              [](const auto& p) { return p.expired(); }),
                               self->recentPollers_.end());
    self->recentPollers_.push_back(poller);
    auto onError = out.onError;
    auto values = std::make_shared<Subscription>(poller->values().listen(std::move(out.onData)));
    // Only failures before the first list reach the watcher; later ones leave the last list
    // standing.
    auto failures = std::make_shared<Subscription>(poller->failures().listen([poller, onError](const AppFailure& f) {
      if (!poller->value() && onError) onError(std::make_exception_ptr(f));
    }));
    return Subscription([values, failures, poller] {
      values->cancel();
      failures->cancel();
      poller->dispose();
    });
  });
}

// Answers from the cache, or joins or starts a load: two requests for one sticker at the same time
// share a single download and its result.
QCoro::Task<Result<QByteArray>> ApiStickerRepository::stickerImage(QString uri) {
  auto self = shared_from_this();
  const auto ids = StickerImageUri::parse(uri);
  if (!ids) {
    // Only sticker image URIs name images: an address from a message is never fetched as it is.
    developerLog(kStickerRepositoryLog, 900, QStringLiteral("sticker image refused: not a sticker image URI"));
    co_return Err{AppFailure::notFound()};
  }
  // The sticker id alone is the key; the pack id serves only to read the set again.
  const QString key = ids->second;
  if (const std::optional<QByteArray> held = cache_.take(key)) co_return Ok{*held};
  auto pending = pending_.value(key);
  if (!pending) {
    // pending_ is a member that holds this load, so a shared pointer here would form a cycle.
    std::weak_ptr<ApiStickerRepository> weak = weak_from_this();
    const QString packId = ids->first;
    pending = std::make_shared<SharedLoad<Result<QByteArray>>>(
        [weak, key, packId]() -> QCoro::Task<Result<QByteArray>> {
          auto repository = weak.lock();
          if (!repository) co_return Err{AppFailure::unknown(QStringLiteral("sticker image"))};
          auto loading = repository->loadAndCache(key, packId, key);
          co_return co_await std::move(loading);
        });
    // Stored before the await, so a request that arrives meanwhile finds it. loadAndCache removes
    // it.
    pending_.insert(key, pending);
  }
  auto waiting = pending->get();
  co_return co_await std::move(waiting);
}

QCoro::Task<Result<QByteArray>> ApiStickerRepository::loadAndCache(QString key, QString packId, QString stickerId) {
  auto self = shared_from_this();
  auto loading = loadSticker(packId, stickerId);
  const Result<QByteArray> result = co_await std::move(loading);
  // Removed on failure too, so the next request tries again. No co_await stands between this and
  // the cache write, so a request on the same thread cannot slip in between and load the image
  // twice.
  pending_.remove(key);
  if (const auto* ok = result.ok(); ok && !disposed_) cache_.put(key, ok->value);
  co_return result;
}

// Makes at most two downloads: one from the remembered address, and one from the address in a
// fresh read of the set. An address refused before its stated expiry is replaced this way.
QCoro::Task<Result<QByteArray>> ApiStickerRepository::loadSticker(QString packId, QString stickerId) {
  auto self = shared_from_this();
  if (const auto known = signedUrlOf(stickerId); known && !known->expiredAt(clock_.now())) {
    auto downloading = images_->download(known->url);
    const Result<QByteArray> result = co_await std::move(downloading);
    if (result.ok()) co_return result;
    // A new address would not mend the connection, so a network failure goes straight back. Other
    // failures go on to the set read.
    if (result.err()->failure.is<AppFailureNetwork>()) co_return result;
  }
  auto reading = fetchSet(packId);
  const Result<StickerSetDto> set = co_await std::move(reading);
  if (const Err* err = set.err()) co_return *err;
  for (const StickerDto& sticker : set.ok()->value.stickers.value_or(QList<StickerDto>{})) {
    // A matching sticker without an address is passed over, which ends in notFound.
    if (sticker.id != stickerId || sticker.url.isEmpty()) continue;
    remember(stickerId, sticker);
    auto downloading = images_->download(sticker.url);
    co_return co_await std::move(downloading);
  }
  co_return Err{AppFailure::notFound()};
}

// The held list is not edited here: a success asks for a poll, which brings the change to the
// watchers, and a failure leaves them as they are.
QCoro::Task<Result<void>> ApiStickerRepository::setPackEnabled(QString packId, bool enabled) {
  auto self = shared_from_this();
  if (packId.isEmpty()) co_return Err{AppFailure::notFound()};
  std::optional<Result<void>> result;
  if (enabled) {
    auto asking = in_.api->post(StickerApiPaths::mySet(packId), ApiClient::ignoreBody);
    result.emplace(co_await std::move(asking));
  } else {
    auto asking = in_.api->del(StickerApiPaths::mySet(packId), ApiClient::ignoreBody);
    result.emplace(co_await std::move(asking));
  }
  if (result->ok() && !disposed_) pollPacksSoon();
  const Result<void> answer = *result;
  co_return answer;
}

// The flag is set first, so events and loads that end later see it. Closing the image client
// refuses new downloads but does not abort running ones.
QCoro::Task<> ApiStickerRepository::dispose() {
  disposed_ = true;
  realtime_.cancel();
  packs_->dispose();
  images_->close();
  co_return;
}

}  // namespace talvio
