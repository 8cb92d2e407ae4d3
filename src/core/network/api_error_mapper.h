#pragma once

#include "core/domain/app_failure.h"
#include "core/network/api_error.h"

#include <QtGlobal>

namespace talvio {

// The one mapping from failed requests to AppFailure: the backend's machine
// codes decide before the HTTP status does.
class ApiErrorMapper {
 public:
  // The most a single upload may be, reported with a 413.
  static constexpr qint64 kMaxUploadBytes = 104857600;

  static AppFailure map(const ApiError& error);
  // Reads the field and the reason from the backend's first validation sentence
  // ("phone must be longer than or equal to 8 characters").
  static AppFailure validationOf(const ApiError& error);
};

}  // namespace talvio
