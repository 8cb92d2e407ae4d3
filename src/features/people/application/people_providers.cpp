#include "features/people/application/people_providers.h"

#include "core/di/api_providers.h"
#include "core/di/realtime_providers.h"
#include "features/people/data/api/api_people_repository.h"

namespace talvio {

const Provider<std::shared_ptr<PeopleRepository>> peopleRepositoryProvider{
    QStringLiteral("peopleRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<PeopleRepository> {
      return std::make_shared<ApiPeopleRepository>(ref.watch(apiClientProvider), ref.watch(connectionMonitorProvider),
                                                   ref.watch(foregroundSignalProvider),
                                                   ref.watch(socketSignalProvider));
    }};

}  // namespace talvio
