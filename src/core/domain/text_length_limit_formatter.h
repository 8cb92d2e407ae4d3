#pragma once

#include "core/domain/text_field_value.h"

namespace talvio {

// Keeps a field to at most `maximum` code points. Typing or pasting into a full
// field keeps what was there and cuts only the new text, at a visible-character
// boundary. While an input method composes, the field may run over; the commit
// is cut.
class TextLengthLimitFormatter : public TextInputFormatter {
 public:
  explicit TextLengthLimitFormatter(int maximum) : maximum_(maximum) {}

  int maximum() const { return maximum_; }

  TextFieldValue formatEditUpdate(const TextFieldValue& oldValue, const TextFieldValue& newValue) const override;

 private:
  int maximum_;
};

}  // namespace talvio
