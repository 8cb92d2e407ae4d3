/*
 * Runs the group requests against the API and keeps one member list poller per chat. Watching a
 * chat creates its poller, whose fetch reads the chat detail and, for large groups, further member
 * pages. A successful change goes through afterChange, which passes on what the answer told, polls
 * an existing member list again and refreshes the chat list; leaving refreshes the chat list
 * alone. Realtime events poll watched lists early. Coroutines hold a shared pointer to the
 * repository across their requests, and dispose() ends the pollers and turns later work away where
 * it is checked.
 */
#include "features/groups/data/api_group_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/diagnostics/uncaught_errors.h"
#include "core/network/api_client.h"
#include "core/network/poller.h"
#include "shared/realtime/realtime_feed.h"
#include "core/utils/json/lenient_json.h"
#include "features/chats/data/api/api_chat_repository.h"
#include "features/chats/data/api/dto/chat_request_dtos.h"
#include "features/chats/data/chat_mappers.h"
#include "features/groups/data/group_member_mapping.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace talvio {

namespace {

const QString kApiGroupRepositoryLog = QStringLiteral("talvio.groups");
constexpr int kApiGroupRepositoryLogLevel = 900;
const QString kGroupsPath = QStringLiteral("/api/v1/mobile/chats/groups");

ChatDetailDto readDetail(const ApiResponse& response) {
  const Json body = response.body();
  ChatDetailDto detail = ChatDetailDto::fromJson(body);
  return detail;
}

// Gives requireReadableList the raw body and the number of members parsed, so that an unreadable
// list can be told from an empty one. readDetail, used for the answers to changes, goes without
// this check.
ChatDetailDto readMembersDetail(const ApiResponse& response) {
  const Json body = response.body();
  ChatDetailDto detail = ChatDetailDto::fromJson(body);
  requireReadableList(body, "members", detail.members.size());
  return detail;
}

ChatMemberListResponseDto readMembersPage(const ApiResponse& response) {
  const Json body = response.body();
  ChatMemberListResponseDto page = ChatMemberListResponseDto::fromJson(body);
  requireReadableList(body, "data", page.data.size());
  return page;
}

// Holds the repository in the coroutine frame until the task has finished, since a spawned task
// has no caller to keep it alive. The task's result is dropped.
template <class T>
QCoro::Task<> keepAlive(std::shared_ptr<ApiGroupRepository> self, QCoro::Task<T> task) {
  co_await std::move(task);
  (void)self;
}

QCoro::Task<Result<void>> disposedFailure() { co_return Err{AppFailure::unknown(QStringLiteral("groups: disposed"))}; }

}  // namespace

// Construction takes two steps because weak_from_this() gives an empty pointer until a shared_ptr
// owns the object, so the constructor cannot subscribe itself.
std::shared_ptr<ApiGroupRepository> ApiGroupRepository::create(Dependencies deps) {
  std::shared_ptr<ApiGroupRepository> repository(new ApiGroupRepository(std::move(deps)));
  repository->start();
  return repository;
}

ApiGroupRepository::ApiGroupRepository(Dependencies deps) : deps_(std::move(deps)) {}

// Cleans up what remains when dispose() did not run, or when a poller was made after it.
ApiGroupRepository::~ApiGroupRepository() {
  for (auto& subscription : subscriptions_) subscription.cancel();
  for (auto& poller : pollers_) poller->dispose();
}

void ApiGroupRepository::start() {
  if (!deps_.feed) return;
  // The listener holds the repository weakly: a strong pointer would let the subscription, which
  // the repository owns, keep its owner alive.
  std::weak_ptr<ApiGroupRepository> weak = weak_from_this();
  subscriptions_.push_back(deps_.feed->events().listen([weak](const RealtimeEvent& event) {
    if (auto self = weak.lock()) self->onRealtime(event);
  }));
}

QString ApiGroupRepository::membersPath(const QString& chatId) {
  return ApiChatRepository::detailPath(chatId) + QStringLiteral("/members");
}

QString ApiGroupRepository::memberPath(const QString& chatId, const QString& userId) {
  return apiPath({QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"), QStringLiteral("chats"),
                  chatId, QStringLiteral("members"), userId});
}

QString ApiGroupRepository::leavePath(const QString& chatId) {
  return ApiChatRepository::detailPath(chatId) + QStringLiteral("/leave");
}

std::optional<AppFailure> ApiGroupRepository::titleFailure(const QString& trimmedTitle) {
  if (trimmedTitle.isEmpty()) return AppFailure::validation(QStringLiteral("title"), QStringLiteral("empty"));
  // Counts code points, not QString's UTF-16 units: an emoji outside the basic plane takes two
  // units but counts as one here. Callers pass the title already trimmed.
  if (trimmedTitle.toUcs4().size() > titleMaxCodePoints) {
    return AppFailure::validation(QStringLiteral("title"), QStringLiteral("too_long"));
  }
  return std::nullopt;
}

// Returns the chat's poller and creates it on first use, so watchMembers and memberFailures for
// one chat share the same requests. The map owns the poller; the reference must not be kept past
// forgetChats or dispose.
Poller<QList<GroupMember>>& ApiGroupRepository::membersOf(const QString& chatId) {
  if (auto it = pollers_.constFind(chatId); it != pollers_.constEnd()) return **it;
  // The poller belongs to this repository, so its fetch holds the repository weakly to avoid a
  // cycle. A fetch that starts after disposal gives a failure instead of a request.
  std::weak_ptr<ApiGroupRepository> weak = weak_from_this();
  PollerOptions options;
  options.socket = deps_.socket;
  options.keepPollingInBackground = false;
  options.clock = deps_.clock;
  auto poller = std::make_shared<Poller<QList<GroupMember>>>(
      deps_.monitor, QStringLiteral("members"),
      [weak, chatId]() -> QCoro::Task<Result<QList<GroupMember>>> {
        auto self = weak.lock();
        if (!self || self->disposed_) co_return Err{AppFailure::unknown(QStringLiteral("groups: disposed"))};
        auto task = self->fetchMembers(chatId);
        auto result = co_await std::move(task);
        co_return result;
      },
      deps_.live, pollInterval, options,
      [](const QList<GroupMember>& a, const QList<GroupMember>& b) { return a == b; });
  pollers_.insert(chatId, poller);
  return *poller;
}

Stream<QList<GroupMember>> ApiGroupRepository::watchMembers(QString chatId) { return membersOf(chatId).watch(); }

Stream<AppFailure> ApiGroupRepository::memberFailures(const QString& chatId) { return membersOf(chatId).failures(); }

void ApiGroupRepository::forgetChats(const QSet<QString>& chatIds) {
  for (const QString& id : chatIds) {
    // take() gives a null pointer for a chat that has no poller, and such ids are passed over.
    // Watching the chat again later creates a fresh poller.
    if (auto poller = pollers_.take(id)) poller->dispose();
  }
}

QCoro::Task<> ApiGroupRepository::dispose() {
  if (disposed_) co_return;
  disposed_ = true;
  for (auto& subscription : subscriptions_) subscription.cancel();
  subscriptions_.clear();
  // The map is emptied before the pollers are disposed, so whatever their disposal sets off no
  // longer finds them here. A second call returns at the flag above.
  const auto pollers = pollers_;
  pollers_.clear();
  for (const auto& poller : pollers) poller->dispose();
}

// Returns the whole member list or a failure: when one page fails, the pages already read are not
// handed out as a partial list. The member count and settings from the detail are passed on before
// the further pages are asked for.
QCoro::Task<Result<QList<GroupMember>>> ApiGroupRepository::fetchMembers(QString chatId) {
  auto self = shared_from_this();
  auto request = deps_.api->get(ApiChatRepository::detailPath(chatId), &readMembersDetail);
  const Result<ChatDetailDto> result = co_await std::move(request);
  if (const Err* err = result.err()) co_return *err;
  const ChatDetailDto detail = result.ok()->value;
  rememberDetail(detail);
  QList<ChatMemberDto> members = detail.members;
  // Further pages are needed only when the detail's list is full and the group counts more members
  // than it holds. A shorter list is taken as complete, whatever the count says.
  if (members.size() >= detailMembers && members.size() < detail.membersCount) {
    // Rounds up, so a partly filled last page is counted. If pageLimit were 50, 120 members would
    // give (120 + 49) / 50 = 3, and the loop would ask for page 3 alone.
    const qint64 pages = (detail.membersCount + pageLimit - 1) / pageLimit;
    // The detail stands for the first two pages.
    for (qint64 page = 3; page <= pages; ++page) {
      GetOptions options;
      options.query = ApiQuery{{QStringLiteral("page"), QString::number(page)},
                               {QStringLiteral("limit"), QString::number(pageLimit)}};
      auto asking = deps_.api->get(membersPath(chatId), &readMembersPage, std::move(options));
      const Result<ChatMemberListResponseDto> answer = co_await std::move(asking);
      if (const Err* err = answer.err()) co_return *err;
      const QList<ChatMemberDto>& more = answer.ok()->value.data;
      members += more;
      // A short page is the last one, even if the count promised more.
      if (more.size() < pageLimit) break;
    }
  }
  // Awaited before the list is returned, so the people are handed to the store before listeners
  // see the new members and look them up. A failure in there is logged and does not fail the
  // fetch.
  auto remembering = rememberMembers(members);
  co_await std::move(remembering);
  QList<ChatMemberDto> unique;
  // Members may join or leave between two page requests, which can shift someone onto a second
  // page. The first entry for an id is kept, in its original order.
  QSet<QString> seen;
  for (const ChatMemberDto& member : members) {
    if (seen.contains(member.id)) continue;
    seen.insert(member.id);
    unique.append(member);
  }
  const QList<GroupMember> mapped = groupMembersFromDto(unique);
  co_return Ok<QList<GroupMember>>{mapped};
}

void ApiGroupRepository::rememberDetail(const ChatDetailDto& detail) {
  if (!deps_.chats) return;
  deps_.chats->rememberMemberCount(detail.id, detail.membersCount);
  deps_.chats->rememberGroupSettings(detail.id, detail.onlyAdminsCanAddMembers, detail.onlyAdminsCanPin);
}

// Keeping people is a side benefit, so exceptions end here: the log gets the error's type name and
// the caller carries on. Does nothing for an empty list or without a callback.
QCoro::Task<> ApiGroupRepository::rememberMembers(QList<ChatMemberDto> members) {
  if (members.isEmpty() || !deps_.rememberPeople) co_return;
  try {
    auto remember = deps_.rememberPeople(peopleFromMembers(members));
    co_await std::move(remember);
  } catch (...) {
    developerLog(kApiGroupRepositoryLog, kApiGroupRepositoryLogLevel,
                 QStringLiteral("the members seen were not kept: ") + errorTypeName(std::current_exception()));
  }
}

// Follows up a successful change without making its caller wait: the refreshes are spawned, each
// holding the repository until it ends. What the answer already tells is passed on first. With
// `settle` the chat list is refreshed twice.
void ApiGroupRepository::afterChange(const QString& chatId, const std::optional<ChatDetailDto>& detail, bool settle) {
  if (disposed_) return;
  auto self = shared_from_this();
  if (detail) {
    rememberDetail(*detail);
    spawn(keepAlive(self, rememberMembers(detail->members)));
  }
  // Only an existing poller is polled; a change to a chat whose members were not asked for creates
  // none.
  if (auto it = pollers_.constFind(chatId); it != pollers_.constEnd()) {
    spawn(keepAlive(self, (*it)->pollNow()));
  }
  if (deps_.chats) spawn(keepAlive(self, refreshChats(deps_.chats, settle)));
}

QCoro::Task<> ApiGroupRepository::refreshChats(std::shared_ptr<ApiChatRepository> chats, bool settle) {
  auto first = chats->refresh();
  co_await std::move(first);
  // A poll already under way when the change was made cannot list it: one more.
  if (!settle) co_return;
  auto second = chats->refresh();
  co_await std::move(second);
}

// Shared ending of the changes that answer with a chat detail: a failure is passed through with no
// refresh, a success starts the follow-up. The callers keep the repository alive while this runs.
QCoro::Task<Result<void>> ApiGroupRepository::done(Result<ChatDetailDto> result, QString chatId) {
  if (const Err* err = result.err()) co_return *err;
  afterChange(chatId, result.ok()->value);
  co_return Ok{};
}

// Checks the trimmed title and the member ids before any request, so bad input comes back as a
// validation failure naming its field.
QCoro::Task<Result<Chat>> ApiGroupRepository::createGroup(QStringList memberIds, QString title) {
  auto self = shared_from_this();
  const QString trimmed = title.trimmed();
  if (const auto failure = titleFailure(trimmed)) co_return Err{*failure};
  if (memberIds.isEmpty()) co_return Err{AppFailure::validation(QStringLiteral("memberIds"), QStringLiteral("empty"))};
  PostOptions options;
  options.body = nlohmann::json(CreateGroupDto{trimmed, memberIds}.toJson());
  auto request = deps_.api->post(kGroupsPath, &readDetail, std::move(options));
  const Result<ChatDetailDto> result = co_await std::move(request);
  if (const Err* err = result.err()) co_return *err;
  const ChatDetailDto detail = result.ok()->value;
  const std::optional<Chat> chat = chatFromDetail(detail);
  // The answer must map to a group chat; otherwise the caller gets a failure and no refresh is
  // started.
  if (!chat || !chat->kind.is<GroupChatKind>()) co_return Err{AppFailure::unknown(QStringLiteral("not a group"))};
  // Settles with a second refresh, because a chat list poll that began before the creation cannot
  // contain the new group.
  afterChange(detail.id, detail, true);
  co_return Ok<Chat>{*chat};
}

QCoro::Task<Result<void>> ApiGroupRepository::addMembers(QString chatId, QStringList userIds) {
  auto self = shared_from_this();
  if (userIds.isEmpty()) co_return Err{AppFailure::validation(QStringLiteral("userIds"), QStringLiteral("empty"))};
  PostOptions options;
  options.body = nlohmann::json(AddMembersDto{userIds}.toJson());
  auto request = deps_.api->post(membersPath(chatId), &readDetail, std::move(options));
  Result<ChatDetailDto> result = co_await std::move(request);
  auto finishing = done(std::move(result), chatId);
  auto answer = co_await std::move(finishing);
  co_return answer;
}

QCoro::Task<Result<void>> ApiGroupRepository::removeMember(QString chatId, QString userId) {
  auto self = shared_from_this();
  auto request = deps_.api->del(memberPath(chatId, userId), &ApiClient::ignoreBody);
  const Result<void> result = co_await std::move(request);
  if (const Err* err = result.err()) co_return *err;
  // The response body is ignored, so there is no detail to pass on; the new member list comes from
  // the poll.
  afterChange(chatId, std::nullopt);
  co_return Ok{};
}

QCoro::Task<Result<void>> ApiGroupRepository::setRole(QString chatId, QString userId, GroupRole role) {
  auto self = shared_from_this();
  // Ownership cannot be given through this call, so it is refused before a request. Of the
  // remaining roles, admin is sent as admin and anything else as member.
  if (role == GroupRole::owner) co_return Err{AppFailure::validation(QStringLiteral("role"), QStringLiteral("owner"))};
  BodyOptions options;
  options.body =
      nlohmann::json(UpdateMemberRoleDto{role == GroupRole::admin ? ChatRoleDto::admin : ChatRoleDto::member}.toJson());
  auto request = deps_.api->patch(memberPath(chatId, userId), &ApiClient::ignoreBody, std::move(options));
  const Result<void> result = co_await std::move(request);
  if (const Err* err = result.err()) co_return *err;
  afterChange(chatId, std::nullopt);
  co_return Ok{};
}

QCoro::Task<Result<void>> ApiGroupRepository::leave(QString chatId) {
  auto self = shared_from_this();
  auto request = deps_.api->post(leavePath(chatId), &ApiClient::ignoreBody);
  Result<void> result = co_await std::move(request);
  // Refreshes only the chat list and, unlike the other changes, does not poll the members of the
  // group just left. Nothing is started once the repository is disposed.
  if (result.ok() && deps_.chats && !disposed_) spawn(keepAlive(self, deps_.chats->refresh()));
  co_return result;
}

QCoro::Task<Result<void>> ApiGroupRepository::rename(QString chatId, QString title) {
  const QString trimmed = title.trimmed();
  if (const auto failure = titleFailure(trimmed)) co_return Err{*failure};
  UpdateGroupDto dto;
  dto.title = trimmed;
  auto patching = patchDetail(chatId, dto.toJson());
  auto result = co_await std::move(patching);
  co_return result;
}

QCoro::Task<Result<void>> ApiGroupRepository::setGroupSettings(QString chatId,
                                                               std::optional<bool> onlyAdminsCanAddMembers,
                                                               std::optional<bool> onlyAdminsCanPin) {
  // With neither setting given there is nothing to change: success, without a request.
  if (!onlyAdminsCanAddMembers && !onlyAdminsCanPin) co_return Ok{};
  UpdateGroupDto dto;
  dto.onlyAdminsCanAddMembers = onlyAdminsCanAddMembers;
  dto.onlyAdminsCanPin = onlyAdminsCanPin;
  auto patching = patchDetail(chatId, dto.toJson());
  auto result = co_await std::move(patching);
  co_return result;
}

// Common path of rename and setGroupSettings: sends the body to the chat's detail path and ends in
// done(). After disposal it answers with a failure before any request.
QCoro::Task<Result<void>> ApiGroupRepository::patchDetail(QString chatId, Json body) {
  if (disposed_) {
    auto failed = disposedFailure();
    auto failure = co_await std::move(failed);
    co_return failure;
  }
  auto self = shared_from_this();
  BodyOptions options;
  options.body = nlohmann::json(body);
  auto request = deps_.api->patch(ApiChatRepository::detailPath(chatId), &readDetail, std::move(options));
  Result<ChatDetailDto> result = co_await std::move(request);
  auto finishing = done(std::move(result), chatId);
  auto answer = co_await std::move(finishing);
  co_return answer;
}

void ApiGroupRepository::onRealtime(const RealtimeEvent& event) {
  if (disposed_) return;
  const auto* updated = event.get<ChatUpdatedEvent>();
  if (!updated) return;
  const auto it = pollers_.constFind(updated->chat.id);
  // Polls only a list somebody is listening to, so events about other chats cost no member
  // request.
  if (it == pollers_.constEnd() || !(*it)->hasListener()) return;
  spawn(keepAlive(shared_from_this(), (*it)->pollNow()));
}

}  // namespace talvio
