#pragma once

#include "core/widgets/tl_text_range.h"

#include <QString>

#include <optional>
#include <vector>

namespace talvio {

// One person of the people picker's list or chips, as the caller shows them.
struct TlPickerPerson {
  // Keys and the picked test use it.
  QString id{};
  QString name{};
  // What matched: a phone number or a job title.
  std::optional<QString> subtitle{};
  bool online = false;
  // Already in the group: shown checked and cannot be toggled.
  bool alreadyMember = false;
  std::vector<TlTextRange> nameHighlights{};
  std::vector<TlTextRange> subtitleHighlights{};

  friend bool operator==(const TlPickerPerson&, const TlPickerPerson&) = default;
};

}  // namespace talvio
