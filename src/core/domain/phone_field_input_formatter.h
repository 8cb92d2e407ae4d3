#pragma once

#include "core/domain/text_field_value.h"

namespace talvio {

// The phone field's formatter. The field shows "+855" itself and holds the
// national digits without their leading "0" ("12 345 678"): typing keeps digits
// and the spaces after the first digit, drops leading zeros and refuses a tenth
// digit; a whole international number typed or pasted ("+855 12345678") loses
// its country prefix and, when it has no spaces, is grouped 2, 3 and the rest.
class PhoneFieldInputFormatter : public TextInputFormatter {
 public:
  TextFieldValue formatEditUpdate(const TextFieldValue& oldValue, const TextFieldValue& newValue) const override;
};

}  // namespace talvio
