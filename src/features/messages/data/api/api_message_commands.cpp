/*
 * Carries out the user's actions on messages over HTTP: sending, editing, deleting, reacting,
 * forwarding, pinning, searching and listing shared items. Actions that start from a message id
 * alone first find its chat, mostly through inChatOf, because the request paths need both.
 * Coroutines that wait for a request hold a shared pointer to the repository, so it outlives the
 * wait. Successful answers update known_, which the realtime handlers consult as well, while
 * forwardIds_ and mediaCursors_ carry state from one call to the next.
 */
#include "features/messages/data/api/api_message_repository.h"

#include "core/diagnostics/uncaught_errors.h"
#include "core/domain/client_message_id.h"
#include "core/domain/message_text.h"
#include "core/network/api_error.h"
#include "core/network/http_transport.h"
#include "core/utils/clock.h"
#include "core/utils/json/json_errors.h"
#include "core/utils/json/lenient_json.h"
#include "core/utils/search/search_query.h"
#include "features/messages/data/api/dto/message_request_dtos.h"
#include "features/messages/data/api/dto/pinned_message_dto.h"
#include "features/messages/data/api/dto/reaction_list_dto.h"
#include "features/messages/data/api/dto/search_dto.h"
#include "features/messages/data/api/dto/shared_media_dto.h"
#include "features/messages/data/attachment_uploader.h"
#include "features/messages/data/message_mappers.h"
#include "features/messages/data/search_mappers.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace talvio {

namespace {

constexpr int kTextLimit = 4096;
constexpr int kForwardSlice = 10;
constexpr int kReactorPages = 10;
constexpr int kSharedPage = 50;
const QString kSearchPath = QStringLiteral("/api/v1/mobile/search");

// Runs inside the read callbacks before the DTO is built, so a body of another shape ends in a
// format error instead of reaching fromJson.
void requireCommandAnswerObject(const Json& answer) {
  if (!answer.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
}

// Failures that say "not now" rather than "never": the sender tries again.
bool isPassing(const AppFailure& failure) {
  const QString code = failure.code();
  return code == QStringLiteral("network") || code == QStringLiteral("rate_limited") ||
         code == QStringLiteral("session_revoked") || code == QStringLiteral("conflict");
}

// Equal times fall back to the higher seq, with a missing seq counted as 0. The stable sort leaves
// messages that tie on both in the order they came.
QList<Message> newestFirstOrder(QList<Message> messages) {
  std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) {
    if (a.sentAt != b.sentAt) return a.sentAt > b.sentAt;
    return a.seq.value_or(0) > b.seq.value_or(0);
  });
  return messages;
}

// mid stops at the end of the list, so 23 targets give slices of 10, 10 and 3.
QStringList sortedSlice(const QStringList& sorted, qsizetype from) { return sorted.mid(from, kForwardSlice); }

}  // namespace

// One listener's send: cancelling it aborts the request.
struct ApiMessageRepository::SendRun {
  Listener<Message> out;
  CancelToken cancel;
  bool cancelled = false;
};

// ---- send ---------------------------------------------------------------------------------

Stream<Message> ApiMessageRepository::send(OutgoingMessage outgoing) {
  // The request starts when someone listens, not when send is called. The weak pointer keeps an
  // unused stream from holding the repository alive; if the repository is gone by then, the stream
  // just completes.
  std::weak_ptr<ApiMessageRepository> weak = weak_from_this();
  return Stream<Message>([weak, outgoing](Listener<Message> out) -> Subscription {
    auto self = weak.lock();
    if (!self) {
      out.onDone();
      return {};
    }
    auto run = std::make_shared<SendRun>();
    run->out = std::move(out);
    spawn(self->runSend(outgoing, run));
    return Subscription([run] {
      // Set before the token is cancelled, so code that resumes because of the abort already sees
      // the flag and reports nothing.
      run->cancelled = true;
      run->cancel.cancel();
    });
  });
}

// Ends in one of three ways: the accepted message, the provisional message marked failed, or
// completion without a message when the failure is a passing one. A cancelled run reports nothing
// at all.
QCoro::Task<> ApiMessageRepository::runSend(OutgoingMessage outgoing, std::shared_ptr<SendRun> run) {
  auto self = shared_from_this();
  const auto finish = [run](const std::optional<Message>& message) {
    if (run->cancelled) return;
    if (message) run->out.onData(*message);
    // The listener may cancel from within onData, so the flag is read again before onDone.
    if (!run->cancelled) run->out.onDone();
  };
  const QDateTime now = clock_.now().toUTC();
  Message provisional;
  provisional.clientId = outgoing.clientId;
  provisional.chatId = outgoing.chatId;
  provisional.sentAt = now;
  // Starts out as failed so that an early exit can emit it unchanged; only a copy made after the
  // server accepts is marked sent.
  provisional.status = MessageStatus::failed;
  provisional.content = outgoing.content;
  provisional.mentions = outgoing.mentions;

  // This path uploads nothing, so content that still holds a local attachment fails here without a
  // request, as blank or overlong text does.
  const bool sendable = outgoing.content.isSendable() && outgoing.content.fitsLengthLimit() &&
                        !outgoing.content.isBlankText() && !hasLocalAttachment(outgoing.content);
  QSet<QString> mentioned(outgoing.mentions.begin(), outgoing.mentions.end());
  auto naming = in_.context->namesOf(mentioned);
  const QHash<QString, QString> names = co_await std::move(naming);
  const std::optional<SendMessageDto> body = sendable ? sendMessageDtoFor(outgoing, names) : std::nullopt;
  // finish stays silent for a cancelled run, so one branch serves both cases.
  if (!body || run->cancelled) {
    finish(provisional);
    co_return;
  }
  PostOptions options;
  options.body = body->toJson();
  options.transfer.cancel = run->cancel;
  auto read = [](const ApiResponse& response) {
    requireCommandAnswerObject(response.body());
    return MessageResponseDto::fromJson(response.body());
  };
  ApiRecover<MessageResponseDto> recover = [](const ApiError& error) -> std::optional<Result<MessageResponseDto>> {
    // Neither status settles that the message can never be sent. Turned into a network failure,
    // they count as passing below, and the message is not marked failed.
    if (error.status == 408 || error.status == 500) return Result<MessageResponseDto>(Err{AppFailure::network()});
    return std::nullopt;
  };
  auto request = in_.client->post(messagesPath(outgoing.chatId), std::move(read), std::move(options), recover);
  const Result<MessageResponseDto> answer = co_await std::move(request);
  if (run->cancelled) co_return;
  if (const Err* err = answer.err()) {
    if (isPassing(err->failure)) {
      // Completes without a message: emitting the provisional one would show a send as failed that
      // may still succeed on the next try.
      finish(std::nullopt);
    } else {
      finish(provisional);
    }
    co_return;
  }
  const MessageResponseDto& accepted = answer.ok()->value;
  auto mapping = map({accepted}, outgoing.chatId, outgoing.clientId);
  const QList<Message> messages = co_await std::move(mapping);
  // Mapping may yield nothing even though the server accepted the message. The provisional copy
  // then takes the server's id, seq and time, so the listener still learns that the send worked.
  if (!messages.isEmpty()) {
    finish(messages.first());
    co_return;
  }
  Message sent = provisional;
  sent.id = accepted.id;
  sent.seq = accepted.seq;
  // If the answer carries no creation time, the local UTC time taken at the start of the run
  // stays.
  sent.sentAt = accepted.createdAt.value_or(now);
  sent.status = MessageStatus::sent;
  finish(sent);
}

// A failed send is handed to the listener and not kept here, so a retry has nothing to emit and
// discard succeeds without work.
Stream<Message> ApiMessageRepository::retry(QString) { return Stream<Message>::empty(); }

QCoro::Task<Result<void>> ApiMessageRepository::discard(QString) { co_return Ok<void>{}; }

// ---- edit and delete ------------------------------------------------------------------------

QCoro::Task<Result<void>> ApiMessageRepository::edit(QString messageId, QString text,
                                                     std::optional<std::set<QString>> mentions) {
  auto self = shared_from_this();
  auto task = inChatOf(messageId, [self, messageId, text, mentions](QString chatId) -> QCoro::Task<Result<void>> {
    // The length comes from messageTextLength, not from the size of the string. A result of 4096
    // passes, and 4097 is refused without a request.
    if (messageTextLength(text) > kTextLimit) {
      co_return Err{AppFailure::validation(QStringLiteral("text"), QStringLiteral("too_long"))};
    }
    QSet<QString> ids;
    // A missing set and an empty one both look up no names, but mentions itself is passed on
    // below, so editMessageDtoFor can still tell the two apart.
    if (mentions) ids = QSet<QString>(mentions->begin(), mentions->end());
    auto naming = self->in_.context->namesOf(ids);
    const QHash<QString, QString> names = co_await std::move(naming);
    BodyOptions options;
    options.body = editMessageDtoFor(text, mentions, names).toJson();
    auto request = self->in_.client->patch(messagePath(chatId, messageId), ApiClient::ignoreBody, std::move(options));
    co_return co_await std::move(request);
  });
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> ApiMessageRepository::remove(QString messageId) {
  auto self = shared_from_this();
  auto task = inChatOf(messageId, [self, messageId](QString chatId) -> QCoro::Task<Result<void>> {
    DeleteOptions options;
    options.query = ApiQuery{{QStringLiteral("scope"), QStringLiteral("everyone")}};
    // Success does not touch known_ in this body; the entry goes when the realtime delete for the
    // same chat is applied.
    auto request = self->in_.client->del(messagePath(chatId, messageId), ApiClient::ignoreBody, std::move(options));
    co_return co_await std::move(request);
  });
  co_return co_await std::move(task);
}

// ---- reactions ------------------------------------------------------------------------------

void ApiMessageRepository::setMyReaction(const QString& messageId, std::optional<QString> emoji) {
  // Changes only a message that is already known. Its update time is kept, because the answer to a
  // reaction brings no server time, and later realtime events are still compared with the old one.
  const auto entry = known(messageId);
  if (!entry) return;
  known_.insert(messageId, entry->withReaction(std::move(emoji), entry->updatedAt));
}

QCoro::Task<Result<void>> ApiMessageRepository::react(QString messageId, QString emoji) {
  auto self = shared_from_this();
  auto task = inChatOf(messageId, [self, messageId, emoji](QString chatId) -> QCoro::Task<Result<void>> {
    const auto entry = self->known(messageId);
    // The viewer already has this reaction, so the call succeeds without a request. A message that
    // is not known, or known with another emoji, goes on to the server.
    if (entry && entry->myReaction == emoji) co_return Ok<void>{};
    BodyOptions options;
    options.body = SetReactionDto{emoji}.toJson();
    // From here on endOwnChange has to follow, with success or failure, so the shortcut above must
    // return before this point.
    self->beginOwnChange(messageId);
    auto request = self->in_.client->put(reactionPath(chatId, messageId), std::move(options));
    const Result<void> result = co_await std::move(request);
    self->endOwnChange(messageId, result.ok() != nullptr);
    // Recorded only on success. Storing the emoji after a failure would make the shortcut above
    // answer the next try without sending anything.
    if (result.ok()) self->setMyReaction(messageId, emoji);
    co_return result;
  });
  co_return co_await std::move(task);
}

// The path addresses the viewer's reaction on the message, whichever emoji it is, so the emoji
// argument plays no part.
QCoro::Task<Result<void>> ApiMessageRepository::unreact(QString messageId, QString) {
  auto self = shared_from_this();
  auto task = inChatOf(messageId, [self, messageId](QString chatId) -> QCoro::Task<Result<void>> {
    self->beginOwnChange(messageId);
    auto request = self->in_.client->del(reactionPath(chatId, messageId), ApiClient::ignoreBody);
    const Result<void> result = co_await std::move(request);
    self->endOwnChange(messageId, result.ok() != nullptr);
    // Clearing the emoji lets a later react with the same one pass its shortcut and reach the
    // server again.
    if (result.ok()) self->setMyReaction(messageId, std::nullopt);
    co_return result;
  });
  co_return co_await std::move(task);
}

// Gathers the reactors page by page, up to ten pages of 100, so no more than 1000 entries are
// asked for. An error on a later page fails the whole call and drops what was gathered, so the
// caller does not mistake a partial list for the full one.
QCoro::Task<Result<QList<MessageReactor>>> ApiMessageRepository::reactors(QString messageId) {
  auto self = shared_from_this();
  auto finding = chatOf(messageId);
  const std::optional<QString> chatId = co_await std::move(finding);
  if (!chatId) co_return Err{AppFailure::notFound()};
  QList<MessageReactor> all;
  for (int pageNumber = 1; pageNumber <= kReactorPages; ++pageNumber) {
    GetOptions options;
    options.query = ApiQuery{{QStringLiteral("page"), QString::number(pageNumber)},
                             {QStringLiteral("limit"), QStringLiteral("100")}};
    auto read = [](const ApiResponse& response) {
      requireCommandAnswerObject(response.body());
      ReactionListResponseDto dto = ReactionListResponseDto::fromJson(response.body());
      requireReadableList(response.body(), "data", dto.data.size());
      return dto;
    };
    auto request = in_.client->get(messagePath(*chatId, messageId) + QStringLiteral("/reactions"), std::move(read),
                                   std::move(options));
    const auto answer = co_await std::move(request);
    if (const Err* err = answer.err()) co_return *err;
    const ReactionListResponseDto& dto = answer.ok()->value;
    all += reactorsFromDto(dto);
    // An answer without meta counts as the only page. With totalPages at 3 the loop ends after
    // page 3, and an empty page ends it sooner whatever the total says.
    const qint64 totalPages = dto.meta ? dto.meta->totalPages : 1;
    if (dto.data.isEmpty() || pageNumber >= totalPages) break;
  }
  co_return Ok{all};
}

// ---- forward --------------------------------------------------------------------------------

QCoro::Task<Result<void>> ApiMessageRepository::forward(QStringList messageIds, QSet<QString> chatIds) {
  if (messageIds.isEmpty() || chatIds.isEmpty()) {
    co_return Err{AppFailure::validation(QStringLiteral("toChatIds"), QStringLiteral("empty"))};
  }
  auto self = shared_from_this();
  QStringList targets(chatIds.begin(), chatIds.end());
  // A set has no fixed order. Sorting gives the same chats the same slices, and so the same key in
  // forwardIds_, when the user repeats a failed forward.
  std::sort(targets.begin(), targets.end());
  for (const QString& messageId : messageIds) {
    for (qsizetype from = 0; from < targets.size(); from += kForwardSlice) {
      const QStringList slice = sortedSlice(targets, from);
      auto sending = inChatOf(
          messageId, [self, messageId, slice](QString chatId) { return self->forwardSlice(messageId, chatId, slice); });
      const Result<void> result = co_await std::move(sending);
      // The first failure ends the whole call: later slices and messages are not tried, and slices
      // already forwarded stay forwarded.
      if (result.err()) co_return result;
    }
  }
  co_return Ok<void>{};
}

QCoro::Task<Result<void>> ApiMessageRepository::forwardSlice(QString messageId, QString chatId, QStringList slice) {
  auto self = shared_from_this();
  const std::pair<QString, QString> key{messageId, slice.join(QLatin1Char(','))};
  // A message and slice that failed before find their earlier client id here, so the repeat
  // carries the same id as the first try instead of looking like a new forward.
  auto it = forwardIds_.find(key);
  if (it == forwardIds_.end()) it = forwardIds_.emplace(key, ClientMessageId::generate().value()).first;
  const QString clientMessageId = it->second;
  Result<void> result = Err{AppFailure::unknown()};
  // Only a conflict earns the second attempt, which sends the same id; success or another failure
  // leaves the loop. The unknown failure set above is replaced by the first answer.
  for (int attempt = 0; attempt < 2; ++attempt) {
    PostOptions options;
    options.body = ForwardMessageDto{slice, clientMessageId}.toJson();
    auto request = in_.client->post(forwardPath(chatId, messageId), ApiClient::ignoreBody, std::move(options));
    result = co_await std::move(request);
    const Err* err = result.err();
    if (!err || !err->failure.is<AppFailureConflict>()) break;
  }
  // A failure keeps the id for a later call. After success it has to go, since forwarding the same
  // message to the same chats again is a new action and needs a new id.
  if (result.ok()) forwardIds_.erase(key);
  co_return result;
}

// ---- pins -----------------------------------------------------------------------------------

QCoro::Task<Result<void>> ApiMessageRepository::pin(QString messageId) {
  auto self = shared_from_this();
  auto task = inChatOf(messageId, [self, messageId](QString chatId) -> QCoro::Task<Result<void>> {
    auto request = self->in_.client->post(pinPath(chatId, messageId), ApiClient::ignoreBody);
    const Result<void> result = co_await std::move(request);
    // Called for failures too; pinsChanged acts only on success, when it reads the chat's pins
    // afresh.
    self->pinsChanged(chatId, result);
    co_return result;
  });
  co_return co_await std::move(task);
}

QCoro::Task<Result<void>> ApiMessageRepository::unpin(QString messageId) {
  auto self = shared_from_this();
  auto task = inChatOf(messageId, [self, messageId](QString chatId) -> QCoro::Task<Result<void>> {
    auto request = self->in_.client->del(pinPath(chatId, messageId), ApiClient::ignoreBody);
    const Result<void> result = co_await std::move(request);
    self->pinsChanged(chatId, result);
    co_return result;
  });
  co_return co_await std::move(task);
}

// The caller names the chat, so no lookup by message is needed, but the pins are refreshed in the
// same way as after a single unpin.
QCoro::Task<Result<void>> ApiMessageRepository::unpinAll(QString chatId) {
  auto self = shared_from_this();
  auto request = in_.client->del(pinsPath(chatId), ApiClient::ignoreBody);
  const Result<void> result = co_await std::move(request);
  pinsChanged(chatId, result);
  co_return result;
}

// ---- search ---------------------------------------------------------------------------------

void ApiMessageRepository::rememberHits(const Result<MessageSearchPage>& result) {
  // Records the chat and seq of the hits, so that later calls can use them without the message
  // having been loaded. Known entries are left alone, because they may hold an update time or the
  // viewer's reaction, which a hit would overwrite with nothing.
  if (!result.ok()) return;
  for (const MessageSearchHit& hit : result.ok()->value.hits) {
    if (!hit.message.id || known_.contains(*hit.message.id)) continue;
    known_.insert(*hit.message.id,
                  KnownMessage{hit.message.chatId, hit.message.seq, std::nullopt, true, std::nullopt, {}});
  }
}

QCoro::Task<Result<MessageSearchPage>> ApiMessageRepository::searchRequest(ApiQuery query, QString path,
                                                                           std::optional<QString> chatId,
                                                                           std::optional<MessageSearchSection> section,
                                                                           QString q) {
  auto self = shared_from_this();
  GetOptions options;
  options.query = std::move(query);
  // The three searches answer in different shapes, and the arguments pick the reader: a chat id
  // first, then a section, else the combined answer.
  auto read = [chatId, section, q](const ApiResponse& response) -> MessageSearchPage {
    if (chatId) return searchPageFromChat(*chatId, readSearchInChatPage(response.body()), q);
    if (section) return searchPageFromSection(*section, response.body(), q);
    return searchPageFromAll(readSearchAll(response.body()), q);
  };
  auto request = in_.client->get(path, std::move(read), std::move(options));
  const Result<MessageSearchPage> result = co_await std::move(request);
  rememberHits(result);
  co_return result;
}

QCoro::Task<Result<MessageSearchPage>> ApiMessageRepository::search(QString query, std::optional<QString> chatId,
                                                                    std::optional<QString> cursor) {
  // A blank query is an empty result rather than an error, so clearing the search field shows no
  // failure. Text that backendSearchQuery turns down is reported as too short.
  if (query.trimmed().isEmpty()) co_return Ok{MessageSearchPage{}};
  const std::optional<QString> q = backendSearchQuery(query);
  if (!q) co_return Err{AppFailure::validation(QStringLiteral("query"), QStringLiteral("too_short"))};
  auto self = shared_from_this();
  // The combined search takes no cursor; paging exists only within a chat or a section.
  if (!chatId) {
    auto request = searchRequest(ApiQuery{{QStringLiteral("q"), *q}, {QStringLiteral("tab"), QStringLiteral("all")}},
                                 kSearchPath, std::nullopt, std::nullopt, *q);
    co_return co_await std::move(request);
  }
  auto request = searchRequest(ApiQuery{{QStringLiteral("q"), *q},
                                        {QStringLiteral("limit"), QStringLiteral("50")},
                                        {QStringLiteral("cursor"), cursor}},
                               chatSearchPath(*chatId), chatId, std::nullopt, *q);
  co_return co_await std::move(request);
}

QCoro::Task<Result<MessageSearchPage>> ApiMessageRepository::searchSection(MessageSearchSection section, QString query,
                                                                           std::optional<QString> cursor) {
  if (query.trimmed().isEmpty()) co_return Ok{MessageSearchPage{}};
  const std::optional<QString> q = backendSearchQuery(query);
  if (!q) co_return Err{AppFailure::validation(QStringLiteral("query"), QStringLiteral("too_short"))};
  auto self = shared_from_this();
  // Uses the same path as the combined search and differs by the tab. Passing the section on also
  // selects the matching reader in searchRequest.
  auto request = searchRequest(ApiQuery{{QStringLiteral("q"), *q},
                                        {QStringLiteral("tab"), nameOf(section)},
                                        {QStringLiteral("limit"), QStringLiteral("50")},
                                        {QStringLiteral("cursor"), cursor}},
                               kSearchPath, std::nullopt, section, *q);
  co_return co_await std::move(request);
}

// ---- shared items ---------------------------------------------------------------------------

QCoro::Task<Result<QList<Message>>> ApiMessageRepository::sharedMessages(QString chatId, SharedKind kind,
                                                                         std::optional<QString> before) {
  auto self = shared_from_this();
  // Callers page with a message id for all kinds, but the server pages media by cursor and the
  // others by seq, so the id is translated differently in each branch.
  if (kind == SharedKind::media) {
    std::optional<QString> cursor;
    if (before) {
      const auto it = mediaCursors_.find({chatId, *before});
      // A cursor is stored only for the last message of a page that has a successor. An id without
      // one, as after the final page, gives an empty list, which ends the paging.
      if (it == mediaCursors_.end()) co_return Ok{QList<Message>{}};
      cursor = it->second;
    }
    GetOptions options;
    options.query =
        ApiQuery{{QStringLiteral("limit"), QString::number(kSharedPage)}, {QStringLiteral("cursor"), cursor}};
    auto read = [](const ApiResponse& response) {
      requireCommandAnswerObject(response.body());
      SharedMediaPageDto dto = SharedMediaPageDto::fromJson(response.body());
      requireReadableList(response.body(), "data", dto.data.size());
      return dto;
    };
    auto request = in_.client->get(mediaPath(chatId), std::move(read), std::move(options));
    const auto answer = co_await std::move(request);
    if (const Err* err = answer.err()) co_return *err;
    const SharedMediaPageDto& dto = answer.ok()->value;
    QList<Message> messages;
    for (const SharedMediaItemDto& item : dto.data) {
      if (auto message = sharedMediaMessageFromDto(item, chatId)) messages.append(*message);
      // Done even for an item that gave no message above, so its chat and seq are still on record.
      // An existing entry is not replaced, as it may know more.
      if (!known_.contains(item.messageId)) {
        known_.insert(item.messageId, KnownMessage{chatId, item.seq, std::nullopt, true, std::nullopt, {}});
      }
    }
    // The cursor is stored under the last message returned, because that is the id a caller passes
    // as before for the next page. If a page ends with message m, a call with before set to m
    // continues from this cursor.
    if (dto.nextCursor && !dto.nextCursor->isEmpty() && !messages.isEmpty() && messages.last().id) {
      mediaCursors_[{chatId, *messages.last().id}] = *dto.nextCursor;
    }
    co_return Ok{messages};
  }
  std::optional<qint64> seq;
  if (before) {
    auto lookup = seqOf(*before);
    seq = co_await std::move(lookup);
    // Without a seq the position is unknown, and a request without beforeSeq would read the first
    // page again.
    if (!seq) co_return Ok{QList<Message>{}};
  }
  ApiQuery query{{QStringLiteral("type"), kind == SharedKind::files ? QStringLiteral("FILE") : QStringLiteral("VOICE")},
                 {QStringLiteral("limit"), QString::number(kSharedPage)},
                 {QStringLiteral("beforeSeq"), seq ? std::optional<QString>(QString::number(*seq)) : std::nullopt}};
  auto reading = page(chatId, messagesPath(chatId), query);
  const auto read = co_await std::move(reading);
  if (const Err* err = read.err()) co_return *err;
  auto mapping = map(read.ok()->value, chatId);
  const QList<Message> mapped = co_await std::move(mapping);
  QList<Message> matching;
  for (const Message& message : mapped) {
    // The kind is checked again on the mapped content, so a page may hold fewer than 50 messages,
    // or none, even if older ones exist.
    if (sharedKindMatches(kind, message.content)) matching.append(message);
  }
  co_return Ok{newestFirstOrder(matching)};
}

}  // namespace talvio
