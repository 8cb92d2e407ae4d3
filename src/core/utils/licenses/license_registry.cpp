/*
 * Keeps licence collectors in one process-wide list and gathers their entries by awaiting one
 * collector after another.
 */
#include "core/utils/licenses/license_registry.h"

namespace talvio {

namespace {

std::vector<LicenseCollector>& collectors() {
  // Built on first use, so collectors can be registered even during static initialisation.
  static std::vector<LicenseCollector> registered;
  return registered;
}

}  // namespace

void LicenseRegistry::addLicense(LicenseCollector collector) { collectors().push_back(std::move(collector)); }

QCoro::Task<std::vector<LicenseEntry>> LicenseRegistry::licenses() {
  std::vector<LicenseEntry> all;
  // Loops over a copy, because a collector added or a reset during a co_await would invalidate
  // iterators into the shared list.
  const auto registered = collectors();
  for (const auto& collect : registered) {
    auto entries = co_await collect();
    all.insert(all.end(), entries.begin(), entries.end());
  }
  co_return all;
}

void LicenseRegistry::reset() { collectors().clear(); }

}  // namespace talvio
