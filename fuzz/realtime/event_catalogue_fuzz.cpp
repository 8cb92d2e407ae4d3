// A server event as its JSON array ["name", payload]: the catalogue must never
// crash and must log no payload content.
#include "core/network/realtime/json_text.h"
#include "shared/realtime/realtime_event_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace talvio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto array = decodeJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!array || !array->is_array() || array->empty() || !(*array)[0].is_string()) return 0;
  const QString name = QString::fromStdString((*array)[0].get<std::string>());
  const Json payload = array->size() > 1 ? (*array)[1] : Json();
  const auto quiet = [](const QString&, int) {};
  const auto event = parseRealtimeEvent(name, payload, quiet);
  if (!event) return 0;
  (void)event->toString();
  const auto again = parseRealtimeEvent(name, payload, quiet);
  if (!again || !(*again == *event)) std::abort();
  return 0;
}
