#pragma once

#include "core/di/di.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime.h"
#include "features/people/domain/people_repository.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace talvio {

// Where a people search stands. Deliberately without equality: every change
// reaches the watchers.
struct PeopleSearchState {
  enum class Kind { loading, results, offline, failed };

  Kind kind = Kind::loading;
  // The trimmed text the state belongs to.
  QString query;
  // Loading: the results that were on screen before.
  std::optional<QList<Person>> shown;
  // Results: the answer.
  QList<Person> results;

  static PeopleSearchState loading(QString query, std::optional<QList<Person>> shown) {
    return {Kind::loading, std::move(query), std::move(shown), {}};
  }
  static PeopleSearchState answered(QString query, QList<Person> people) {
    return {Kind::results, std::move(query), std::nullopt, std::move(people)};
  }
  static PeopleSearchState offlineFor(QString query) { return {Kind::offline, std::move(query), std::nullopt, {}}; }
  static PeopleSearchState failedFor(QString query) { return {Kind::failed, std::move(query), std::nullopt, {}}; }

  bool isLoading() const { return kind == Kind::loading; }
  // The results, the shown list while loading, else nobody.
  QList<Person> people() const;
};

// The state behind every box in which the user looks for a person: debounced,
// the previous results kept while a new search runs, offline searches repeated
// when the connection returns. One per scope ("newChat", "newGroup",
// "addMembers:<chatId>", "globalSearch").
class PeopleSearch final : public Notifier<PeopleSearchState> {
 public:
  static constexpr std::chrono::milliseconds debounce{250};

  explicit PeopleSearch(QString scope) : scope_(std::move(scope)) {}

  PeopleSearchState build(Ref& ref) override;

  void setQuery(const QString& text);
  void retry();

 private:
  std::optional<QList<Person>> keptPeople() const;
  QCoro::Task<> search(QString query);

  QString scope_;
  std::shared_ptr<PeopleRepository> repository_;
  quint64 generation_ = 0;
  // The pending search: replaced at every keystroke.
  std::unique_ptr<TimerHandle> timer_;
  Lifetime lifetime_;
};

extern const NotifierFamily<QString, PeopleSearch> peopleSearchProvider;

}  // namespace talvio
