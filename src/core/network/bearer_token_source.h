#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvio {

// Where requests get the bearer token of the current session.
class BearerTokenSource {
 public:
  virtual ~BearerTokenSource() = default;
  // The token to send, or nothing when there is no session.
  virtual QCoro::Task<std::optional<QString>> bearerToken() = 0;
};

}  // namespace talvio
