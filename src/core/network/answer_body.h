#pragma once

#include <QByteArray>

#include <memory>
#include <nlohmann/json.hpp>

namespace talvio {

// An answer's body as the parsers get it: the JSON value when `json` is set and
// the bytes parse, else the bytes as a JSON string; null when empty. Never throws
// for what the server sends.
std::shared_ptr<const nlohmann::json> decodeAnswerBody(const QByteArray& bytes, bool json);

}  // namespace talvio
