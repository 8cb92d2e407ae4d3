#pragma once

#include "features/auth/domain/access_request.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace talvio {

// Lenient readers of the backend's access-request answers.
class AccessRequestParsing {
 public:
  // The request just sent, from the answer of the create call; an answer that is no
  // object still gives a request from the local values.
  static AccessRequest created(const nlohmann::json& answer, const QString& name, const QDateTime& now,
                               const QString& phone);
  // The current state on top of `previous`; throws AuthFormatError when the answer
  // carries no known status.
  static AccessRequest status(const nlohmann::json& answer, const AccessRequest& previous);
};

}  // namespace talvio
