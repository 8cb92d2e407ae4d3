#pragma once

// What a search box sends to the backend's search endpoints.

#include <QString>
#include <QStringView>

#include <optional>

namespace talvio {

// Longest query sent to the backend, in UTF-16 units.
inline constexpr int kBackendSearchQueryMaxLength = 100;
// Shortest query worth sending.
inline constexpr int kBackendSearchQueryMinLength = 2;

// The input trimmed of white space and, when it then starts with "@", without
// that one at sign and the white space after it.
QString searchQueryText(QStringView input);

// The query text cut to at most 100 UTF-16 units without splitting a surrogate
// pair, or nothing when fewer than 2 units remain.
std::optional<QString> backendSearchQuery(QStringView input);

}  // namespace talvio
