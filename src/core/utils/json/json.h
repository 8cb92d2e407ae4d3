#pragma once

// The JSON type of the application's own payloads and of backend records: an
// object keeps its keys in the order they were written or received, which the
// stored formats and some lenient readers rely on.

#include <nlohmann/json_fwd.hpp>

namespace talvio {

using Json = nlohmann::ordered_json;

}  // namespace talvio
