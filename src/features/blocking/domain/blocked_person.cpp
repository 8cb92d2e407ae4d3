/*
 * Hashes the fields that equality compares; has_value() goes in too, so an absent text and an
 * empty one differ.
 */
#include "features/blocking/domain/blocked_person.h"

#include <QHashFunctions>

std::size_t std::hash<talvio::BlockedPerson>::operator()(const talvio::BlockedPerson& p) const noexcept {
  return qHashMulti(0, p.userId, p.name, p.blockedAt.toMSecsSinceEpoch(), p.jobTitle.value_or(QString()),
                    p.jobTitle.has_value(), p.avatarUrl.value_or(QString()), p.avatarUrl.has_value());
}
