#include "core/network/answer_body.h"

#include <QString>

namespace talvio {

std::shared_ptr<const nlohmann::json> decodeAnswerBody(const QByteArray& bytes, bool json) {
  if (bytes.isEmpty()) return std::make_shared<const nlohmann::json>(nullptr);
  if (json) {
    auto parsed = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!parsed.is_discarded()) return std::make_shared<const nlohmann::json>(std::move(parsed));
  }
  // Text, or JSON that does not parse: the parser gets it as text.
  return std::make_shared<const nlohmann::json>(QString::fromUtf8(bytes).toStdString());
}

}  // namespace talvio
