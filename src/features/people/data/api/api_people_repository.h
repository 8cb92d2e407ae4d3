#pragma once

#include "features/people/domain/people_repository.h"

#include <chrono>
#include <memory>

namespace talvio {

class ApiClient;
class Clock;
class ConnectionMonitor;
class ForegroundSignal;
class SocketSignal;

// People read straight from the backend.
class ApiPeopleRepository final : public PeopleRepository {
 public:
  static constexpr std::chrono::seconds meInterval{60};

  ApiPeopleRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ConnectionMonitor> monitor,
                      std::shared_ptr<ForegroundSignal> foreground, std::shared_ptr<SocketSignal> socket = {},
                      Clock* clock = nullptr);

  Stream<Person> watchMe() override;

 private:
  std::shared_ptr<ApiClient> api_;
  std::shared_ptr<ConnectionMonitor> monitor_;
  std::shared_ptr<ForegroundSignal> foreground_;
  std::shared_ptr<SocketSignal> socket_;
  Clock* clock_;
};

}  // namespace talvio
