#pragma once

#include "core/network/api_error.h"

#include <QString>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace talvio {

// What a parser receives of a successful answer.
struct ApiResponse {
  // The decoded body: JSON, or a JSON string for a text answer; null when empty.
  std::shared_ptr<const nlohmann::json> bodyValue;
  // Lower-case header names to their values.
  HttpHeaderMap headers;

  const nlohmann::json& body() const;
  // The first value of the header, by lower-case name; nothing when absent.
  std::optional<QString> header(const QString& name) const;
};

}  // namespace talvio
