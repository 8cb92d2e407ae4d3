#include "features/people/data/api/api_people_repository.h"

#include "core/network/api_client.h"
#include "core/network/poller.h"
#include "features/people/data/people_mapping.h"

namespace talvio {

namespace {
const QString mePath = QStringLiteral("/api/v1/mobile/users/me");
}  // namespace

ApiPeopleRepository::ApiPeopleRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ConnectionMonitor> monitor,
                                         std::shared_ptr<ForegroundSignal> foreground,
                                         std::shared_ptr<SocketSignal> socket, Clock* clock)
    : api_(std::move(api)),
      monitor_(std::move(monitor)),
      foreground_(std::move(foreground)),
      socket_(std::move(socket)),
      clock_(clock) {}

Stream<Person> ApiPeopleRepository::watchMe() {
  return Stream<Person>([api = api_, monitor = monitor_, foreground = foreground_, socket = socket_,
                         clock = clock_](Listener<Person> out) {
    PollerOptions options;
    options.socket = socket;
    options.clock = clock;
    auto poller = std::make_shared<Poller<Person>>(
        monitor, QStringLiteral("me"),
        [api]() -> QCoro::Task<Result<Person>> {
          // Named before the wait: temporaries inside a co_await are not safe with this compiler.
          auto read = [](const ApiResponse& response) {
            return personFromMe(MeResponseDto::fromJson(response.body()));
          };
          auto request = api->get(mePath, std::move(read));
          co_return co_await std::move(request);
        },
        foreground, meInterval, options);
    auto values = std::make_shared<Subscription>(
        poller->values().listen(std::move(out.onData), std::move(out.onError), std::move(out.onDone)));
    return Subscription([poller, values] {
      values->cancel();
      poller->dispose();
    });
  });
}

}  // namespace talvio
