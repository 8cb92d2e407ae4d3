/*
 * Converts backend names to values and back; tryParse() compares against name(), so the spellings
 * live in one place.
 */
#include "core/config/backend.h"

namespace talvio {

std::optional<Backend> Backend::tryParse(const QString& text) {
  // " API " becomes "api" and matches; empty text gives no value.
  const QString name = text.trimmed().toLower();
  for (Backend value : {Backend(fake), Backend(api)}) {
    if (value.name() == name) return value;
  }
  return std::nullopt;
}

QString Backend::name() const {
  switch (value_) {
    case fake:
      return QStringLiteral("fake");
    case api:
      return QStringLiteral("api");
  }
  return {};
}

QString Backend::toString() const { return QStringLiteral("Backend.") + name(); }

}  // namespace talvio
