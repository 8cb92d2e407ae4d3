#pragma once

#include "core/di/di.h"
#include "core/utils/lifetime.h"
#include "features/blocking/domain/block_repository.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace talvio {

class ApiBlockRepository;

// The one API block repository of the container, disposed with it; rebuilt
// with the local cache (so after every sign-out).
extern const Provider<std::shared_ptr<ApiBlockRepository>> apiBlockRepositoryProvider;
extern const Provider<std::shared_ptr<BlockRepository>> blockRepositoryProvider;
// Tells the API block repository what the backend said of a person: whether I block them.
void noteBlockedByMe(const Ref& ref, const QString& userId, bool blockedByMe);

// The backend's blocked list; watching it keeps the list polled.
extern const StreamProvider<QList<BlockedPerson>> blockedFromBackendProvider;

// Blocks and unblocks of this run that the backend list does not show yet:
// true for a block, false for an unblock.
using BlockOverrides = QHash<QString, bool>;

// Carries out blocks and unblocks. A change counts at once and is held until
// the backend list agrees; the latest change of a user wins over a late answer
// to an earlier one.
class BlockActions final : public Notifier<BlockOverrides> {
 public:
  BlockOverrides build(Ref& ref) override;

  QCoro::Task<Result<void>> block(QString userId);
  QCoro::Task<Result<void>> unblock(QString userId);
  QCoro::Task<Result<void>> refresh();

 private:
  // The latest change of one user; a late answer to an older one finds another.
  struct Token {};

  QCoro::Task<Result<void>> change(QString userId, bool blocked);
  void hold(const QString& userId, bool blocked, const std::shared_ptr<Token>& token);
  void forget(const QString& userId);
  void release(const QString& userId);

  std::shared_ptr<BlockRepository> repository_;
  QHash<QString, std::shared_ptr<Token>> tokens_;
  // Held per user while an override waits for the backend list, released on their own.
  QHash<QString, std::shared_ptr<Subscription>> held_;
  Lifetime lifetime_;
};

extern const NotifierProvider<BlockActions> blockActionsProvider;

// The backend list without the people being unblocked; pending blocks are not added.
extern const Provider<AsyncValue<QList<BlockedPerson>>> blockedPeopleProvider;
// How many people are blocked (the list the settings home counts), when known.
extern const Provider<std::optional<int>> blockedCountProvider;
// Ids of the backend list (empty while none is known) with the overrides applied.
extern const Provider<QSet<QString>> blockedUserIdsProvider;
extern const Family<QString, bool> isBlockedProvider;

// Whether the app offers blocking at all; rebuilds the caller only when that switch changes.
bool watchBlockingOffered(Ref& ref);
// False while blocking is not offered (and then nothing else is watched).
bool watchIsBlocked(Ref& ref, const QString& userId);

// What a view shows: blocking offered, and whether one user is blocked.
extern const Provider<bool> blockingOfferedProvider;
extern const Family<QString, bool> shownBlockedProvider;

}  // namespace talvio
