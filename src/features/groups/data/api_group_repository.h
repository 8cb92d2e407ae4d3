#pragma once

#include "core/domain/app_failure.h"
#include "core/utils/reactive/subscription.h"
#include "features/chats/data/api/dto/chat_detail_dto.h"
#include "features/groups/domain/group_repository.h"
#include "features/people/domain/person.h"

#include <QHash>

#include <functional>
#include <memory>
#include <vector>

namespace talvio {

class ApiChatRepository;
class ApiClient;
class Clock;
class ConnectionMonitor;
class ForegroundSignal;
class RealtimeEvent;
class RealtimeFeed;
class SocketSignal;
template <class T>
class Poller;

// Group membership and administration on the REST backend: one member poller
// per watched group; after every change the chat list is told what was learned
// and asked to refresh.
class ApiGroupRepository final : public GroupRepository, public std::enable_shared_from_this<ApiGroupRepository> {
 public:
  using RememberPeople = std::function<QCoro::Task<>(QList<Person>)>;

  struct Dependencies {
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ConnectionMonitor> monitor;
    // The app being live, not merely in front.
    std::shared_ptr<ForegroundSignal> live;
    std::shared_ptr<SocketSignal> socket;
    std::shared_ptr<ApiChatRepository> chats;
    RememberPeople rememberPeople;
    // May be null.
    std::shared_ptr<RealtimeFeed> feed;
    Clock* clock = nullptr;
  };

  static constexpr std::chrono::seconds pollInterval{15};
  static constexpr int pageLimit = 100;
  // The detail carries up to this many members; more come page by page.
  static constexpr int detailMembers = 200;
  static constexpr int titleMaxCodePoints = 64;

  static std::shared_ptr<ApiGroupRepository> create(Dependencies deps);
  ~ApiGroupRepository() override;

  static QString membersPath(const QString& chatId);
  static QString memberPath(const QString& chatId, const QString& userId);
  static QString leavePath(const QString& chatId);
  // The validation failure of a trimmed title, or none.
  static std::optional<AppFailure> titleFailure(const QString& trimmedTitle);

  Stream<QList<GroupMember>> watchMembers(QString chatId) override;
  QCoro::Task<Result<Chat>> createGroup(QStringList memberIds, QString title) override;
  QCoro::Task<Result<void>> addMembers(QString chatId, QStringList userIds) override;
  QCoro::Task<Result<void>> removeMember(QString chatId, QString userId) override;
  QCoro::Task<Result<void>> setRole(QString chatId, QString userId, GroupRole role) override;
  QCoro::Task<Result<void>> leave(QString chatId) override;
  QCoro::Task<Result<void>> rename(QString chatId, QString title) override;
  QCoro::Task<Result<void>> setGroupSettings(QString chatId, std::optional<bool> onlyAdminsCanAddMembers,
                                             std::optional<bool> onlyAdminsCanPin) override;
  QCoro::Task<> dispose() override;

  Stream<AppFailure> memberFailures(const QString& chatId);
  void forgetChats(const QSet<QString>& chatIds);
  QCoro::Task<Result<QList<GroupMember>>> fetchMembers(QString chatId);

 private:
  explicit ApiGroupRepository(Dependencies deps);
  void start();
  Poller<QList<GroupMember>>& membersOf(const QString& chatId);
  void rememberDetail(const ChatDetailDto& detail);
  QCoro::Task<> rememberMembers(QList<ChatMemberDto> members);
  // `settle` polls the chat list a second time, for a chat the list must show at once.
  void afterChange(const QString& chatId, const std::optional<ChatDetailDto>& detail, bool settle = false);
  static QCoro::Task<> refreshChats(std::shared_ptr<ApiChatRepository> chats, bool settle);
  QCoro::Task<Result<void>> done(Result<ChatDetailDto> result, QString chatId);
  QCoro::Task<Result<void>> patchDetail(QString chatId, Json body);
  void onRealtime(const RealtimeEvent& event);

  Dependencies deps_;
  QHash<QString, std::shared_ptr<Poller<QList<GroupMember>>>> pollers_;
  std::vector<Subscription> subscriptions_;
  bool disposed_ = false;
};

}  // namespace talvio
