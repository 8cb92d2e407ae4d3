#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace talvio {

// One licence shown on the licences page.
struct LicenseEntry {
  QStringList packages;
  QString text;

  bool operator==(const LicenseEntry&) const = default;
};

// A source of licence entries, asked only when a licences page needs them.
using LicenseCollector = std::function<QCoro::Task<std::vector<LicenseEntry>>()>;

// The application's licence registry.
class LicenseRegistry {
 public:
  static void addLicense(LicenseCollector collector);
  // Runs every registered collector, in registration order.
  static QCoro::Task<std::vector<LicenseEntry>> licenses();
  static void reset();
};

}  // namespace talvio
