/*
 * Stores and finds request headers under their lower-cased names in a list, so lookups ignore case
 * and a replaced header keeps its place in the order.
 */
#include "core/network/api_request.h"

namespace talvio {

void ApiRequest::setHeader(const QByteArray& name, const QByteArray& value) {
  const QByteArray key = name.toLower();
  for (auto& header : headers_) {
    if (header.first == key) {
      header.second = value;
      return;
    }
  }
  headers_.append({key, value});
}

std::optional<QByteArray> ApiRequest::header(const QByteArray& name) const {
  const QByteArray key = name.toLower();
  for (const auto& header : headers_) {
    if (header.first == key) return header.second;
  }
  return std::nullopt;
}

}  // namespace talvio
