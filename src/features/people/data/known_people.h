#pragma once

#include "features/people/domain/person.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace talvio {

class LocalCache;

// The people the device already holds: peers of cached direct chats and
// members of cached groups.
class KnownPeople {
 public:
  // Gives the local cache current at call time (it is rebuilt after sign-out).
  explicit KnownPeople(std::function<std::shared_ptr<LocalCache>()> cache) : cache_(std::move(cache)) {}

  // Sorted by lower-cased name, without `myId`. Never fails: a failure is
  // logged and reads as nobody.
  QCoro::Task<QList<Person>> read(std::optional<QString> myId) const;

 private:
  std::function<std::shared_ptr<LocalCache>()> cache_;
};

// Sorts by the lower-cased name, unit by unit, keeping the order of equal names.
void sortByName(QList<Person>& people);

}  // namespace talvio
