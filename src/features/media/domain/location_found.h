#pragma once

#include <optional>

namespace talvio {

// A position the location picker found.
struct LocationFound {
  double latitude = 0;
  double longitude = 0;
  std::optional<double> accuracyMeters;
  bool operator==(const LocationFound&) const = default;
};

}  // namespace talvio
