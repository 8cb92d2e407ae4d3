/*
 * Writes, reads and hashes an id and name pair; the hash covers both fields, as equality does.
 */
#include "features/people/domain/person_ref.h"

#include "core/utils/json/strict_json.h"

#include <QHashFunctions>
#include <nlohmann/json.hpp>

namespace talvio {

QString PersonRef::toString() const { return QStringLiteral("PersonRef(id: %1)").arg(id); }

Json PersonRef::toJson() const { return Json{{"id", id.toStdString()}, {"name", name.toStdString()}}; }

PersonRef PersonRef::fromJson(const Json& json) {
  const StrictJson read(json, "PersonRef");
  // Read in its own statement first, so if both keys are bad the error concerns the id.
  auto id = read.string("id");
  return PersonRef{std::move(id), read.string("name")};
}

}  // namespace talvio

std::size_t std::hash<talvio::PersonRef>::operator()(const talvio::PersonRef& ref) const noexcept {
  return qHashMulti(0, ref.id, ref.name);
}
