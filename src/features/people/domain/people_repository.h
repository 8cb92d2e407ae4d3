#pragma once

#include "core/utils/reactive/stream.h"
#include "features/people/domain/person.h"

namespace talvio {

// People as the app knows them.
class PeopleRepository {
 public:
  virtual ~PeopleRepository() = default;

  // The signed-in user, whenever a poll of their own record finds a change.
  // Every listener gets its own poller, stopped when it cancels; failed polls
  // are retried and never reach the stream.
  virtual Stream<Person> watchMe() = 0;
};

}  // namespace talvio
