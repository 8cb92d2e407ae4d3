#pragma once

#include "core/di/di.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/chats/domain/chat.h"
#include "features/messages/domain/message_search.h"
#include "features/people/domain/person.h"
#include "features/search/application/pager.h"
#include "features/search/domain/global_message_results.h"
#include "features/search/domain/search_filter.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

// Hits from the encrypted store's index, newest first; a section keeps only its
// own kinds. Answers nothing when no store is behind the message repository.
using LocalMessageSearch =
    std::function<QCoro::Task<QList<MessageSearchHit>>(QString query, std::optional<MessageSearchSection> section)>;
extern const Provider<LocalMessageSearch> localMessageSearchProvider;

// The first page of message hits for the "All" view: the stored hits at once,
// then the repository's answer.
class GlobalSearch final : public Notifier<GlobalMessageResults> {
 public:
  static constexpr std::chrono::milliseconds debounce{300};

  GlobalMessageResults build(Ref& ref) override;
  // Repeats the current query through the debounce.
  void retry();

 private:
  void queue(const QString& text, bool force = false);
  QCoro::Task<> search(QString query);
  void setPeopleQuery(const QString& query);

  quint64 generation_ = 0;
  std::unique_ptr<TimerHandle> timer_;
  Lifetime lifetime_;
};
extern const NotifierProvider<GlobalSearch> globalSearchProvider;

class GlobalSearchFilter final : public Notifier<SearchFilter> {
 public:
  SearchFilter build(Ref& ref) override;
  void select(SearchFilter filter);
};
extern const NotifierProvider<GlobalSearchFilter> globalSearchFilterProvider;

// The chat list's chats, or none while there are none.
extern const Provider<QList<Chat>> searchableChatsProvider;

// The chat opened from a hit in a two-pane layout, whose thread keeps the marks.
class SearchOpenedChat final : public Notifier<std::optional<QString>> {
 public:
  std::optional<QString> build(Ref& ref) override;
  void open(const QString& chatId, const QString& query, const QString& messageId);

 private:
  void clear();
};
extern const NotifierProvider<SearchOpenedChat> searchOpenedChatProvider;

class GlobalPeoplePages final : public Notifier<PagedSearchResults<Person>> {
 public:
  PagedSearchResults<Person> build(Ref& ref) override;
  void loadMore();
  void retry();

 private:
  Pager<Person>& pager();
  std::unique_ptr<Pager<Person>> pager_;
  std::unique_ptr<TimerHandle> kick_;
  Lifetime lifetime_;
};
extern const NotifierProvider<GlobalPeoplePages> globalPeoplePagesProvider;

class GlobalSectionPages final : public Notifier<PagedSearchResults<MessageSearchHit>> {
 public:
  explicit GlobalSectionPages(MessageSearchSection section) : section_(section) {}
  PagedSearchResults<MessageSearchHit> build(Ref& ref) override;
  void loadMore();
  void retry();

 private:
  Pager<MessageSearchHit>& pager();
  MessageSearchSection section_;
  std::unique_ptr<Pager<MessageSearchHit>> pager_;
  std::unique_ptr<TimerHandle> kick_;
  Lifetime lifetime_;
};
extern const NotifierFamily<MessageSearchSection, GlobalSectionPages> globalSectionPagesProvider;

}  // namespace talvio
