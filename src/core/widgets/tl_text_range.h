#pragma once

namespace talvio {

// A range of a text in UTF-16 code units, end exclusive.
struct TlTextRange {
  int start = 0;
  int end = 0;
  friend bool operator==(const TlTextRange&, const TlTextRange&) = default;
};

}  // namespace talvio
