#pragma once

#include "core/domain/text_field_value.h"

#include <ostream>

namespace talvio {

// Readable failure messages for field values.
inline void PrintTo(const TextFieldValue& value, std::ostream* os) {
  *os << '"' << value.text.toStdString() << "\" selection " << value.selection.base << ".." << value.selection.extent
      << " composing " << value.composing.start << ".." << value.composing.end;
}

}  // namespace talvio
