/*
 * Prepares the process for libmpv and builds players in a fixed order: open the library, check its
 * version and the numeric locale, keep a COM apartment, merge the options, create the player. A
 * differing API version and COM trouble are only logged, while a library that cannot be opened
 * throws. Option overrides live in one process-wide map that is used without a lock.
 */
#include "core/utils/media/media_engine.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/media/mpv_library.h"
#include "core/utils/media/windows_com.h"

#include <clocale>
#include <cstring>
#include <mutex>
#include <utility>

namespace talvio {

namespace {
const QString kMediaEngineLog = QStringLiteral("talvio.media");

std::map<QString, QString>& optionOverrides() {
  static std::map<QString, QString> overrides;
  return overrides;
}
}  // namespace

// Swaps the whole map instead of merging: inside a scope with only "ao", an outer scope's "vo" no
// longer applies. Scopes must end in reverse order of creation, as each puts back the map it
// found.
ScopedMpvOptionOverrides::ScopedMpvOptionOverrides(std::map<QString, QString> options)
    : previous_(std::exchange(optionOverrides(), std::move(options))) {}

ScopedMpvOptionOverrides::~ScopedMpvOptionOverrides() { optionOverrides() = std::move(previous_); }

void initialiseMediaEngine() {
  // The library itself opens with the first player; it speaks our API or not.
  if (const MpvLibrary* library = MpvLibrary::loaded()) {
    static std::once_flag once;
    std::call_once(once, [library] {
      const unsigned long loaded = library->clientApiVersion();
      // The upper 16 bits hold the major version: 0x20003 and 0x20001 both give 2 and match, while
      // 0x10000 gives 1 and differs from them.
      if ((loaded >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        developerLog(kMediaEngineLog, LogLevel::warning,
                     QStringLiteral("libmpv speaks client API %1.%2, built for %3.%4")
                         .arg(loaded >> 16)
                         .arg(loaded & 0xffff)
                         .arg(MPV_CLIENT_API_VERSION >> 16)
                         .arg(MPV_CLIENT_API_VERSION & 0xffff));
      }
    });
  }
  const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
  if (!numeric || std::strcmp(numeric, "C") != 0) std::setlocale(LC_NUMERIC, "C");
}

void keepComApartmentForMpv() { keepComApartmentForMpv(&WindowsCom::addApartmentReference); }

void keepComApartmentForMpv(const std::function<std::int32_t()>& addApartmentReference) {
  std::int32_t result = 0;
  try {
    result = addApartmentReference();
  } catch (...) {
    developerLog(kMediaEngineLog, LogLevel::warning,
                 QStringLiteral("could not keep the COM apartment: ") + errorTypeName(std::current_exception()));
    return;
  }
  // 0 means this call created the apartment; 1 means the thread already had one, which is not
  // logged.
  if (result == 0) {
    developerLog(kMediaEngineLog, LogLevel::warning, QStringLiteral("this thread had no COM apartment; it has one now"));
  } else if (result != 1) {
    developerLog(kMediaEngineLog, LogLevel::warning,
                 QStringLiteral("COM was not initialised for the player: ") + QString::number(result));
  }
}

std::unique_ptr<MpvPlayer> newMpvPlayer(std::optional<MpvConfiguration> configuration) {
  MpvLibrary::get();
  initialiseMediaEngine();
  keepComApartmentForMpv();
  MpvConfiguration chosen = configuration ? std::move(*configuration) : MpvConfiguration::defaults();
  for (const auto& [name, value] : optionOverrides()) chosen.options[name] = value;
  return std::make_unique<MpvPlayer>(std::move(chosen));
}

}  // namespace talvio
