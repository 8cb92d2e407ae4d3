#pragma once

// What a text field holds while the user edits it, and the hook that may rewrite
// each edit before the field shows it. Offsets count UTF-16 units of the text.

#include <QString>

#include <algorithm>
#include <utility>

namespace talvio {

// The selected range, or the cursor when both ends are equal; -1 for none.
struct TextSelection {
  int base = -1;
  int extent = -1;  // the end that moves; where the cursor is drawn

  static TextSelection collapsed(int offset) { return {offset, offset}; }

  bool isValid() const { return base >= 0 && extent >= 0; }
  bool isCollapsed() const { return base == extent; }
  int start() const { return std::min(base, extent); }
  int end() const { return std::max(base, extent); }

  bool operator==(const TextSelection&) const = default;
};

// A range of the text, or none (-1, -1).
struct TextRange {
  int start = -1;
  int end = -1;

  bool isValid() const { return start >= 0 && end >= 0; }
  bool isCollapsed() const { return start == end; }

  bool operator==(const TextRange&) const = default;
};

struct TextFieldValue {
  QString text;
  TextSelection selection;
  // The text an input method is still composing, if any.
  TextRange composing;

  // The text with a collapsed cursor at the offset and nothing composing.
  static TextFieldValue withCursor(QString text, int cursor) {
    return {std::move(text), TextSelection::collapsed(cursor), {}};
  }

  // True while an input method is composing a non-empty range.
  bool isComposing() const { return composing.isValid() && !composing.isCollapsed(); }

  bool operator==(const TextFieldValue&) const = default;
};

// Rewrites an edit before the field shows it: given the value before and the
// value the edit produced, returns the value to show. Fields call it on every
// edit, in the order their formatters are listed.
class TextInputFormatter {
 public:
  virtual ~TextInputFormatter() = default;
  virtual TextFieldValue formatEditUpdate(const TextFieldValue& oldValue, const TextFieldValue& newValue) const = 0;
};

}  // namespace talvio
